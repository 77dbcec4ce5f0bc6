// The browser's key handlers in the real program on a pseudo-terminal: help,
// the drive dialog and flagging in one run with the exchange file it leaves,
// and the viewer with names that would be shell syntax, viewers that write
// over the screen, fail, stop themselves, die by a signal or take Ctrl-C.
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/browser_screen.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_stream.h"

namespace filedesk::testing {
namespace {

// Columns from..to of a row, glyphs outside ASCII as '?'.
std::string Columns(const PtySession& s, int row, int from, int to) {
  std::string text;
  for (int col = from; col <= to; ++col) {
    const char32_t glyph = s.At(col, row).glyph;
    text += glyph < 0x80 ? static_cast<char>(glyph) : '?';
  }
  return text;
}

bool PathShown(const PtySession& s, std::string_view path) {
  return s.RowText(3).substr(17).starts_with(" " + std::string(path) + " ");
}

// The listing of path is on the screen with name in it and the cursor on the
// top-left cell.
bool Listing(const PtySession& s, std::string_view path, const std::string& name) {
  return PathShown(s, path) && GridRow(s, name) != 0 && CursorOnRow(s, 5);
}

// Rows 2 to 25 as the operator sees them, with every cell's colours (of a blank
// only its background): all of the screen but what changes on its own, the
// status line and the free space of the disk.
std::string ScreenBelowStatus(const PtySession& s) {
  std::ostringstream out;
  for (int row = 2; row <= 25; ++row) {
    const int from = row == 25 ? 22 : 1;
    for (int col = from; col <= 80; ++col) out << std::uint32_t(s.At(col, row).glyph) << ' ';
    out << '\n';
    for (int col = from; col <= 80; ++col) {
      const Cell c = s.At(col, row);
      if (c.glyph == U' ')
        out << c.bg << ';';
      else
        out << c.fg << ',' << c.bg << ',' << c.blink << ';';
    }
    out << '\n';
  }
  return out.str();
}

// One run: the help by "?" and by F5, the drive dialog by "d" and by F10, each
// closed again, then FROG.ZIP flagged in GAMES\NEW and READ.ME at the root.
TEST(BrowserActionsEndToEnd, HelpDialogAndFlagsInOneRun) {
  TempTree tree;
  const std::string root = tree.MakeDir("c");
  tree.MakeFile("c/GAMES/NEW/FROG.ZIP", std::string(700, 'f'));
  tree.MakeFile("c/READ.ME", std::string(250, 'r'));
  const std::string exchange = tree.MakeFile("exchange.txt", "view\r\n");
  PtySession s(FiledeskOptions(root, {"U", exchange}));
  // The whole first screen: the footer's last row comes after the grid.
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return GridRow(t, "GAMES") == 6 && CursorOnRow(t, 5) &&
           Columns(t, 25, 41, 59) == "KB    FLAGGED : 0 K";
  })) << s.ScreenText();
  const std::string listing = ScreenBelowStatus(s);

  const std::string row9 =
      std::string(15, ' ') +
      "<CURS0R \u25B2/\u25BC/\u25C4/\u25BA \u03C6 PAGE \u25B2/\u25BC \u03C6 H0ME/END> : M0VE" +
      std::string(20, ' ');
  for (const char* opener : {"?", "\033[15~"}) {
    SCOPED_TRACE(opener[0] == '?' ? "?" : "F5");
    s.Send(opener);
    ASSERT_TRUE(s.WaitForRowText(22, "PRESS <RETURN> T0 C0NTiNUE")) << s.ScreenText();
    EXPECT_EQ(s.RowText(9), row9);
    EXPECT_EQ(s.At(27, 22).fg, 5);
    EXPECT_TRUE(s.At(27, 22).blink);
    EXPECT_EQ(s.At(12, 6).fg, 13);
    s.Send("\r");
    ASSERT_TRUE(s.WaitFor([&](const PtySession& t) { return ScreenBelowStatus(t) == listing; }))
        << s.ScreenText();
  }

  // Only C is mapped: A, B and C from column 34, the box around A.
  const std::string left(31, ' ');
  const std::string right(44, ' ');
  const std::string box[] = {left + "\u2590\u2580\u2580\u2580\u258C" + right,
                             left + "\u2590 A \u258CB  C" + std::string(40, ' '),
                             left + "\u2590\u2584\u2584\u2584\u258C" + right};
  for (const char* opener : {"d", "\033[21~"}) {
    SCOPED_TRACE(opener[0] == 'd' ? "d" : "F10");
    s.Send(opener);
    ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
      return t.RowText(6).find("SELECT DRiVE WiTH <CURS0R LEFT/RiGHT> AND <ENTER>") == 12 &&
             t.RowText(8) == box[0] && t.RowText(9) == box[1] && t.RowText(10) == box[2];
    })) << s.ScreenText();
    EXPECT_EQ(s.At(32, 8).fg, 3);
    EXPECT_EQ(s.At(34, 9).fg, 15);
    s.Send("\033");
    ASSERT_TRUE(s.WaitFor([&](const PtySession& t) { return ScreenBelowStatus(t) == listing; }))
        << s.ScreenText();
  }

  ASSERT_TRUE(MoveTo(s, "GAMES"));
  s.Send("\r");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return Listing(t, "GAMES", "NEW"); }))
      << s.ScreenText();
  ASSERT_TRUE(MoveTo(s, "NEW"));
  s.Send("\r");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return Listing(t, "GAMES\\NEW", "FROG.ZIP"); }))
      << s.ScreenText();
  ASSERT_TRUE(MoveTo(s, "FROG.ZIP"));
  // Flagged, and once the cursor has left it, blinking green.
  const int frog = GridRow(s, "FROG.ZIP");
  s.Send(" G");
  ASSERT_TRUE(s.WaitFor([frog](const PtySession& t) {
    return Columns(t, 24, 41, 58) == "FiLES FLAGGED : 1 " && CursorOnRow(t, 5) &&
           t.At(3, frog).blink && t.At(3, frog).fg == 2;
  })) << s.ScreenText();
  s.Send("\r");  // the root entry
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return Listing(t, "C:\\", "READ.ME"); }))
      << s.ScreenText();
  ASSERT_TRUE(MoveTo(s, "READ.ME"));
  s.Send(" ");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return Columns(t, 24, 41, 58) == "FiLES FLAGGED : 2 ";
  })) << s.ScreenText();
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(exchange),
            "C:\\GAMES\\NEW\\FROG.ZIP     \r\nC:\\READ.ME      \r\n**\r\n950\r\n");
}

// The viewer records its argument, and for some names misbehaves: the screen
// comes back as it was every time, and the browser goes on.
TEST(BrowserActionsEndToEnd, ViewerGetsTheNameAndTheScreenComesBack) {
  TempTree tree;
  const std::string root = tree.MakeDir("c");
  const std::string record = tree.Path("record");
  const std::string viewer = tree.MakeFile(
      "view.sh",
      "#!/bin/sh\n"
      "printf '%s\\n' \"$1\" >> '" +
          record +
          "'\n"
          "case \"$1\" in\n"
          "  scribble)\n"
          "    printf '\\033[1;5;33;41m\\033[2J\\033[H'\n"
          "    i=0\n"
          "    while [ $i -lt 30 ]; do\n"
          "      echo 'SCRIBBLE SCRIBBLE SCRIBBLE SCRIBBLE SCRIBBLE SCRIBBLE SCRIBBLE'\n"
          "      i=$((i+1))\n"
          "    done ;;\n"
          "  fails) no-such-viewer-anywhere \"$1\" ;;\n"
          "  waiter) read answer ;;\n"
          "esac\n");
  ASSERT_EQ(chmod(viewer.c_str(), 0755), 0);
  const char* names[] = {"a;touch X", "\u00E9t\u00E9.txt", "scribble", "fails", "stopper", "killer",
                         "waiter"};
  for (const char* name : names) tree.MakeFile(std::string("c/") + name, "content");
  // The viewer command runs the script, then for two names stops or kills the
  // interpreter itself, the process the browser waits for.
  const std::string command =
      "v() { " + viewer +
      " \"$1\"; case \"$1\" in stopper) kill -STOP $$;; killer) kill -KILL $$;; "
      "esac; }; v";
  const std::string exchange = tree.MakeFile("exchange.txt", command + "\r\n");
  PtySession s(FiledeskOptions(root, {"V", exchange}));
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return GridRow(t, "killer") != 0 && CursorOnRow(t, 5);
  })) << s.ScreenText();

  std::string recorded;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(MoveTo(s, name));
    const std::string before = ScreenBelowStatus(s);
    const std::size_t entered = Count(s.Output(), "\033[?1049h");
    recorded += std::string(name) + "\n";
    s.Send("V");
    if (std::string_view(name) == "waiter") {
      // Ctrl-C while the viewer waits for input is the viewer's, not the browser's.
      ASSERT_TRUE(s.WaitFor([&](const PtySession&) { return Contents(record) == recorded; }));
      s.Send("\003");
    }
    ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
      return Contents(record) == recorded && Count(t.Output(), "\033[?1049h") > entered &&
             ScreenBelowStatus(t) == before;
    })) << s.ScreenText()
        << "\nrecord:\n"
        << Contents(record);
  }
  EXPECT_NE(access(tree.Path("c/X").c_str(), F_OK), 0);
  EXPECT_NE(access(tree.Path("X").c_str(), F_OK), 0);

  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(exchange), "**\r\n");
  EXPECT_EQ(Contents(record), recorded);
}

// A viewer command that ends at a bare line feed, or one that is empty, must
// never make the entry's name a command: here every name under the cursor is
// also a program in PATH (or, for "-pwned", an executable in the directory)
// that leaves a mark when it runs. "record" stands in for the board's viewer
// and writes down the arguments it got.
struct ViewerLineCase {
  const char* name;
  std::string first_line;  // the exchange file's bytes
  std::string recorded;    // what the viewer writes down; empty: nothing runs
};

void PrintTo(const ViewerLineCase& c, std::ostream* out) { *out << c.name; }

class ViewerCommandLineEnd : public ::testing::TestWithParam<ViewerLineCase> {};

TEST_P(ViewerCommandLineEnd, NameUnderTheCursorNeverRunsAsACommand) {
  const ViewerLineCase& c = GetParam();
  TempTree tree;
  const std::string root = tree.MakeDir("c");
  const std::string marks = tree.Path("marks");
  const std::string seen = tree.Path("seen");
  const auto script = [&](const std::string& rel, const std::string& body) {
    const std::string path = tree.MakeFile(rel, "#!/bin/sh\n" + body + "\n");
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
  };
  script("bin/pwned", "echo pwned >> '" + marks + "'");
  script("bin/second", "echo second >> '" + marks + "'");
  script("bin/record", "printf '<%s>' \"$@\" >> '" + seen + "'; echo >> '" + seen + "'");
  script("c/pwned", "echo local >> '" + marks + "'");
  script("c/-pwned", "echo dash >> '" + marks + "'");
  const std::string exchange = tree.MakeFile("exchange.txt", c.first_line);
  PtyOptions options = FiledeskOptions(root, {"V", exchange});
  options.env["PATH"] = tree.Path("bin") + ":/usr/bin:/bin";
  PtySession s(options);
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return GridRow(t, "pwned") != 0 && CursorOnRow(t, 5);
  })) << s.ScreenText();
  std::string recorded;
  for (const char* name : {"-pwned", "pwned"}) {
    ASSERT_TRUE(MoveTo(s, name));
    const std::size_t entered = Count(s.Output(), "\033[?1049h");
    s.Send("V");
    if (c.recorded.empty()) continue;  // the next move shows that V was taken
    // Keys typed while the viewer has the terminal are the viewer's: wait until
    // the browser has it back.
    recorded += std::string("<") + (name[0] == '-' ? "./" : "") + name + ">\n";
    ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
      return Count(t.Output(), "\033[?1049h") > entered && GridRow(t, "pwned") != 0 &&
             Contents(seen) == recorded;
    })) << s.ScreenText()
        << Contents(seen);
  }
  s.Send("G");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return CursorOnRow(t, 5); })) << s.ScreenText();
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(ContentsIfReadable(marks), std::nullopt) << Contents(marks);
  EXPECT_EQ(Contents(seen), c.recorded);
}

const std::string kBothViewed = "<./-pwned>\n<pwned>\n";

INSTANTIATE_TEST_SUITE_P(Cases, ViewerCommandLineEnd,
                         ::testing::Values(ViewerLineCase{"Lf", "record\n", kBothViewed},
                                           ViewerLineCase{"CrLf", "record\r\n", kBothViewed},
                                           ViewerLineCase{"LfThenSecondLine", "record\nsecond\r\n",
                                                          kBothViewed},
                                           ViewerLineCase{"EmptyFile", "", ""},
                                           ViewerLineCase{"EmptyFirstLine", "\r\nrecord\r\n", ""},
                                           ViewerLineCase{"BareLf", "\nrecord\r\n", ""},
                                           ViewerLineCase{"Byte26First", "\x1Arecord\r\n", ""},
                                           ViewerLineCase{"BlanksOnly", " \t \r\n", ""}),
                         [](const ::testing::TestParamInfo<ViewerLineCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// "/" and a name's start in capitals find news.txt past 300 files, on the last
// full grid (entries 213 to 302) in its bottom-right cell; Enter closes the
// search, Space flags the file and Esc writes its path.
TEST(BrowserActionsEndToEnd, FindsANameOnALaterGridAndFlagsIt) {
  TempTree tree;
  const std::string root = tree.MakeDir("c");
  for (int i = 0; i < 300; ++i) {
    char name[16];
    (void)std::snprintf(name, sizeof name, "c/ITEM%03d.ZIP", i);
    tree.MakeFile(name);
  }
  tree.MakeFile("c/news.txt", std::string(123, 'n'));
  const std::string exchange = tree.MakeFile("exchange.txt", "view\r\n");
  PtySession s(FiledeskOptions(root, {"U", exchange}));
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return GridRow(t, "ITEM000.ZIP") == 6 && CursorOnRow(t, 5) &&
           t.RowText(25).find("FLAGGED : ") != std::string::npos;
  })) << s.ScreenText();

  s.Send("/NEW");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return t.RowText(1).starts_with("FiND: NEW" + std::string(41, ' ')) && t.At(63, 22).bg == 1 &&
           Columns(t, 22, 63, 75) == "news.txt     ";
  })) << s.ScreenText();
  EXPECT_EQ(s.At(1, 1).fg, 10);
  EXPECT_EQ(s.At(7, 1).fg, 10);
  EXPECT_EQ(Columns(s, 5, 3, 15), "ITEM211.ZIP  ");
  EXPECT_FALSE(CursorOnRow(s, 5));

  s.Send("\r ");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return Columns(t, 24, 41, 58) == "FiLES FLAGGED : 1 " &&
           t.RowText(1).find("FiND") == std::string::npos && t.At(63, 22).bg == 1;
  })) << s.ScreenText();
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(exchange), "C:\\news.txt     \r\n**\r\n123\r\n");
}

}  // namespace
}  // namespace filedesk::testing

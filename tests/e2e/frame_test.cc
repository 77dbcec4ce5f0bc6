// The program frame end to end: the real binary in a pseudo-terminal. What only
// the terminal shows: the info words, runs that draw nothing, the disk-error
// message left on the normal screen, key sequences, colours under 16 and 8
// colours, a locale without UTF-8, a window too small, and standard input and
// output as the exchange file. The ways out by key and by signal are in
// ways_out_test.cc.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "menu/title_picture.h"
#include "tests/e2e/known_screens.h"
#include "tests/support/child_process.h"
#include "tests/support/crafted_terminfo.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_stream.h"

namespace filedesk::testing {
namespace {

constexpr const char* kEnterAltScreen = "\033[?1049h";

std::string Around(const std::string& out, std::size_t at) {
  const std::size_t from = at < 20 ? 0 : at - 20;
  std::string text;
  for (char c : out.substr(from, 40)) {
    const auto b = static_cast<unsigned char>(c);
    char hex[8];
    (void)std::snprintf(hex, sizeof hex, b < 0x20 || b >= 0x7F ? "\\x%02X" : "%c", b);
    text += hex;
  }
  return text;
}

TEST(FrameEndToEnd, InfoWordsPrintToStdoutAndDrawNothing) {
  TempTree tree;
  tree.MakeDir("c");
  struct Case {
    const char* word;
    std::function<bool(const std::string&)> text_ok;
  };
  const Case cases[] = {
      {"--help",
       [](const std::string& t) {
         return t.rfind("usage: filedesk MODE [EXCHANGEFILE]\n", 0) == 0;
       }},
      {"--version", [](const std::string& t) { return t == "filedesk 1.0\n"; }},
      {"-h",
       [](const std::string& t) {
         return t.rfind("usage: filedesk MODE [EXCHANGEFILE]\n", 0) == 0;
       }},
      {"-V", [](const std::string& t) { return t == "filedesk 1.0\n"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    PtyOptions options = FiledeskOptions(tree.Path("c"), {c.word});
    options.stdout_path = tree.Path(std::string("out") + c.word);
    PtySession session(options);
    EXPECT_EQ(session.WaitExit(), 0);
    const std::string text = Contents(*options.stdout_path);
    EXPECT_TRUE(c.text_ok(text)) << text;
    EXPECT_EQ(session.Output(), "") << "nothing reaches the terminal";
  }
}

// Standard output that takes no bytes (a full disk): the info text is lost, so
// the run must not end as done; one line on standard error says why.
TEST(FrameEndToEnd, InfoWordsThatCannotBeWrittenEndWithOneAndSayWhy) {
  TempTree tree;
  tree.MakeDir("c");
  for (const char* word : {"--help", "--version"}) {
    SCOPED_TRACE(word);
    PtyOptions options = FiledeskOptions(tree.Path("c"), {word});
    options.stdout_path = "/dev/full";
    options.stderr_path = tree.Path(std::string("err") + word);
    PtySession session(options);
    EXPECT_EQ(session.WaitExit(), 1);
    EXPECT_EQ(Contents(*options.stderr_path),
              "filedesk: cannot write to standard output: No space left on device; check where "
              "standard output goes (a full disk, a closed pipe)\n");
    EXPECT_EQ(session.Output(), "") << "nothing reaches the terminal";
  }
}

// A wrong call (no mode word, one that picks no mode, an unknown option): the
// run ends at once with exit code 2 and one line on standard error; the
// terminal sees not a byte, not even the switch to the alternate screen, and
// the exchange file is not touched.
TEST(FrameEndToEnd, WrongCallSaysSoAndTouchesNothing) {
  TempTree tree;
  tree.MakeDir("c");
  const std::string ex = tree.MakeFile("board/ex.txt", "viewer\r\n");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const std::string see_help = "; see filedesk --help for the usage\n";
  const Case cases[] = {
      {{}, "filedesk: no mode given: the first parameter must be S, V, D or U" + see_help},
      {{"x", ex},
       "filedesk: the mode word \"x\" picks no mode: its first letter must be S, V, D or U" +
           see_help},
      {{"-v", ex, "V"}, "filedesk: unknown option \"-v\"" + see_help},
      {{"--verison"}, "filedesk: unknown option \"--verison\"" + see_help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    PtyOptions options = FiledeskOptions(tree.Path("c"), c.args);
    options.stderr_path = tree.Path("err.txt");
    PtySession session(options);
    EXPECT_EQ(session.WaitExit(), 2);
    EXPECT_EQ(Contents(*options.stderr_path), c.error);
    EXPECT_EQ(session.Output(), "");
    EXPECT_EQ(Contents(ex), "viewer\r\n");
  }
}

// The exchange file is missing: nothing of the calibration or the frame is
// drawn, the disk-error message stays on the normal screen, and no file is made.
TEST(FrameEndToEnd, MissingExchangeFileLeavesTheDiskErrorOnTheNormalScreen) {
  TempTree tree;
  tree.MakeFile("c/README.TXT", "x");
  tree.MakeDir("board");
  const std::string ex = tree.Path("board/ex.txt");
  PtySession session(FiledeskOptions(tree.Path("c"), {"V", ex}));
  ASSERT_EQ(session.WaitExit(), 1) << session.ScreenText();
  EXPECT_FALSE(session.AltScreen());
  EXPECT_EQ(session.RowText(1).substr(0, 41), "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!");
  EXPECT_EQ(session.RowText(2), std::string(80, ' '));
  EXPECT_EQ(session.RowText(3).substr(0, 12), "HALTiNG!!!! ");
  EXPECT_EQ(session.Output().find("CALCULAT"), std::string::npos);
  EXPECT_EQ(session.Output().find("MORVANE"), std::string::npos);
  EXPECT_EQ(session.Output().find("README"), std::string::npos);
  EXPECT_FALSE(Exists(ex));
  ExpectTerminalGivenBack(session);
}

// The disk-error message stays on the normal screen in light red on black, as
// the image has it (bright as bold under 8 colours), each line's end and the
// rest of the screen in the terminal's own colours again.
TEST(FrameEndToEnd, DiskErrorStaysInItsColours) {
  struct Case {
    const char* term;
    int fg;
    bool bold;
  };
  for (const Case& c : {Case{"xterm-256color", 12, false}, Case{"xterm", 4, true}}) {
    SCOPED_TRACE(c.term);
    TempTree tree;
    tree.MakeDir("c");
    PtyOptions options = FiledeskOptions(tree.Path("c"), {"V", tree.Path("board/ex.txt")});
    options.term = c.term;
    PtySession session(options);
    ASSERT_EQ(session.WaitExit(), 1) << session.ScreenText();
    for (const int row : {1, 3}) {
      for (const int col : {1, 11}) {
        const Cell cell = session.At(col, row);
        EXPECT_EQ(cell.fg, c.fg) << col << "," << row;
        EXPECT_EQ(cell.bg, 0) << col << "," << row;
        EXPECT_EQ(cell.bold, c.bold) << col << "," << row;
      }
    }
    EXPECT_EQ(session.At(42, 1).bg, kDefaultColour) << "past the text";
    EXPECT_EQ(session.At(1, 2).bg, kDefaultColour) << "the empty line";
    ExpectTerminalGivenBack(session);
  }
}

// A terminal that cannot address the cursor is refused like an unknown one:
// one line on standard error, exit code 1, not a byte to the terminal, and the
// exchange file as it was. So is one whose cursor addressing takes a string
// parameter, which the terminal library would take the row number for.
TEST(FrameEndToEnd, TerminalWithoutCursorAddressingIsRefused) {
  struct Case {
    const char* term;
    const char* error;
  };
  const Case cases[] = {
      {"dumb",
       "filedesk: the terminal type TERM=dumb cannot move the cursor; set TERM to the type of "
       "the terminal in use (such as xterm or ansi)\n"},
      {"no-such-terminal",
       "filedesk: the terminal type TERM=no-such-terminal is not known here; install its "
       "terminfo entry (Debian's ncurses-term package holds many) or point TERMINFO at a "
       "directory that holds it\n"},
      {"filedesk-string-cup",
       "filedesk: the terminal type TERM=filedesk-string-cup moves the cursor by a string "
       "parameter (cup); set TERM to the type of the terminal in use (such as xterm or ansi)\n"},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"S", "D"}) {
      SCOPED_TRACE(std::string(c.term) + " " + mode);
      TempTree tree;
      tree.MakeFile("c/FILE.TXT", "x");
      const std::string ex = tree.MakeFile("board/ex.txt", "viewer\r\n");
      PtyOptions options = FiledeskOptions(tree.Path("c"), {mode, ex});
      options.term = c.term;
      options.env["TERMINFO"] =
          CompileTerminfo(tree, XtermWith("filedesk-string-cup", "cup=\\E[%i%p1%s;%p2%dH"));
      options.stderr_path = tree.Path("err.txt");
      PtySession session(options);
      ASSERT_EQ(session.WaitExit(), 1) << session.ScreenText();
      EXPECT_EQ(Contents(*options.stderr_path), c.error);
      EXPECT_EQ(session.Output(), "");
      EXPECT_EQ(Contents(ex), "viewer\r\n");
      EXPECT_EQ(Listing(tree.Path("board")), std::set<std::string>{"ex.txt"});
    }
  }
}

// Started without a controlling terminal (su -c, setsid, ssh without -t, a
// cron-like start): one line that says it must run on one and how, exit code
// 1, and the exchange file as it was.
TEST(FrameEndToEnd, NoControllingTerminalSaysHowToGetOne) {
  TempTree tree;
  tree.MakeDir("c");
  const std::string ex = tree.MakeFile("board/ex.txt", "viewer\r\n");
  const std::string err = tree.Path("err.txt");
  const ChildReport report = RunInChild([&] {
    if (setsid() < 0) return std::string("no session");
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = open("/dev/null", O_RDWR);
    if (fd < 0 || null < 0) return std::string("no files");
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(fd, STDERR_FILENO);
      setenv("FILEDESK_DRIVE_C", tree.Path("c").c_str(), 1);
      setenv("TERM", "xterm", 1);
      execl(FILEDESK_BINARY, FILEDESK_BINARY, "S", ex.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "1");
  EXPECT_EQ(Contents(err),
            "filedesk: cannot open the terminal /dev/tty: No such device or address; filedesk "
            "draws on a terminal: start it on one (ssh -t, a board that gives its doors a "
            "pseudo-terminal)\n");
  EXPECT_EQ(Contents(ex), "viewer\r\n");
}

// Under xterm-256color: the frame in its colours with bright foregrounds as
// bright colours, a UTF-8 name drawn as its glyphs, and nothing of the screen
// content (the name, the viewer command) reaching the terminal as control
// bytes. Then the keys: CSI and SS3 forms of an arrow both move the cursor, an
// unknown sequence neither moves it nor ends the browser, a lone Esc ends it.
TEST(FrameEndToEnd, SixteenColoursAndKeySequencesInTheBrowser) {
  TempTree tree;
  tree.MakeDir("c/GAMES");
  tree.MakeFile("c/\xC3\x84RGER.TXT", "x");  // \x8E in code page 437: a C1 control if sent raw
  tree.MakeFile("c/README.TXT", "x");
  const std::string ex = tree.MakeFile("board/ex.txt", "\033]0;pwned\007\033[2Jless\r\n");
  PtySession session(FiledeskOptions(tree.Path("c"), {"D", ex}));
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForText("README.TXT"));

  // Frame: magenta title and double line, blue rule, cyan labels with bright
  // cyan figures, white directories, light grey files.
  const Cell title = session.At(51, 1);
  EXPECT_EQ(title.glyph, U'\u2551');
  EXPECT_EQ(title.fg, 5);
  EXPECT_EQ(session.At(1, 2).glyph, U'\u2550');
  EXPECT_EQ(session.At(1, 2).fg, 5);
  EXPECT_EQ(session.At(1, 4).glyph, U'\u2500');
  EXPECT_EQ(session.At(1, 4).fg, 1);
  EXPECT_EQ(session.At(1, 24).fg, 3);
  EXPECT_EQ(session.At(12, 24).fg, 11) << "the disk size figure";
  EXPECT_FALSE(session.At(12, 24).bold);
  const Cell dir = session.At(3, 6);
  EXPECT_EQ(dir.glyph, U'G');
  EXPECT_EQ(dir.fg, 15);
  EXPECT_FALSE(dir.bold);
  for (const Cell& cell : {title, dir}) EXPECT_EQ(cell.bg, 0);
  EXPECT_NE(session.ScreenText().find("\u00C4RGER.TXT"), std::string::npos) << session.ScreenText();
  EXPECT_EQ(session.At(3, 7).fg, 7);

  EXPECT_EQ(CursorRow(session), 5);
  session.Send("\033[B");
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return CursorRow(s) == 6; }));
  session.Send("\033OB");
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return CursorRow(s) == 7; }));
  // Unknown: Up with a modifier the program has no code for. The SS3 Up after
  // it shows that the browser still reads keys and that only one Up arrived.
  session.Send("\033[1;9A");
  session.Send("\033OA");
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return CursorRow(s) == 6; }))
      << session.ScreenText();
  session.Send("\033[A");
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return CursorRow(s) == 5; }));

  session.Send("\033");
  ASSERT_EQ(session.WaitExit(), 0) << session.ScreenText();
  EXPECT_EQ(Contents(ex), "**\r\n");
  ExpectTerminalGivenBack(session);
  const std::string& out = session.Output();
  EXPECT_EQ(out.find("pwned"), std::string::npos);
  if (const auto at = ForeignByte(out, true))
    ADD_FAILURE() << "at " << *at << ": " << Around(out, *at);
}

// A terminal description that gives no size of its own (the Linux console's):
// the browser comes up at the window's size all the same, and Esc ends it
// with its results.
TEST(FrameEndToEnd, TerminalTypeWithoutASizeOfItsOwnShowsTheBrowser) {
  TempTree tree;
  tree.MakeFile("c/README.TXT", "x");
  const std::string ex = tree.MakeFile("board/ex.txt", "less\r\n");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"D", ex});
  options.term = "linux";
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  session.Send("\033");
  ASSERT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(Contents(ex), "**\r\n");
}

// Under TERM=xterm (8 colours): bright foregrounds are drawn bold in their
// base colour; the others are not bold.
TEST(FrameEndToEnd, EightColoursDrawBrightAsBold) {
  TempTree tree;
  tree.MakeDir("c/GAMES");
  tree.MakeFile("c/README.TXT", "x");
  const std::string ex = tree.MakeFile("board/ex.txt", "less\r\n");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"D", ex});
  options.term = "xterm";
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForText("README.TXT"));

  struct Expect {
    const char* what;
    int col, row;
    int fg;
    bool bold;
  };
  const Expect cells[] = {
      {"title", 51, 1, 5, false},           {"rule", 1, 4, 1, false},
      {"label", 1, 24, 3, false},           {"figure (bright cyan)", 12, 24, 3, true},
      {"directory (white)", 3, 6, 7, true}, {"file (light grey)", 3, 7, 7, false},
  };
  for (const Expect& e : cells) {
    SCOPED_TRACE(e.what);
    const Cell cell = session.At(e.col, e.row);
    EXPECT_EQ(cell.fg, e.fg);
    EXPECT_EQ(cell.bold, e.bold);
    EXPECT_NE(cell.glyph, U' ');
  }
  session.Send("\033");
  ASSERT_EQ(session.WaitExit(), 0);
  ExpectTerminalGivenBack(session);
}

// Without UTF-8 in the locale: no byte above 127 and no stray control byte
// reaches the terminal; box lines come from the terminal's line-drawing set
// and other glyphs as ASCII stand-ins.
TEST(FrameEndToEnd, LocaleWithoutUtf8SendsOnlyAscii) {
  TempTree tree;
  tree.MakeDir("c/GAMES");
  tree.MakeFile("c/\xC3\x84RGER.TXT", "x");
  tree.MakeFile("c/README.TXT", "x");
  const std::string ex = tree.MakeFile("board/ex.txt", "less\r\n");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"D", ex});
  options.lang = "C";
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForText("README.TXT"));

  std::string rule;
  for (int i = 0; i < 78; ++i) rule += "\u2500";
  EXPECT_EQ(session.RowText(4), rule + "  ");

  EXPECT_NE(session.ScreenText().find("RGER.TXT"), std::string::npos);
  session.Send("\033");
  ASSERT_EQ(session.WaitExit(), 0);
  const std::string& out = session.Output();
  if (const auto at = ForeignByte(out, false))
    ADD_FAILURE() << "at " << *at << ": " << Around(out, *at);
  ExpectTerminalGivenBack(session);

  // The title picture behind the menu: blocks, shades, dots and the menu bar.
  PtyOptions menu_options = FiledeskOptions(tree.Path("c"), {"S", ex});
  menu_options.lang = "C";
  PtySession menu(menu_options);
  ASSERT_TRUE(menu.WaitFor([](const PtySession& s) {
    return s.RowText(13).find("FLAG TXT/ANSi/RiP") != std::string::npos && s.At(12, 13).bg == 7;
  })) << menu.ScreenText();
  menu.Send("\r");
  ASSERT_EQ(menu.WaitExit(), 0);
  const std::string& menu_out = menu.Output();
  if (const auto at = ForeignByte(menu_out, false))
    ADD_FAILURE() << "menu, at " << *at << ": " << Around(menu_out, *at);
}

// Every row of the title picture outside the menu rows is on the terminal as
// the picture has it.
bool TitlePictureWhole(const PtySession& s) {
  for (int row = 1; row <= 25; ++row) {
    if (row >= 13 && row <= 17) continue;
    std::string expected;
    for (int col = 1; col <= 80; ++col)
      expected += EncodeUtf8(Cp437Glyph(TitleScreen().Char(col, row)));
    if (s.RowText(row).substr(0, expected.size()) != expected) return false;
  }
  return true;
}

// Smaller than 80x25: a request to enlarge the window, and keys typed meanwhile
// are dropped, not kept for later (the operator cannot see what they would do);
// at 80x25 the screen is back whole, and so it is after a second shrinking.
TEST(FrameEndToEnd, SmallWindowAsksToBeEnlargedAndDropsKeys) {
  TempTree tree;
  tree.MakeDir("c");
  const std::string ex = tree.MakeFile("board/ex.txt", "old\r\n");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"S", ex});
  options.rows = 24;
  PtySession session(options);
  ASSERT_TRUE(session.WaitForText("Please enlarge this terminal")) << session.ScreenText();
  EXPECT_EQ(session.ScreenText().find("FLAG TXT"), std::string::npos);
  session.Send("\033OB\r");  // Down and Enter, blind
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return s.UnreadInput() == 0; }));

  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return MenuBarOn(s, 1) && TitlePictureWhole(s);
  })) << session.ScreenText();
  EXPECT_EQ(session.ScreenText().find("enlarge"), std::string::npos);
  EXPECT_EQ(Contents(ex), "old\r\n");

  session.Resize(25, 79);
  ASSERT_TRUE(session.WaitForText("Please enlarge this terminal")) << session.ScreenText();
  session.Send("\033OB");
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return s.UnreadInput() == 0; }));
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return MenuBarOn(s, 1) && TitlePictureWhole(s);
  })) << session.ScreenText();
  EXPECT_EQ(session.ScreenText().find("enlarge"), std::string::npos);

  session.Send("\033OB\r");
  ASSERT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(Contents(ex), "**DL\r\n");
  ExpectTerminalGivenBack(session);
  const std::string& out = session.Output();
  if (const auto at = ForeignByte(out, true))
    ADD_FAILURE() << "at " << *at << ": " << Around(out, *at);
}

// The browser shrunk under the operator's hands: Down and Space typed while
// the request shows neither move the cursor nor flag; Ctrl-C still ends the run.
TEST(FrameEndToEnd, SmallWindowInTheBrowserDropsKeysButNotTheBreak) {
  TempTree tree;
  tree.MakeFile("c/FILE.TXT", "x");
  const std::string ex = tree.MakeFile("board/ex.txt", "viewer\r\n");
  PtySession session(FiledeskOptions(tree.Path("c"), {"D", ex}));
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  session.Resize(20, 70);
  ASSERT_TRUE(session.WaitForText("Please enlarge this terminal")) << session.ScreenText();
  session.Send("\033OB ");
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return s.UnreadInput() == 0; }));
  session.Resize(25, 80);
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  EXPECT_EQ(CursorRow(session), 5);
  EXPECT_NE(session.RowText(24).find("FiLES FLAGGED : 0"), std::string::npos)
      << session.ScreenText();

  session.Resize(20, 70);
  ASSERT_TRUE(session.WaitForText("Please enlarge this terminal")) << session.ScreenText();
  session.Send("\x03");
  ASSERT_EQ(session.WaitExit(), 255) << session.ScreenText();
  EXPECT_EQ(Contents(ex), "viewer\r\n");
  ExpectTerminalGivenBack(session);
}

// No exchange file name, standard input and output redirected to files: the
// viewer command is the first line of standard input (the viewer here shows
// the file's text), and the results go to standard output. The screen is on
// the terminal all the same.
TEST(FrameEndToEnd, EmptyExchangeNameUsesStandardInputAndOutput) {
  TempTree tree;
  tree.MakeFile("c/SHOW.TXT", "HELLO-VIEWER\n");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"D"});
  options.stdin_path = tree.MakeFile("board/in.txt", "cat\r\nnot read\r\n");
  options.stdout_path = tree.Path("board/out.txt");
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  ASSERT_TRUE(session.WaitForText("SHOW.TXT"));
  session.Send("\033OB v");
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return s.Output().find("HELLO-VIEWER") != std::string::npos;
  })) << session.ScreenText();
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return CursorRow(s) == 6 && s.RowText(24).find("FiLES FLAGGED : 1") != std::string::npos;
  })) << "the browser is back";
  session.Send("\033");
  ASSERT_EQ(session.WaitExit(), 0) << session.ScreenText();
  EXPECT_EQ(Contents(*options.stdout_path), "C:\\SHOW.TXT     \r\n**\r\n");
  ExpectTerminalGivenBack(session);
}

// The menu's keyword goes to standard output: to a file, or, when standard
// output is the terminal itself, onto the normal screen once the full-screen
// view has been left.
TEST(FrameEndToEnd, MenuWithoutExchangeNameWritesStandardOutput) {
  TempTree tree;
  tree.MakeDir("c");
  {
    PtyOptions options = FiledeskOptions(tree.Path("c"), {"S"});
    options.stdout_path = tree.Path("out.txt");
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return MenuBarOn(s, 1); }))
        << session.ScreenText();
    session.Send("\033[B\033[B\r");
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(Contents(*options.stdout_path), "**UL\r\n");
    ExpectTerminalGivenBack(session);
  }
  PtySession session(FiledeskOptions(tree.Path("c"), {"S"}));
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return MenuBarOn(s, 1); }))
      << session.ScreenText();
  session.Send("\r");
  ASSERT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.RowText(1).substr(0, 7), "**VIEW ") << session.ScreenText();
  ExpectTerminalGivenBack(session);
}

// Both on the terminal: the viewer command is typed as a line before the
// browser starts, and the results appear on the normal screen at the end.
TEST(FrameEndToEnd, EmptyExchangeNameOnTheTerminalItself) {
  TempTree tree;
  tree.MakeFile("c/SHOW.TXT", "x");
  PtySession session(FiledeskOptions(tree.Path("c"), {"U"}));
  // The program reads the line with Enter giving CR: it is waiting for it.
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return !(s.Termios().c_iflag & ICRNL); }));
  EXPECT_EQ(session.Output().find(kEnterAltScreen), std::string::npos) << "the line comes first";
  session.Send("cat\r");
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  session.Send("\033OB ");
  ASSERT_TRUE(session.WaitForRowText(24, "FiLES FLAGGED : 1")) << session.ScreenText();
  session.Send("\033");
  ASSERT_EQ(session.WaitExit(), 0) << session.ScreenText();
  EXPECT_EQ(session.RowText(1).substr(0, 12), "C:\\SHOW.TXT ") << session.ScreenText();
  EXPECT_EQ(session.RowText(2).substr(0, 3), "** ");
  EXPECT_EQ(session.RowText(3).substr(0, 2), "1 ");
  EXPECT_NE(session.Output().find("C:\\SHOW.TXT     \r"), std::string::npos)
      << "with its pad blanks";
  ExpectTerminalGivenBack(session);
}

// While the program waits for the viewer command on standard input (here the
// terminal), a break or a terminating signal still ends it with 255 and the
// terminal given back.
TEST(FrameEndToEnd, BreakWhileWaitingForTheViewerCommandLine) {
  TempTree tree;
  tree.MakeDir("c");
  struct Case {
    const char* name;
    std::function<void(PtySession&)> stop;
  };
  const Case cases[] = {
      {"Ctrl-C while the line is typed", [](PtySession& s) { s.Send("vie\x03"); }},
      {"SIGTERM", [](PtySession& s) { s.Signal(SIGTERM); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyOptions options = FiledeskOptions(tree.Path("c"), {"D"});
    options.stdout_path = tree.Path("out.txt");
    PtySession session(options);
    // The line is being read once Enter gives CR.
    ASSERT_TRUE(
        session.WaitFor([](const PtySession& s) { return !(s.Termios().c_iflag & ICRNL); }));
    c.stop(session);
    ASSERT_EQ(session.WaitExit(), 255) << session.ScreenText();
    EXPECT_EQ(Contents(*options.stdout_path), "");
    ExpectTerminalGivenBack(session);
    EXPECT_TRUE(session.Termios().c_iflag & ICRNL);
  }
}

// Results that cannot be written: exit code 1 and one line on standard error
// naming the file and the reason, after the terminal has been given back.
TEST(FrameEndToEnd, UnwritableResultsEndWithCode1AndALineOnStandardError) {
  TempTree tree;
  tree.MakeDir("c");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"S", "/dev/full"});
  options.stderr_path = tree.Path("err.txt");
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) { return MenuBarOn(s, 1); }))
      << session.ScreenText();
  session.Send("\r");
  ASSERT_EQ(session.WaitExit(), 1);
  EXPECT_EQ(Contents(*options.stderr_path),
            "filedesk: cannot write the results to /dev/full: No space left on device; nothing "
            "was written: check that the board's user may write the file and its directory, and "
            "the free space\n");
  ExpectTerminalGivenBack(session);
}

}  // namespace
}  // namespace filedesk::testing

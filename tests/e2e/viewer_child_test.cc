// The viewer child on the real terminal: it runs in a process group of its own
// that holds the terminal's foreground, Ctrl-Z is its own, and nothing of the
// browser touches the terminal meanwhile. A run ended by a signal while it runs
// is in ways_out_test.cc.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/e2e/known_screens.h"
#include "tests/support/browser_screen.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/process_stat.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_stream.h"

namespace filedesk::testing {
namespace {

// Rows whose text, after the echoed "^Z" of a Ctrl-Z, begins with text.
int RowsStartingWith(const PtySession& s, std::string_view text) {
  int rows = 0;
  for (int row = 1; row <= s.Rows(); ++row) {
    const std::string text_of_row = s.RowText(row);
    std::string_view line = text_of_row;
    if (line.starts_with("^Z")) line.remove_prefix(2);
    if (line.starts_with(text)) ++rows;
  }
  return rows;
}

// The viewer has the terminal: the normal screen, in cooked mode.
bool ViewerHasTheTerminal(const PtySession& s) {
  return !s.AltScreen() && (s.Termios().c_lflag & ICANON) && (s.Termios().c_lflag & ECHO);
}

// The browser with FILE.TXT under the cursor, the exchange file's first line
// the viewer command.
struct ViewerRun {
  explicit ViewerRun(std::string viewer_command) : command(std::move(viewer_command)) {
    tree.MakeFile("c/FILE.TXT", "x");
    exchange = tree.MakeFile("board/ex.txt", command + "\r\n");
  }

  ::testing::AssertionResult StartAndView(PtySession& s) {
    if (!s.WaitFor(BrowserUp)) return ::testing::AssertionFailure() << s.ScreenText();
    s.Send("\033OB");
    if (!s.WaitFor([](const PtySession& t) { return CursorRow(t) == 6; }))
      return ::testing::AssertionFailure() << s.ScreenText();
    before = SettledSnapshot(s, true);
    s.Send("V");
    return ::testing::AssertionSuccess();
  }

  std::string command;
  TempTree tree;
  std::string exchange;
  Screen before;
};

// Ctrl-Z stops the viewer, which is then continued on the terminal it holds:
// it still reads cooked input, and when it ends the browser comes back whole.
TEST(ViewerChildEndToEnd, CtrlZInTheViewerLeavesItTheTerminal) {
  ViewerRun run("cat;:");
  PtySession s(FiledeskOptions(run.tree.Path("c"), {"D", run.exchange}));
  ASSERT_TRUE(run.StartAndView(s));
  ASSERT_TRUE(s.WaitFor(ViewerHasTheTerminal)) << s.ScreenText();
  s.Send("one\r");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return RowsStartingWith(t, "one") == 2; }))
      << "echoed by the terminal and by cat:\n"
      << s.ScreenText();
  const auto program = ReadProcessStat(s.Pid());
  ASSERT_TRUE(program);
  EXPECT_NE(program->terminal_foreground, program->group) << "the viewer's group holds it";

  s.Send("\x1a");
  s.Send("two\r");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return RowsStartingWith(t, "two") == 2 && ViewerHasTheTerminal(t);
  })) << s.ScreenText();
  EXPECT_EQ(s.RowText(1).find("MORVANE"), std::string::npos) << "nothing of the browser drawn";

  s.Send("\x04");
  ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
    return t.AltScreen() && Snapshot(t, true) == run.before;
  })) << s.ScreenText();
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(run.exchange), "**\r\n");
  ExpectTerminalGivenBack(s);
}

// V on the entry under the cursor, and the browser back on the alternate
// screen afterwards.
::testing::AssertionResult ViewAndReturn(PtySession& s) {
  const std::size_t entered = Count(s.Output(), "\033[?1049h");
  s.Send("V");
  if (s.WaitFor([&](const PtySession& t) {
        return Count(t.Output(), "\033[?1049h") > entered && t.AltScreen();
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the browser never came back:\n" << s.ScreenText();
}

// Names an uploader may choose so that a command quoting them into its text
// would run them: each would make a file P1 to P4 in the browsed directory.
const char* const kCodeNames[] = {";touch P1;'", "$(touch P2)", "`touch P3`", "\";touch P4;\""};

struct OpenCommandCase {
  const char* name;
  std::string first_line;  // the exchange file's first line, before CR LF
  bool records = false;    // the command runs and writes each name to "record"
};

void PrintTo(const OpenCommandCase& c, std::ostream* out) { *out << c.name; }

class ViewerCommandShape : public ::testing::TestWithParam<OpenCommandCase> {};

// Whatever the viewer command leaves open, a name never runs as code: a quote
// or a substitution left open (the 269-byte command is left open by the cut
// to 255 bytes) is the shell's syntax error, and a well-formed command gets
// each name whole as its one parameter, through the real /bin/sh.
TEST_P(ViewerCommandShape, NameNeverRunsAsCode) {
  const OpenCommandCase& c = GetParam();
  TempTree tree;
  const std::string record = tree.Path("record");
  for (const char* name : kCodeNames) tree.MakeFile(std::string("c/") + name, "x");
  std::string first_line = c.first_line;
  if (c.records) first_line += " >>'" + record + "'";
  const std::string exchange = tree.MakeFile("exchange", first_line + "\r\n");
  PtySession s(FiledeskOptions(tree.Path("c"), {"V", exchange}));
  ASSERT_TRUE(s.WaitFor(BrowserUp)) << s.ScreenText();
  std::string recorded;
  for (const char* name : kCodeNames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(MoveTo(s, name));
    ASSERT_TRUE(ViewAndReturn(s));
    if (c.records) recorded += std::string(name) + "\n";
  }
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  std::set<std::string> expected = {"exchange", "c"};
  if (c.records) expected.insert("record");
  EXPECT_EQ(Listing(tree.Root()), expected);
  EXPECT_EQ(Listing(tree.Path("c")),
            std::set<std::string>(std::begin(kCodeNames), std::end(kCodeNames)));
  EXPECT_EQ(ContentsIfReadable(record).value_or(""), recorded);
}

INSTANTIATE_TEST_SUITE_P(Cases, ViewerCommandShape,
                         ::testing::Values(OpenCommandCase{"OpenSingleQuote", "echo '"},
                                           OpenCommandCase{"OpenDoubleQuote", "echo \""},
                                           OpenCommandCase{"OpenSubstitution", "echo $("},
                                           OpenCommandCase{"QuoteLeftOpenByTheCut",
                                                           ": -P'" + std::string(263, 'p') + "'"},
                                           OpenCommandCase{"WellFormed", "printf '%s\\n'", true}),
                         [](const ::testing::TestParamInfo<OpenCommandCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// The viewer, and what it starts, hold only standard input, output and
// error: no descriptor of the program reaches them. Each ls lists its own
// descriptors, the lowest free one (3) being the directory it reads.
TEST(ViewerChildEndToEnd, ViewerHoldsOnlyTheStandardDescriptors) {
  TempTree tree;
  tree.MakeFile("c/FILE.TXT", "x");
  const std::string record = tree.Path("record");
  const std::string exchange =
      tree.MakeFile("exchange", "ls /proc/self/fd >'" + record + "'; sh -c 'ls /proc/self/fd' >>'" +
                                    record + "'; :\r\n");
  PtySession s(FiledeskOptions(tree.Path("c"), {"V", exchange}));
  ASSERT_TRUE(s.WaitFor(BrowserUp)) << s.ScreenText();
  ASSERT_TRUE(MoveTo(s, "FILE.TXT"));
  ASSERT_TRUE(ViewAndReturn(s));
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(record), "0\n1\n2\n3\n0\n1\n2\n3\n");
}

// What a viewer leaves running in its process group is ended with it: it
// never draws over the browser, and it does not outlive the run.
TEST(ViewerChildEndToEnd, LeftoversOfTheViewerAreEnded) {
  ViewerRun run("(sleep 1; printf '\\033[5;5HGARBAGE'; exec sleep 30) & echo $! > ../left; :");
  PtySession s(FiledeskOptions(run.tree.Path("c"), {"D", run.exchange}));
  ASSERT_TRUE(run.StartAndView(s));
  // The second switch to the alternate screen is the way back from the viewer.
  ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
    return Count(t.Output(), "\033[?1049h") == 2 && t.AltScreen() &&
           Snapshot(t, true) == run.before;
  })) << s.ScreenText();
  const std::string left = Contents(run.tree.Path("left"));
  const auto leftover = static_cast<pid_t>(std::strtol(left.c_str(), nullptr, 10));
  ASSERT_GT(leftover, 0) << left;
  s.WaitFor([](const PtySession&) { return false; }, std::chrono::milliseconds(1500));
  EXPECT_EQ(s.RowText(5).find("GARBAGE"), std::string::npos) << s.RowText(5);
  EXPECT_EQ(FirstDifference(run.before, Snapshot(s, true)), "none");
  EXPECT_TRUE(ProcessEnded(leftover));
  if (!ProcessEnded(leftover)) kill(leftover, SIGKILL);
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
}

// A viewer command the interpreter cannot find: its message stays on the
// normal screen with the program's line under it until a key, which is
// dropped (a V here would run the viewer again); then the browser is back
// whole. Ctrl-C there ends the run as anywhere.
bool FailureMessageUp(const PtySession& s) {
  if (s.AltScreen()) return false;
  const std::string line = "filedesk: the viewer command failed (exit status 127); press a key";
  for (int row = 2; row <= s.Rows(); ++row)
    if (s.RowText(row).starts_with(line))
      return s.RowText(row - 1).find("no-such-viewer-program: not found") != std::string::npos;
  return false;
}

TEST(ViewerChildEndToEnd, ViewerThatCannotRunLeavesItsMessageUntilAKey) {
  ViewerRun run("no-such-viewer-program");
  PtySession s(FiledeskOptions(run.tree.Path("c"), {"D", run.exchange}));
  ASSERT_TRUE(run.StartAndView(s));
  ASSERT_TRUE(s.WaitFor(FailureMessageUp)) << s.ScreenText();
  s.WaitFor([](const PtySession&) { return false; }, std::chrono::milliseconds(500));
  EXPECT_TRUE(FailureMessageUp(s)) << "still up without a key:\n" << s.ScreenText();
  s.Send("V");
  ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
    return t.AltScreen() && Snapshot(t, true) == run.before;
  })) << s.ScreenText();
  s.WaitFor([](const PtySession&) { return false; }, std::chrono::milliseconds(500));
  EXPECT_TRUE(s.AltScreen());
  EXPECT_EQ(Count(s.Output(), "press a key"), 1u);
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(run.exchange), "**\r\n");
  ExpectTerminalGivenBack(s);
}

TEST(ViewerChildEndToEnd, CtrlCUnderTheViewersFailureEndsTheRun) {
  ViewerRun run("no-such-viewer-program");
  PtySession s(FiledeskOptions(run.tree.Path("c"), {"D", run.exchange}));
  ASSERT_TRUE(run.StartAndView(s));
  ASSERT_TRUE(s.WaitFor(FailureMessageUp)) << s.ScreenText();
  s.Send("\003");
  ASSERT_EQ(s.WaitExit(), 255) << s.ScreenText();
  EXPECT_EQ(Contents(run.exchange), run.command + "\r\n");
  ExpectTerminalGivenBack(s);
}

}  // namespace
}  // namespace filedesk::testing

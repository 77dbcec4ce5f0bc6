// The viewer child on the real terminal: it runs in a process group of its own
// that holds the terminal's foreground, Ctrl-Z is its own, and nothing of the
// browser touches the terminal meanwhile. A run ended by a signal while it runs
// is in ways_out_test.cc.
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "tests/e2e/known_screens.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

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

}  // namespace
}  // namespace filedesk::testing

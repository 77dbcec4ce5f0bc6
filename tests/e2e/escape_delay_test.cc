// The escape delay of the real binary follows ESCDELAY: an arrow whose bytes
// come apart by less than it is still the arrow, and a lone Esc still ends the
// browser once the delay is up.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

bool BarAt(const PtySession& s, int col, int row) {
  for (int c = col; c < col + 13; ++c)
    if (s.At(c, row).bg != 1) return false;
  return true;
}

TEST(EscapeDelayEndToEnd, ArrowSplitWithinEscdelayIsTheArrow) {
  TempTree tree;
  tree.MakeFile("c/a.txt");
  tree.MakeFile("c/b.txt");
  const std::string exchange = tree.MakeFile("exchange", "view\r\n");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"D", exchange});
  options.env["ESCDELAY"] = "1200";
  PtySession s(options);
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 3, 5); })) << s.ScreenText();

  // Down as ESC, a pause far longer than the default delay, then "[B".
  s.Send("\033");
  ASSERT_TRUE(s.WaitQuiet(std::chrono::milliseconds(400)));
  s.Send("[B");
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 3, 6); })) << s.ScreenText();

  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(exchange), "**\r\n");
}

}  // namespace
}  // namespace filedesk::testing

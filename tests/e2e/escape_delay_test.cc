// The escape delay of the real binary follows ESCDELAY (100 ms when unset): an
// arrow whose bytes come apart by less than it is still the arrow, and an Esc
// that nothing follows within it is Esc, which ends the browser; the rest of
// the arrow then never acts. The gaps keep well clear of the delays, so that a
// loaded machine cannot turn one case into the other.
#include <cctype>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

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

struct SplitArrow {
  const char* name;
  std::optional<std::string> escdelay;
  int gap_ms;     // between the Esc and "[B"
  bool is_arrow;  // otherwise the Esc ends the run at once
  friend void PrintTo(const SplitArrow& c, std::ostream* os) { *os << c.name; }
};

class EscapeDelayEndToEnd : public ::testing::TestWithParam<SplitArrow> {};

TEST_P(EscapeDelayEndToEnd, SplitArrowIsTheArrowWithinTheDelayOtherwiseEsc) {
  const SplitArrow& split = GetParam();
  TempTree tree;
  tree.MakeFile("c/a.txt");
  tree.MakeFile("c/b.txt");
  const std::string exchange = tree.MakeFile("exchange", "view\r\n");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"D", exchange});
  if (split.escdelay)
    options.env["ESCDELAY"] = *split.escdelay;
  else
    options.unset_env.emplace_back("ESCDELAY");
  PtySession s(options);
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 3, 5); })) << s.ScreenText();

  s.Send("\033");
  std::this_thread::sleep_for(std::chrono::milliseconds(split.gap_ms));
  s.Send("[B");
  if (split.is_arrow) {
    ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 3, 6); })) << s.ScreenText();
    s.Send(" \033");  // flag a.txt, then leave
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
    EXPECT_EQ(Contents(exchange), "C:\\a.txt        \r\n**\r\n");
  } else {
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
    EXPECT_EQ(Contents(exchange), "**\r\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Splits, EscapeDelayEndToEnd,
    ::testing::Values(SplitArrow{"default delay 50 ms split", std::nullopt, 50, true},
                      SplitArrow{"default delay 600 ms split", std::nullopt, 600, false},
                      SplitArrow{"ESCDELAY 1200 with 400 ms split", "1200", 400, true},
                      SplitArrow{"ESCDELAY 25 with 400 ms split", "25", 400, false}),
    [](const ::testing::TestParamInfo<SplitArrow>& param_info) {
      std::string name = param_info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

}  // namespace
}  // namespace filedesk::testing

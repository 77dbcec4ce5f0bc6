// What the flag list guarantees on its own, whoever calls it: no path twice,
// never more than 40, a path it does not hold taken out changes nothing, and
// the total is the sum of the sizes the listed paths were added with.
// Its order, total and result lines are tested through Space
// (tests/browser/toggle_flag_test.cc) and the exchange file
// (exchange_file_test.cc).
#include "frame/flag_list.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace filedesk {
namespace {

TEST(FlagList, RefusesAPathItAlreadyHolds) {
  FlagList flags;
  ASSERT_TRUE(flags.Add("C:\\A.TXT        ", 10));
  ASSERT_TRUE(flags.Add("C:\\B.TXT        ", 20));
  EXPECT_FALSE(flags.Add("C:\\A.TXT        ", 10));
  EXPECT_EQ(flags.Paths(), (std::vector<std::string>{"C:\\A.TXT        ", "C:\\B.TXT        "}));
  EXPECT_EQ(flags.Bytes(), 30);
  // Byte for byte: another case or other pad blanks are another path.
  EXPECT_TRUE(flags.Add("C:\\a.txt        ", 1));
  EXPECT_TRUE(flags.Add("C:\\A.TXT", 1));
  EXPECT_EQ(flags.Count(), 4);
}

TEST(FlagList, HoldsFortyPathsAndRefusesTheFortyFirst) {
  FlagList flags;
  for (int i = 1; i <= kMaxFlags; ++i) {
    EXPECT_FALSE(flags.Full()) << i;
    ASSERT_TRUE(flags.Add("C:\\F" + std::to_string(i), i));
  }
  EXPECT_TRUE(flags.Full());
  EXPECT_FALSE(flags.Add("C:\\F41", 41));
  EXPECT_EQ(flags.Count(), 40);
  EXPECT_EQ(flags.Paths().back(), "C:\\F40");
  EXPECT_EQ(flags.Bytes(), 40 * 41 / 2);
  // Taking one out makes room again.
  ASSERT_TRUE(flags.Remove("C:\\F1"));
  EXPECT_EQ(flags.Bytes(), 40 * 41 / 2 - 1);
  EXPECT_TRUE(flags.Add("C:\\F41", 41));
}

TEST(FlagList, RemovingAPathItDoesNotHoldChangesNothing) {
  FlagList flags;
  flags.Add("C:\\A.TXT        ", 10);
  EXPECT_FALSE(flags.Remove("C:\\B.TXT        "));
  EXPECT_EQ(flags.Paths(), std::vector<std::string>{"C:\\A.TXT        "});
  EXPECT_EQ(flags.Bytes(), 10);
}

// Each path takes its own size out again, whichever order they leave in; the
// sum stops at the largest 64-bit value rather than wrap to a negative one.
TEST(FlagList, EachPathTakesOutTheSizeItCameWith) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  FlagList flags;
  flags.Add("C:\\A", 100);
  flags.Add("C:\\B", kLargest - 200);
  EXPECT_EQ(flags.Bytes(), kLargest - 100);
  flags.Add("C:\\C", 1000);
  EXPECT_EQ(flags.Bytes(), kLargest);
  flags.Remove("C:\\B");
  EXPECT_EQ(flags.Bytes(), 1100);
  flags.Remove("C:\\C");
  EXPECT_EQ(flags.Bytes(), 100);
  flags.Remove("C:\\A");
  EXPECT_EQ(flags.Bytes(), 0);
  EXPECT_EQ(flags.ResultLines(true), (std::vector<std::string>{"**", "0"}));
}

}  // namespace
}  // namespace filedesk

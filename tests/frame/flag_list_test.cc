// What the flag list guarantees on its own, whoever calls it: no path twice,
// never more than 40, and a path it does not hold taken out changes nothing.
// Its order, running total and result lines are tested through Space
// (tests/browser/toggle_flag_test.cc) and the exchange file
// (exchange_file_test.cc).
#include "frame/flag_list.h"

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
  ASSERT_TRUE(flags.Remove("C:\\F1", 1));
  EXPECT_TRUE(flags.Add("C:\\F41", 41));
}

TEST(FlagList, RemovingAPathItDoesNotHoldChangesNothing) {
  FlagList flags;
  flags.Add("C:\\A.TXT        ", 10);
  EXPECT_FALSE(flags.Remove("C:\\B.TXT        ", 99));
  EXPECT_EQ(flags.Paths(), std::vector<std::string>{"C:\\A.TXT        "});
  EXPECT_EQ(flags.Bytes(), 10);
}

}  // namespace
}  // namespace filedesk

/*
 * Checks that a newly built console starts with attribute 0x07 and a first row of 80 blanks.
 */
#include "frame/console.h"

#include <gtest/gtest.h>

#include "tests/support/memory_terminal.h"

namespace filedesk {
namespace {

TEST(ConsoleSmoke, StartsBlankInLightGrey) {
  testing::MemoryTerminal term;
  IoError io;
  Console con(term, io);
  EXPECT_EQ(con.TextAttr(), 0x07);
  EXPECT_EQ(con.Image().RowText(1), std::string(80, ' '));
}

}  // namespace
}  // namespace filedesk

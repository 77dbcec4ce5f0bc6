#include "base/page_block.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace filedesk {
namespace {

struct Item {
  std::uint64_t Number = 0;
  std::uint32_t Check = 0;
};

// Past many pages, so that the block is moved by the system several times:
// every item written before a move reads back after it.
TEST(PageBlockTest, GrowingKeepsEveryItemWritten) {
  PageBlock<Item> items;
  constexpr std::uint64_t kCount = 300'000;  // about 4.6 MB
  for (std::uint64_t n = 0; n < kCount; ++n) {
    Item& item = items.emplace_back();
    EXPECT_EQ(item.Number, 0u) << "a new item starts value-initialised";
    item = {n, static_cast<std::uint32_t>(n * 7)};
  }
  ASSERT_EQ(items.size(), kCount);
  std::uint64_t wrong = 0;
  for (std::uint64_t n = 0; n < kCount; ++n)
    if (items[n].Number != n || items[n].Check != static_cast<std::uint32_t>(n * 7)) ++wrong;
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(items.end() - items.begin(), static_cast<std::ptrdiff_t>(kCount));
}

TEST(PageBlockTest, TruncatedItemsComeBackValueInitialised) {
  PageBlock<Item> items;
  items.emplace_back().Number = 5;
  items.emplace_back().Number = 6;
  items.truncate(1);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Number, 5u);
  const Item& again = items.emplace_back();
  EXPECT_EQ(again.Number, 0u);
  EXPECT_EQ(again.Check, 0u);
}

TEST(PageBlockTest, TextAppendedAcrossPagesAndMovedBetweenBlocks) {
  PageBlock<char> text;
  EXPECT_EQ(TextOf(text), "") << "an empty block maps nothing and reads as no text";
  std::string expected;
  for (int n = 0; n < 2000; ++n) {
    const std::string part = "NAME" + std::to_string(n) + ".ZIP";
    text.append(part.data(), part.size());
    expected += part;
  }
  EXPECT_EQ(TextOf(text), expected);

  PageBlock<char> moved(std::move(text));
  EXPECT_EQ(TextOf(moved), expected);
  EXPECT_TRUE(text.empty());  // NOLINT(bugprone-use-after-move): a moved-from block is empty
  PageBlock<char> other;
  other.append("x", 1);
  other = std::move(moved);  // the old pages of other go, its new ones are moved's
  EXPECT_EQ(TextOf(other), expected);
}

}  // namespace
}  // namespace filedesk

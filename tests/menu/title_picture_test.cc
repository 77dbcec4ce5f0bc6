#include "menu/title_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

// Where the picture meets the code: the menu field the sysop menu draws into,
// the panel's bounds and the blank edge. The art itself is checked when it is
// compiled (title_picture.cc).
namespace filedesk {
namespace {

// "col,row" of every cell in the rectangle that fails the check, so a
// failure names the cells instead of repeating one message per cell.
std::string CellsFailing(int left, int top, int right, int bottom,
                         const std::function<bool(int, int)>& ok) {
  // Both ends of the rectangle are inclusive. The result is empty when all cells pass, so callers
  // compare it with ""; two bad cells give "3,7 4,7 ".
  std::string failing;
  for (int row = top; row <= bottom; ++row) {
    for (int col = left; col <= right; ++col) {
      if (!ok(col, row)) failing += std::to_string(col) + "," + std::to_string(row) + " ";
    }
  }
  return failing;
}

// Columns count from 1 and string offsets from 0, hence the minus one; the length includes both
// border columns.
std::string PanelRowText(const CellImage& image, int row) {
  return image.RowText(row).substr(kTitlePanelLeft - 1, kTitlePanelRight - kTitlePanelLeft + 1);
}

TEST(TitlePictureLayout, MenuFieldIsBlankGreenOnBlack) {
  const CellImage& image = TitleScreen();
  EXPECT_EQ(CellsFailing(kTitleMenuFieldLeft, kTitleMenuFieldTop, kTitleMenuFieldRight,
                         kTitleMenuFieldBottom,
                         [&](int col, int row) {
                           // The low four bits of an attribute are the foreground and the high
                           // ones the background, so 0x02 is green on black.
                           return image.Char(col, row) == 0x20 && image.Attr(col, row) == 0x02;
                         }),
            "");
}

TEST(TitlePictureLayout, MenuFieldIsFramedByArtOnAllSides) {
  const CellImage& image = TitleScreen();
  // The frame is the ring of cells one step outside the field. The four strips share their
  // corners, so a blank corner is reported twice.
  auto drawn = [&](int col, int row) { return image.Char(col, row) != 0x20; };
  const int left = kTitleMenuFieldLeft - 1;
  const int right = kTitleMenuFieldRight + 1;
  const int top = kTitleMenuFieldTop - 1;
  const int bottom = kTitleMenuFieldBottom + 1;
  EXPECT_EQ(CellsFailing(left, top, right, top, drawn), "") << "above";
  EXPECT_EQ(CellsFailing(left, bottom, right, bottom, drawn), "") << "below";
  EXPECT_EQ(CellsFailing(left, top, left, bottom, drawn), "") << "left";
  EXPECT_EQ(CellsFailing(right, top, right, bottom, drawn), "") << "right";
}

TEST(TitlePictureLayout, LastColumnAndBottomRowsAreBlankWhiteOnBlack) {
  const CellImage& image = TitleScreen();
  auto blank_white = [&](int col, int row) {
    return image.Char(col, row) == 0x20 && image.Attr(col, row) == 0x0F;
  };
  EXPECT_EQ(CellsFailing(80, 1, 80, 23, blank_white), "");
  EXPECT_EQ(CellsFailing(1, 24, 80, 25, blank_white), "");
}

TEST(TitlePicturePanel, HasBlackBackgroundAndOnlyPlainText) {
  const CellImage& image = TitleScreen();
  EXPECT_EQ(CellsFailing(kTitlePanelLeft, kTitlePanelTop, kTitlePanelRight, kTitlePanelBottom,
                         [&](int col, int row) {
                           const std::uint8_t c = image.Char(col, row);
                           // A zero high nibble means a black background with no blink or bright
                           // background bit.
                           return (image.Attr(col, row) & 0xF0) == 0 && c >= 0x20 && c < 0x7F;
                         }),
            "");
  // The rows between the groups of text stay empty.
  for (int row : {8, 10, 12}) {
    EXPECT_EQ(PanelRowText(image, row), std::string(16, ' ')) << "row " << row;
  }
}

}  // namespace
}  // namespace filedesk

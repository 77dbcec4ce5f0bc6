/*
 * Checks the title screen's picture cell by cell, reading the image from TitleScreen() and
 * comparing characters and attributes with fixed expectations. The screen is split into a text
 * panel, a menu field and the art around them, and the predicates below draw those borders for the
 * tests. Most checks go through CellsFailing, which turns a rectangle and a predicate into a list
 * of bad cells that must be empty. The signature in the art's bottom row is found by its text
 * characters, so the glyph and colour statistics can leave it out. The tests share no state and
 * can run in any order.
 */
#include "menu/title_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace filedesk {
namespace {

// Columns and rows count from 1. Row 23 and column 79 are the last that hold art; the blank margin
// beyond them has its own test.
constexpr int kArtBottomRow = 23;
constexpr int kArtRightCol = 79;

bool InPanel(int col, int row) {
  return col >= kTitlePanelLeft && col <= kTitlePanelRight && row >= kTitlePanelTop &&
         row <= kTitlePanelBottom;
}

bool InMenuField(int col, int row) {
  return col >= kTitleMenuFieldLeft && col <= kTitleMenuFieldRight && row >= kTitleMenuFieldTop &&
         row <= kTitleMenuFieldBottom;
}

// There is no lower bound here, so callers must start at column 1 and row 1.
bool InArt(int col, int row) {
  return row <= kArtBottomRow && col <= kArtRightCol && !InPanel(col, row) &&
         !InMenuField(col, row);
}

// The blank and the block glyphs from 0xB0 up both fall outside this range, which is what sets a
// signature apart from the drawing around it.
bool IsText(std::uint8_t c) { return c > 0x20 && c < 0x7F; }

// The artist's signature: the runs of text characters in the art's bottom
// row, as [first, last] columns.
std::vector<std::pair<int, int>> TextRunsInBottomRow(const CellImage& image) {
  std::vector<std::pair<int, int>> runs;
  for (int col = 1; col <= kArtRightCol; ++col) {
    if (!IsText(image.Char(col, kArtBottomRow))) continue;
    // A text cell right after the last run extends it, and a gap starts a new one: text in columns
    // 60, 61, 62 and 65 gives [60,62] and [65,65].
    if (!runs.empty() && runs.back().second == col - 1) {
      runs.back().second = col;
    } else {
      runs.emplace_back(col, col);
    }
  }
  return runs;
}

// Any text in the bottom row counts as signature here. That exemption stays narrow because another
// test demands exactly one run of 3 to 12 cells.
bool InSignature(const CellImage& image, int col, int row) {
  // Testing the row first spares the scan of the bottom row for cells elsewhere.
  if (row != kArtBottomRow) return false;
  return std::ranges::any_of(TextRunsInBottomRow(image), [col](std::pair<int, int> run) {
    return col >= run.first && col <= run.second;
  });
}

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
  // Column 80 down to row 23 and the full rows 24 and 25 together cover the margin without
  // overlap.
  EXPECT_EQ(CellsFailing(80, 1, 80, kArtBottomRow, blank_white), "");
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

TEST(TitlePicturePanel, TextsSitCentredOnTheirRowsInTheirColours) {
  const CellImage& image = TitleScreen();
  struct Line {
    int row;
    std::string_view holds;
    // The colours a non-blank cell of the row may have; one of them is enough here, so the name's
    // mix of two is tested separately.
    std::set<std::uint8_t> attrs;
  };
  const std::vector<Line> lines = {
      {6, "MORVANE-FILEDESK", {0x07, 0x0F}},
      {7, "v1.0", {0x08}},
      {9, "2026", {0x07}},
      {11, "greetings", {0x05}},
      {13, "", {0x05}},
      {14, "", {0x05}},
      {15, "", {0x05}},
      {16, "", {0x05}},
      {17, "", {0x05}},
      {18, "", {0x05}},
      {19, "", {0x05}},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE("row " + std::to_string(line.row));
    const std::string text = PanelRowText(image, line.row);
    const auto first = text.find_first_not_of(' ');
    // A blank row has no first character, and the margins below would be computed from npos, so
    // the test stops here.
    ASSERT_NE(first, std::string::npos) << "empty";
    const auto last = text.find_last_not_of(' ');
    EXPECT_NE(text.find(line.holds), std::string::npos) << text;
    const int left_margin = static_cast<int>(first);
    const int right_margin = static_cast<int>(text.size() - 1 - last);
    // An odd number of spare cells cannot be split evenly: "greetings" leaves 7 of 16, so margins
    // of 3 and 4 pass.
    EXPECT_LE(std::abs(left_margin - right_margin), 1) << "not centred: '" << text << "'";
    for (int col = kTitlePanelLeft; col <= kTitlePanelRight; ++col) {
      if (image.Char(col, line.row) == 0x20) continue;
      EXPECT_EQ(line.attrs.count(image.Attr(col, line.row)), 1u)
          << "col " << col << " attr " << int{image.Attr(col, line.row)};
    }
  }
}

TEST(TitlePicturePanel, NameMixesWhiteAndLightGrey) {
  const CellImage& image = TitleScreen();
  EXPECT_EQ(PanelRowText(image, kTitlePanelTop), "MORVANE-FILEDESK");
  std::set<std::uint8_t> attrs;
  for (int col = kTitlePanelLeft; col <= kTitlePanelRight; ++col) {
    attrs.insert(image.Attr(col, kTitlePanelTop));
  }
  // Set equality demands that both colours occur and no third one does.
  EXPECT_EQ(attrs, (std::set<std::uint8_t>{0x07, 0x0F}));
}

TEST(TitlePicturePanel, CreditsNameAnAuthorAndSevenDistinctNamesAreGreeted) {
  const CellImage& image = TitleScreen();
  const std::string credits = PanelRowText(image, 9);
  int letters = 0;
  // Digits add nothing, so the year alone cannot reach the four letters. The cast keeps isalpha
  // from getting a negative value.
  for (char c : credits) letters += std::isalpha(static_cast<unsigned char>(c)) ? 1 : 0;
  EXPECT_GE(letters, 4) << "no author handle beside the year: '" << credits << "'";

  std::set<std::string> names;
  for (int row = 13; row <= 19; ++row) {
    std::string name = PanelRowText(image, row);
    // On a blank row both searches return npos: this erases everything, and the next line's npos +
    // 1 wraps to 0, leaving "".
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    names.insert(name);
  }
  // A repeated name shrinks the set below seven. One blank row would still count as a distinct
  // entry, so "" is ruled out separately.
  EXPECT_EQ(names.size(), 7u);
  EXPECT_EQ(names.count(""), 0u);
}

TEST(TitlePictureArt, UsesOnlyBlockGlyphsInGreensAndReds) {
  const CellImage& image = TitleScreen();
  const std::set<std::uint8_t> glyphs = {0x20, 0xB0, 0xB1, 0xB2, 0xDB, 0xDC,
                                         0xDD, 0xDE, 0xDF, 0xFE, 0xFA};
  const std::set<std::uint8_t> attrs = {0x02, 0x0A, 0x2A, 0x04, 0x4C};
  EXPECT_EQ(CellsFailing(1, 1, kArtRightCol, kArtBottomRow,
                         [&](int col, int row) {
                           // The scanned rectangle also covers the panel and the menu field, so
                           // cells outside the art pass unchecked.
                           if (!InArt(col, row) || InSignature(image, col, row)) return true;
                           const std::uint8_t c = image.Char(col, row);
                           const std::uint8_t a = image.Attr(col, row);
                           // A blank must carry plain green, although drawn glyphs may use the
                           // other colours.
                           if (c == 0x20) return a == 0x02;
                           return glyphs.count(c) == 1 && attrs.count(a) == 1;
                         }),
            "");
}

TEST(TitlePictureArt, ArtistSignsTheBottomRowInTheArtsColours) {
  const CellImage& image = TitleScreen();
  const auto runs = TextRunsInBottomRow(image);
  // Must hold before front() is called, which needs a non-empty vector.
  ASSERT_EQ(runs.size(), 1u) << "expected one signature in row 23";
  const auto [first, last] = runs.front();
  EXPECT_GE(last - first + 1, 3);
  EXPECT_LE(last - first + 1, 12);
  for (int col = first; col <= last; ++col) {
    EXPECT_TRUE(std::isalnum(image.Char(col, kArtBottomRow))) << "col " << col;
    const std::uint8_t a = image.Attr(col, kArtBottomRow);
    EXPECT_TRUE(a == 0x02 || a == 0x0A || a == 0x2A) << "col " << col << " attr " << int{a};
  }
}

TEST(TitlePictureArt, IsMostlyGreenShadingWithRedAccents) {
  const CellImage& image = TitleScreen();
  int art_cells = 0;
  int drawn = 0;
  std::map<std::uint8_t, int> by_attr;
  std::set<std::uint8_t> glyphs;
  for (int row = 1; row <= kArtBottomRow; ++row) {
    for (int col = 1; col <= kArtRightCol; ++col) {
      if (!InArt(col, row) || InSignature(image, col, row)) continue;
      ++art_cells;
      if (image.Char(col, row) == 0x20) continue;
      ++drawn;
      ++by_attr[image.Attr(col, row)];
      glyphs.insert(image.Char(col, row));
    }
  }
  // A picture, not a sprinkle: at least a third of the art area is drawn.
  EXPECT_GT(drawn * 3, art_cells);

  // Indexing the map with a colour that never occurred yields 0, so missing colours need no
  // special case.
  const int green = by_attr[0x02] + by_attr[0x0A] + by_attr[0x2A];
  const int red = by_attr[0x04] + by_attr[0x4C];
  // Of 301 drawn cells at least 151 must be green, and between 1 and 30 red.
  EXPECT_GT(green * 2, drawn) << "green is not the majority";
  EXPECT_GT(red, 0);
  EXPECT_LT(red * 10, drawn) << "red is meant as an accent";
  using Bytes = std::initializer_list<std::uint8_t>;
  for (std::uint8_t attr : Bytes{0x02, 0x0A, 0x2A, 0x04, 0x4C}) {
    EXPECT_GT(by_attr[attr], 0) << "attr " << int{attr} << " unused";
  }
  // Shorter than the list of permitted glyphs: the side half blocks, the small square and the dot
  // may appear but need not.
  for (std::uint8_t glyph : Bytes{0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF}) {
    EXPECT_EQ(glyphs.count(glyph), 1u) << "glyph " << int{glyph} << " unused";
  }
}

}  // namespace
}  // namespace filedesk

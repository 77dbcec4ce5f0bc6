// Reading the cell image the way a test states its expectations: a row as the
// text it shows (UTF-8 glyphs), and its attributes as runs of equal bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "base/cp437.h"
#include "console/cell_image.h"

namespace filedesk::testing {

// The glyphs of columns from..to of a row, as UTF-8.
inline std::string RowGlyphs(const CellImage& image, int row, int from = 1, int to = kScreenCols) {
  std::string text;
  for (int col = from; col <= to; ++col) text += EncodeUtf8(Cp437Glyph(image.Char(col, row)));
  return text;
}

// The character bytes of columns from..to of a row.
inline std::string RowBytes(const CellImage& image, int row, int from = 1, int to = kScreenCols) {
  return image.RowText(row).substr(from - 1, to - from + 1);
}

// Attributes of columns from..to of a row as runs "first-last:hex", e.g.
// "1-50:07 51-78:05 79-80:07".
inline std::string AttrRuns(const CellImage& image, int row, int from = 1, int to = kScreenCols) {
  std::string runs;
  int start = from;
  for (int col = from + 1; col <= to + 1; ++col) {
    if (col <= to && image.Attr(col, row) == image.Attr(start, row)) continue;
    char run[24];
    (void)std::snprintf(run, sizeof run, "%s%d-%d:%02X", runs.empty() ? "" : " ", start, col - 1,
                        image.Attr(start, row));
    runs += run;
    start = col;
  }
  return runs;
}

// A row padded with blanks to 80 columns, to compare whole rows.
inline std::string Padded(std::string text) {
  text.resize(kScreenCols, ' ');
  return text;
}

}  // namespace filedesk::testing

namespace filedesk {

// A whole screen in a failure message: each row's glyphs and its attributes.
inline void PrintTo(const CellImage& image, std::ostream* out) {
  for (int row = 1; row <= kScreenRows; ++row) {
    char number[8];
    (void)std::snprintf(number, sizeof number, "\n%2d |", row);
    *out << number << testing::RowGlyphs(image, row) << "| " << testing::AttrRuns(image, row);
  }
}

}  // namespace filedesk

// The SVG picture of a screen that scripts/pictures writes: one small screen
// with every kind of cell, compared whole; and the drawn glyphs as the pixels
// they cover, so that lines are seen to join.
#include "tests/support/screen_svg.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "tests/support/cell_graphics.h"

namespace filedesk::testing {
namespace {

Cell Shown(char32_t glyph, int fg, int bg, bool blink = false) {
  Cell cell = ShownCell(glyph, fg, bg);
  cell.blink = blink;
  return cell;
}

TEST(ScreenSvg, DrawsBackgroundRunsShapesAndGlyphsInTheirCells) {
  Cell erased;  // never written: the terminal's default colours
  Cell bold = Shown(U'b', 4, 0);
  bold.bold = true;
  Cell reverse = Shown(U'r', 1, 7);
  reverse.reverse = true;
  const ScreenCells cells = {
      {Shown(U'A', 15, 1), Shown(U'\u2592', 15, 1), Shown(U' ', 7, 1), erased, bold,
       Shown(U'\u2588', 10, 0), Shown(U'\u2588', 10, 0)},
      {Shown(U'<', 7, 0, true), Shown(U'&', 7, 0, true), Shown(U'\u00E9', 2, 0), reverse,
       Shown(U'\u00A0', 7, 4), Shown(U'\u2500', 10, 0), Shown(U'\u2580', 10, 0, true)},
  };
  EXPECT_EQ(ScreenSvg(cells, "A & B"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"63\" height=\"36\" "
            "viewBox=\"0 0 63 36\" font-family=\"'DejaVu Sans Mono', Menlo, Consolas, "
            "'Liberation Mono', monospace\" shape-rendering=\"crispEdges\" font-size=\"15\">\n"
            "<title>A &amp; B</title>\n"
            "<style>.blink{animation:blink 0.9s step-end infinite}"
            "@keyframes blink{50%{opacity:0}}</style>\n"
            "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n"
            "<rect x=\"0\" y=\"0\" width=\"27\" height=\"18\" fill=\"#0000AA\"/>\n"
            "<rect x=\"27\" y=\"18\" width=\"9\" height=\"18\" fill=\"#0000AA\"/>\n"
            "<rect x=\"36\" y=\"18\" width=\"9\" height=\"18\" fill=\"#AA0000\"/>\n"
            // The two full blocks are one rectangle; the rule runs across its cell.
            "<path fill=\"#55FF55\" d=\"M45 0h18v18h-18zM45 26h9v1h-9z\"/>\n"
            "<path class=\"blink\" fill=\"#55FF55\" d=\"M54 18h9v9h-9z\"/>\n"
            "<path fill=\"#FFFFFF\" fill-opacity=\"0.5\" d=\"M9 0h9v18h-9z\"/>\n"
            "<text x=\"0\" y=\"14\" fill=\"#FFFFFF\">A</text>\n"
            "<text x=\"36\" y=\"14\" fill=\"#FF5555\">b</text>\n"
            "<text class=\"blink\" x=\"0 9\" y=\"32\" fill=\"#AAAAAA\">&lt;&amp;</text>\n"
            "<text x=\"18\" y=\"32\" fill=\"#00AA00\">\u00E9</text>\n"
            "<text x=\"27\" y=\"32\" fill=\"#AAAAAA\">r</text>\n"
            "</svg>\n");
}

// Every block, shade and line glyph of code page 437 (0xB0 to 0xDF) is drawn,
// none left to the viewer's font.
TEST(CellGraphics, DrawsEveryBlockShadeAndLineGlyph) {
  for (int byte = 0xB0; byte <= 0xDF; ++byte)
    EXPECT_TRUE(CellGraphicOf(Cp437Glyph(static_cast<std::uint8_t>(byte))))
        << "byte 0x" << std::hex << byte;
  EXPECT_FALSE(CellGraphicOf(U'A'));
  EXPECT_FALSE(CellGraphicOf(U'\u00B7'));
}

// The pixels a glyph covers, row by row, '#' for covered.
std::vector<std::string> Pixels(char32_t glyph) {
  std::vector<std::string> rows(kCellHeight, std::string(kCellWidth, '.'));
  const CellGraphic graphic = CellGraphicOf(glyph).value();
  for (const PixelRect& r : graphic.Rects)
    for (int y = r.Y; y < r.Y + r.Height; ++y)
      for (int x = r.X; x < r.X + r.Width; ++x) rows.at(y).at(x) = '#';
  return rows;
}

// Rows of a picture: `top` repeated up to the row of the upper line (6),
// then the rows 6 to 10 as given, then `bottom` to the foot of the cell.
std::vector<std::string> Cell9x18(const std::string& top, const std::vector<std::string>& middle,
                                  const std::string& bottom) {
  std::vector<std::string> rows(6, top);
  rows.insert(rows.end(), middle.begin(), middle.end());
  rows.resize(kCellHeight, bottom);
  return rows;
}

struct GlyphPixels {
  const char* Name;
  char32_t Glyph;
  std::vector<std::string> Rows;
};
void PrintTo(const GlyphPixels& glyph, std::ostream* out) { *out << glyph.Name; }

// The lines meet in the centre pixel (column 4, row 8); a double line is two,
// in columns 2 and 6 or rows 6 and 10. Each joins its neighbour cells' lines
// at the cell's edges and turns its corners without a gap or a stub.
class CellGraphicsLines : public ::testing::TestWithParam<GlyphPixels> {};

TEST_P(CellGraphicsLines, JoinAtTheEdgesAndTurnCleanly) {
  const GlyphPixels& glyph = GetParam();
  EXPECT_EQ(Pixels(glyph.Glyph), glyph.Rows);
}

INSTANTIATE_TEST_SUITE_P(
    Glyphs, CellGraphicsLines,
    ::testing::Values(
        GlyphPixels{
            "DoubleUpAndHorizontal", U'\u2569',
            Cell9x18("..#...#..", {"###...###", ".........", ".........", ".........", "#########"},
                     ".........")},
        GlyphPixels{
            "DoubleDownAndRight", U'\u2554',
            Cell9x18(".........", {"..#######", "..#......", "..#......", "..#......", "..#...###"},
                     "..#...#..")},
        GlyphPixels{
            "UpSingleAndRightDouble", U'\u2558',
            Cell9x18("....#....", {"....#####", "....#....", "....#....", "....#....", "....#####"},
                     ".........")},
        GlyphPixels{
            "VerticalDoubleAndHorizontalSingle", U'\u256B',
            Cell9x18("..#...#..", {"..#...#..", "..#...#..", "#########", "..#...#..", "..#...#.."},
                     "..#...#..")},
        GlyphPixels{
            "DownSingleAndHorizontalDouble", U'\u2564',
            Cell9x18(".........", {"#########", ".........", ".........", ".........", "#########"},
                     "....#....")},
        GlyphPixels{
            "LightDownAndHorizontal", U'\u252C',
            Cell9x18(".........", {".........", ".........", "#########", "....#....", "....#...."},
                     "....#....")},
        GlyphPixels{
            "RightHalfBlock", U'\u2590',
            Cell9x18("....#####", {"....#####", "....#####", "....#####", "....#####", "....#####"},
                     "....#####")}),
    [](const ::testing::TestParamInfo<GlyphPixels>& case_info) { return case_info.param.Name; });

}  // namespace
}  // namespace filedesk::testing

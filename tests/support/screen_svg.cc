/*
 * Turns a grid of cells into one SVG string, built in layers that paint over each other. ScreenSvg
 * writes the header with its black ground, then the backgrounds row by row, then the shape glyphs
 * of the whole screen, and last the remaining glyphs as text. ShownOf settles the colours for all
 * these layers, so defaults, bold and reverse are resolved in one place. CellGraphicOf splits the
 * glyphs between the shape and text layers. Indices here start at 0, while the session that
 * CellsOf reads counts from 1.
 */
#include "tests/support/screen_svg.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <utility>

#include "base/cp437.h"
#include "tests/support/cell_graphics.h"

namespace filedesk::testing {

namespace {

constexpr int kBaseline = 14;  // from the top of a cell
constexpr int kFontSize = 15;  // a monospace glyph 9 wide and 18 high

// The 16 colours of the PC's text mode, in their order (0 black, 1 blue, ...).
// clang-format off
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA", "#AA5500", "#AAAAAA",
    "#555555", "#5555FF", "#55FF55", "#55FFFF", "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};
// clang-format on
constexpr int kLightGrey = 7;
constexpr int kBlack = 0;

// A cell's look once defaults, bold and reverse are worked out. Both colours index kPalette
// directly, so neither may be negative.
struct Shown {
  int Fg;
  int Bg;
  bool Blink;
  bool operator==(const Shown&) const = default;
};

// Any negative colour, kOtherColour as well as the default, falls back to light grey on black. A
// bold default foreground becomes 7 + 8 = 15.
Shown ShownOf(const Cell& cell) {
  int fg = cell.fg < 0 ? kLightGrey : cell.fg;
  int bg = cell.bg < 0 ? kBlack : cell.bg;
  // Where a terminal has only 8 colours, bold stands for the bright ones.
  if (cell.bold && fg < 8) fg += 8;
  // Swapping comes after brightening, so in a bold reversed cell the bright colour ends up as the
  // background: 7 on 0 becomes 15 on 0, then 0 on 15.
  if (cell.reverse) std::swap(fg, bg);
  return {fg, bg, cell.blink};
}

// Glyph 0 is the right half of a double-width glyph, which the text of its left half already
// covers.
bool IsBlank(const Cell& cell) {
  return cell.glyph == U' ' || cell.glyph == 0 || cell.glyph == U'\u00A0';
}

// Written as text: neither blank nor one of the glyphs drawn as shapes.
bool IsText(const Cell& cell) { return !IsBlank(cell) && !CellGraphicOf(cell.glyph); }

std::string Escaped(char32_t glyph) {
  switch (glyph) {
    case U'&': return "&amp;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    default: return EncodeUtf8(glyph);
  }
}

// Only & and < need escaping in element text. Both are single ASCII bytes, so going byte by byte
// leaves UTF-8 sequences in the title intact.
std::string Header(int width, int height, std::string_view title) {
  std::string title_text;
  for (char c : title) title_text += c == '&' ? "&amp;" : c == '<' ? "&lt;" : std::string(1, c);
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
         "\" viewBox=\"0 0 " + w + " " + h +
         "\" font-family=\"'DejaVu Sans Mono', Menlo, Consolas, 'Liberation Mono', monospace\" "
         "shape-rendering=\"crispEdges\" font-size=\"" +
         std::to_string(kFontSize) + "\">\n<title>" + title_text +
         "</title>\n"
         "<style>.blink{animation:blink 0.9s step-end infinite}"
         "@keyframes blink{50%{opacity:0}}</style>\n"
         "<rect width=\"100%\" height=\"100%\" fill=\"" +
         kPalette[kBlack] + "\"/>\n";
}

// The rectangles of one row's backgrounds other than black.
std::string Backgrounds(const std::vector<Cell>& row, int y) {
  std::string out;
  for (std::size_t from = 0; from < row.size();) {
    const int bg = ShownOf(row[from]).Bg;
    std::size_t to = from + 1;
    while (to < row.size() && ShownOf(row[to]).Bg == bg) ++to;
    // The header's full-size rectangle already shows black, so black runs add nothing.
    if (bg != kBlack)
      out += "<rect x=\"" + std::to_string(static_cast<int>(from) * kCellWidth) + "\" y=\"" +
             std::to_string(y) + "\" width=\"" +
             std::to_string(static_cast<int>(to - from) * kCellWidth) + "\" height=\"" +
             std::to_string(kCellHeight) + "\" fill=\"" + kPalette[bg] + "\"/>\n";
    from = to;
  }
  return out;
}

// Draws columns from up to but not including to. Colour and blink come from the first cell, so the
// run must be non-empty and uniform in both. Each glyph gets its own x, which keeps columns
// aligned whatever the font's advance: columns 2 to 4 give "18 27 36". SVG places text by its
// baseline, hence kBaseline below the row's top.
std::string TextRun(const std::vector<Cell>& row, std::size_t from, std::size_t to, int y) {
  const Shown shown = ShownOf(row[from]);
  std::string xs;
  std::string glyphs;
  for (std::size_t col = from; col < to; ++col) {
    if (!xs.empty()) xs += ' ';
    xs += std::to_string(static_cast<int>(col) * kCellWidth);
    glyphs += Escaped(row[col].glyph);
  }
  return std::string("<text") + (shown.Blink ? " class=\"blink\"" : "") + " x=\"" + xs + "\" y=\"" +
         std::to_string(y + kBaseline) + "\" fill=\"" + kPalette[shown.Fg] + "\">" + glyphs +
         "</text>\n";
}

// The texts of one row: each run of glyphs with one colour and blink.
std::string Texts(const std::vector<Cell>& row, int y) {
  std::string out;
  for (std::size_t from = 0; from < row.size();) {
    if (!IsText(row[from])) {
      ++from;
      continue;
    }
    // Backgrounds may differ within a run, because they are painted separately; only foreground
    // and blink end it.
    const Shown shown = ShownOf(row[from]);
    std::size_t to = from + 1;
    while (to < row.size() && IsText(row[to]) && ShownOf(row[to]).Fg == shown.Fg &&
           ShownOf(row[to]).Blink == shown.Blink)
      ++to;
    out += TextRun(row, from, to, y);
    from = to;
  }
  return out;
}

// The drawn glyphs of the whole screen gathered by paint, one path for each:
// colour, opacity and blink.
using Paint = std::tuple<int, int, bool>;
using PaintedRects = std::map<Paint, std::vector<PixelRect>>;

// Two rectangles on the same rows that touch or overlap side by side, or in
// the same columns one above the other, make one: a run of blocks, a rule or
// a frame's side becomes one rectangle.
bool Join(PixelRect& into, const PixelRect& rect) {
  // Works along one axis and changes the span only on success. Touching counts: 0 size 9 with 9
  // size 9 gives 0 size 18, but a gap of one pixel keeps them apart.
  const auto join = [](int& from, int& size, int other_from, int other_size) {
    if (other_from > from + size || from > other_from + other_size) return false;
    const int to = std::max(from + size, other_from + other_size);
    from = std::min(from, other_from);
    size = to - from;
    return true;
  };
  if (into.Y == rect.Y && into.Height == rect.Height)
    return join(into.X, into.Width, rect.X, rect.Width);
  if (into.X == rect.X && into.Width == rect.Width)
    return join(into.Y, into.Height, rect.Y, rect.Height);
  return false;
}

// Searches from the newest rectangle, usually the neighbour just added. A rectangle that grows is
// not tried against the others again, so two stacked rows of two full-cell blocks stay two
// rectangles.
void AddJoined(std::vector<PixelRect>& rects, const PixelRect& rect) {
  for (std::size_t i = rects.size(); i-- > 0;)
    if (Join(rects[i], rect)) return;
  rects.push_back(rect);
}

PaintedRects Graphics(const ScreenCells& cells) {
  PaintedRects painted;
  for (std::size_t row = 0; row < cells.size(); ++row) {
    for (std::size_t col = 0; col < cells[row].size(); ++col) {
      const auto graphic = CellGraphicOf(cells[row][col].glyph);
      if (!graphic) continue;
      const Shown shown = ShownOf(cells[row][col]);
      // The map's key order, not screen position, fixes the order of the paths, so equal screens
      // give equal text.
      auto& rects = painted[{shown.Fg, graphic->Opacity, shown.Blink}];
      const int x = static_cast<int>(col) * kCellWidth;
      const int y = static_cast<int>(row) * kCellHeight;
      for (const PixelRect& r : graphic->Rects)
        AddJoined(rects, {x + r.X, y + r.Y, r.Width, r.Height});
    }
  }
  return painted;
}

// Holds for 10 to 99: 50 becomes "0.5" and 25 becomes "0.25". The caller leaves out 100, which
// would come out as "0.1".
std::string OpacityText(int percent) {
  std::string digits = std::to_string(percent);
  while (digits.back() == '0') digits.pop_back();
  return "0." + digits;
}

std::string GraphicPaths(const ScreenCells& cells) {
  std::string out;
  for (const auto& [paint, rects] : Graphics(cells)) {
    const auto& [fg, opacity, blink] = paint;
    out += std::string("<path") + (blink ? " class=\"blink\"" : "") + " fill=\"" + kPalette[fg] +
           "\"" + (opacity < 100 ? " fill-opacity=\"" + OpacityText(opacity) + "\"" : "") + " d=\"";
    // Every rectangle is traced in the same direction, so overlaps stay filled, and being one path
    // they don't add up their opacity. A cell-sized one at column 1 reads "M9 0h9v18h-9z".
    for (const PixelRect& r : rects)
      out += "M" + std::to_string(r.X) + " " + std::to_string(r.Y) + "h" + std::to_string(r.Width) +
             "v" + std::to_string(r.Height) + "h-" + std::to_string(r.Width) + "z";
    out += "\"/>\n";
  }
  return out;
}

}  // namespace

ScreenCells CellsOf(const PtySession& session) {
  ScreenCells cells(static_cast<std::size_t>(session.Rows()));
  for (int row = 1; row <= session.Rows(); ++row)
    for (int col = 1; col <= session.Cols(); ++col)
      cells[static_cast<std::size_t>(row - 1)].push_back(session.At(col, row));
  return cells;
}

std::string ScreenSvg(const ScreenCells& cells, std::string_view title) {
  // The first row sets the picture's width, so rows should be equally long; an empty grid gives a
  // 0 by 0 picture.
  const int columns = cells.empty() ? 0 : static_cast<int>(cells[0].size());
  std::string svg =
      Header(columns * kCellWidth, static_cast<int>(cells.size()) * kCellHeight, title);
  for (std::size_t row = 0; row < cells.size(); ++row)
    svg += Backgrounds(cells[row], static_cast<int>(row) * kCellHeight);
  svg += GraphicPaths(cells);
  for (std::size_t row = 0; row < cells.size(); ++row)
    svg += Texts(cells[row], static_cast<int>(row) * kCellHeight);
  return svg + "</svg>\n";
}

}  // namespace filedesk::testing

// The glyphs of code page 437 that a picture draws rather than writes: the
// blocks, the shades and the line-drawing set, as pixel rectangles within a
// cell. Drawn so, the title art's blocks close up and the frame's lines join
// from cell to cell, whatever font the viewer of a picture has.
#pragma once

#include <optional>
#include <vector>

namespace filedesk::testing {

// A cell is kCellWidth by kCellHeight pixels, the size of a character of the
// PC's 9-by-16 text font, made a little taller for the fonts of today.
inline constexpr int kCellWidth = 9;
inline constexpr int kCellHeight = 18;

// A rectangle of pixels, from the top-left corner of its cell.
struct PixelRect {
  int X;
  int Y;
  int Width;
  int Height;
  bool operator==(const PixelRect&) const = default;
};

// What a drawn glyph covers: its rectangles, painted in the cell's foreground
// at Opacity percent (the shades are a thinner paint; the rest is solid).
struct CellGraphic {
  int Opacity;
  std::vector<PixelRect> Rects;
};

// The graphic of glyph (a Unicode code point as the terminal shows it);
// nullopt for the glyphs that are written as text.
std::optional<CellGraphic> CellGraphicOf(char32_t glyph);

}  // namespace filedesk::testing

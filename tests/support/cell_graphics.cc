#include "tests/support/cell_graphics.h"

#include <algorithm>
#include <array>

namespace filedesk::testing {

namespace {

// The lines meet in the centre pixel; a double line is two lines kGap pixels
// either side of it.
constexpr int kCentreX = 4;
constexpr int kCentreY = 8;
constexpr int kGap = 2;

enum Dir { kUp, kDown, kLeft, kRight };
constexpr Dir Opposite(Dir d) {
  return d == kUp ? kDown : d == kDown ? kUp : d == kLeft ? kRight : kLeft;
}

// The arms of a line-drawing glyph by direction: 0 none, 1 single, 2 double.
using Arms = std::array<int, 4>;  // up, down, left, right

struct LineGlyph {
  char32_t Glyph;
  Arms Arm;
};

// clang-format off
constexpr std::array<LineGlyph, 40> kLineGlyphs = {{
    {U'\u2502', {1, 1, 0, 0}}, {U'\u2524', {1, 1, 1, 0}}, {U'\u2561', {1, 1, 2, 0}},
    {U'\u2562', {2, 2, 1, 0}}, {U'\u2556', {0, 2, 1, 0}}, {U'\u2555', {0, 1, 2, 0}},
    {U'\u2563', {2, 2, 2, 0}}, {U'\u2551', {2, 2, 0, 0}}, {U'\u2557', {0, 2, 2, 0}},
    {U'\u255D', {2, 0, 2, 0}}, {U'\u255C', {2, 0, 1, 0}}, {U'\u255B', {1, 0, 2, 0}},
    {U'\u2510', {0, 1, 1, 0}}, {U'\u2514', {1, 0, 0, 1}}, {U'\u2534', {1, 0, 1, 1}},
    {U'\u252C', {0, 1, 1, 1}}, {U'\u251C', {1, 1, 0, 1}}, {U'\u2500', {0, 0, 1, 1}},
    {U'\u253C', {1, 1, 1, 1}}, {U'\u255E', {1, 1, 0, 2}}, {U'\u255F', {2, 2, 0, 1}},
    {U'\u255A', {2, 0, 0, 2}}, {U'\u2554', {0, 2, 0, 2}}, {U'\u2569', {2, 0, 2, 2}},
    {U'\u2566', {0, 2, 2, 2}}, {U'\u2560', {2, 2, 0, 2}}, {U'\u2550', {0, 0, 2, 2}},
    {U'\u256C', {2, 2, 2, 2}}, {U'\u2567', {1, 0, 2, 2}}, {U'\u2568', {2, 0, 1, 1}},
    {U'\u2564', {0, 1, 2, 2}}, {U'\u2565', {0, 2, 1, 1}}, {U'\u2559', {2, 0, 0, 1}},
    {U'\u2558', {1, 0, 0, 2}}, {U'\u2552', {0, 1, 0, 2}}, {U'\u2553', {0, 2, 0, 1}},
    {U'\u256B', {2, 2, 1, 1}}, {U'\u256A', {1, 1, 2, 2}}, {U'\u2518', {1, 0, 1, 0}},
    {U'\u250C', {0, 1, 0, 1}},
}};
// clang-format on

// How far a line's perpendicular neighbour reaches from the centre: the outer
// line of a double arm lies kGap away, a single line in the centre.
int Reach(int arm) { return arm == 2 ? kGap : 0; }

// The line of the arm in direction dir at offset (from the centre, across the
// arm) that runs from the cell's edge to `start` pixels from the centre
// (negative: past it).
PixelRect LineRect(Dir dir, int offset, int start) {
  switch (dir) {
    case kRight: return {kCentreX + start, kCentreY + offset, kCellWidth - kCentreX - start, 1};
    case kLeft: return {0, kCentreY + offset, kCentreX - start + 1, 1};
    case kDown: return {kCentreX + offset, kCentreY + start, 1, kCellHeight - kCentreY - start};
    case kUp: break;
  }
  return {kCentreX + offset, 0, 1, kCentreY - start + 1};
}

// One line of a double arm stops where it meets the arm on its side; with no
// arm there it runs on through the centre when the arm goes on straight, and
// otherwise turns the corner at the outer line of the arm across.
int DoubleLineStart(const Arms& arms, Dir dir, Dir side) {
  if (arms[side] != 0) return Reach(arms[side]);
  if (arms[Opposite(dir)] != 0) return 0;
  return -Reach(arms[Opposite(side)]);
}

// A single arm runs into the centre when it goes on straight, stops at the
// near line of a crossing that runs on both sides, and reaches the far line
// of one that turns the corner.
int SingleLineStart(const Arms& arms, Dir dir) {
  if (arms[Opposite(dir)] != 0) return 0;
  const Dir across = dir == kUp || dir == kDown ? kLeft : kUp;
  const int one = arms[across];
  const int other = arms[Opposite(across)];
  if (one != 0 && other != 0) return std::max(Reach(one), Reach(other));
  return -Reach(one != 0 ? one : other);
}

void AddArm(const Arms& arms, Dir dir, std::vector<PixelRect>& rects) {
  if (arms[dir] == 1) {
    rects.push_back(LineRect(dir, 0, SingleLineStart(arms, dir)));
    return;
  }
  const bool upright = dir == kUp || dir == kDown;
  const Dir near_side = upright ? kLeft : kUp;
  rects.push_back(LineRect(dir, -kGap, DoubleLineStart(arms, dir, near_side)));
  rects.push_back(LineRect(dir, kGap, DoubleLineStart(arms, dir, Opposite(near_side))));
}

std::optional<CellGraphic> LineGraphic(char32_t glyph) {
  const LineGlyph* line = std::find_if(kLineGlyphs.begin(), kLineGlyphs.end(),
                                  [glyph](const LineGlyph& l) { return l.Glyph == glyph; });
  if (line == kLineGlyphs.end()) return std::nullopt;
  CellGraphic graphic{100, {}};
  for (Dir dir : {kUp, kDown, kLeft, kRight})
    if (line->Arm[dir] != 0) AddArm(line->Arm, dir, graphic.Rects);
  return graphic;
}

}  // namespace

std::optional<CellGraphic> CellGraphicOf(char32_t glyph) {
  constexpr PixelRect kWhole{0, 0, kCellWidth, kCellHeight};
  constexpr int kHalf = kCellHeight / 2;
  // The half blocks split the cell as the PC's 9-dot font does: the left half
  // is 4 dots, the right one 5.
  switch (glyph) {
    case U'\u2588': return CellGraphic{100, {kWhole}};
    case U'\u2580': return CellGraphic{100, {{0, 0, kCellWidth, kHalf}}};
    case U'\u2584': return CellGraphic{100, {{0, kHalf, kCellWidth, kCellHeight - kHalf}}};
    case U'\u258C': return CellGraphic{100, {{0, 0, 4, kCellHeight}}};
    case U'\u2590': return CellGraphic{100, {{4, 0, kCellWidth - 4, kCellHeight}}};
    case U'\u2591': return CellGraphic{25, {kWhole}};
    case U'\u2592': return CellGraphic{50, {kWhole}};
    case U'\u2593': return CellGraphic{75, {kWhole}};
    default: return LineGraphic(glyph);
  }
}

}  // namespace filedesk::testing

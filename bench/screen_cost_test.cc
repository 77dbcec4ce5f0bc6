// The minimum-bytes model that scripts/bench sets the program's output against:
// each case is one rule of the model (screen_cost.h), on a 25x80 screen with
// the cursor hidden, so that only the cells count.
#include "bench/screen_cost.h"

#include <gtest/gtest.h>

namespace filedesk::bench {
namespace {

using testing::Cell;

// At() indexes without a bounds check, so cells must hold exactly rows times cols. Hiding the
// cursor keeps the final move out of the count.
ScreenShot BlankScreen() {
  ScreenShot shot;
  shot.rows = 25;
  shot.cols = 80;
  shot.cells.assign(std::size_t{25} * 80, Cell{});
  shot.cursor_visible = false;
  return shot;
}

Cell Glyph(char32_t glyph, int fg = testing::kDefaultColour, int bg = testing::kDefaultColour) {
  return testing::ShownCell(glyph, fg, bg);
}

struct ModelCase {
  const char* rule;
  // Gets both screens blank and equal; a capture-free lambda converts to this pointer, so the
  // table can be constexpr.
  void (*change)(ScreenShot& before, ScreenShot& after);
  std::size_t bytes;
};

constexpr ModelCase kCases[] = {
    {"nothing changed costs nothing", [](ScreenShot&, ScreenShot&) {}, 0},
    {"one cell: a CUP and its glyph",
     [](ScreenShot&, ScreenShot& after) { after.At(10, 5) = Glyph(U'A'); }, 7 + 1},
    {"a pen the terminal does not hold: one SGR with what changed",
     [](ScreenShot& before, ScreenShot& after) {
       // Background 0 is already held, so only the foreground goes out: 3 bytes of SGR frame plus
       // 2 digits make 5, against 10 for a reset with both colours.
       before.pen.fg = 7;
       before.pen.bg = 0;
       after.At(10, 5) = Glyph(U'A', 15, 0);
     },
     7 + 5 + 1},
    {"a glyph costs its UTF-8 bytes",
     [](ScreenShot&, ScreenShot& after) { after.At(10, 5) = Glyph(U'\u2550'); }, 7 + 3},
    {"an unchanged cell between two changed ones is written again, not skipped",
     [](ScreenShot& before, ScreenShot& after) {
       // Set on both screens, so it is unchanged: rewriting it takes 1 byte where CUF takes 3,
       // giving A, c and B after the CUP.
       before.At(11, 5) = after.At(11, 5) = Glyph(U'c');
       after.At(10, 5) = Glyph(U'A');
       after.At(12, 5) = Glyph(U'B');
     },
     7 + 3},
    {"a blank rest of a row: EL in its background",
     [](ScreenShot& before, ScreenShot& after) {
       // All 41 cells change, well past the four EL needs: CUP 7, SGR 5, EL 3.
       for (int col = 40; col <= 80; ++col) {
         before.At(col, 3) = Glyph(U'x');
         after.At(col, 3).bg = 1;
       }
     },
     7 + 5 + 3},
    {"a blank's foreground does not count",
     [](ScreenShot& before, ScreenShot& after) {
       before.At(10, 5) = Glyph(U' ', 7, 0);
       after.At(10, 5) = Glyph(U' ', 15, 0);
     },
     0},
    {"a whole screen cleared: ED",
     [](ScreenShot& before, ScreenShot&) {
       // Clearing first wins with 4 bytes; in place, each of the 25 rows would need its own 3-byte
       // EL.
       for (Cell& cell : before.cells) cell = Glyph(U'x');
     },
     4},
    {"the cursor shown at the end: moved there and shown",
     [](ScreenShot&, ScreenShot& after) {
       after.cursor_visible = true;
       // Column first, then row: two digits each make the CUP 4 + 2 + 2 = 8.
       after.cursor = {79, 25};
     },
     8 + 6},
};

TEST(ScreenCost, EachRuleOfTheModel) {
  for (const ModelCase& c : kCases) {
    // Fresh screens for each case, since the change functions write to both.
    ScreenShot before = BlankScreen();
    ScreenShot after = BlankScreen();
    c.change(before, after);
    EXPECT_EQ(MinimumUpdateBytes(before, after), c.bytes) << c.rule;
  }
}

}  // namespace
}  // namespace filedesk::bench

// What a screen update has to cost at least: the bytes a terminal needs to go
// from one screen image to the next, by a simple model of a careful writer.
// scripts/bench prints it beside what the program really wrote.
//
// The model, per update:
//  - Cells count as changed when they look different: glyph, background,
//    reverse and underline always; foreground, bold and blink only when the
//    glyph is not a blank or is reversed (an erased cell reads as a blank).
//  - Rows are walked top to bottom, changed cells left to right. To reach the
//    next changed cell the writer takes the cheapest of: writing the unchanged
//    cells between (same row, to the right), CR LF, CUF, CUB, CUD, CUU or CUP.
//    A glyph written in column 80 leaves the cursor unknown (pending wrap), so
//    the next move is a CUP.
//  - Before each glyph the pen is set when it differs from the pen the
//    terminal holds: one SGR with the parameters that changed, or "0" and the
//    new pen's own parameters when an attribute must go off. A blank needs only
//    its background, reverse and underline. Glyphs cost their UTF-8 bytes.
//  - Where the rest of a row is one kind of blank and more than three of its
//    cells changed, an erase to the end of the line (EL) does it.
//  - The whole update may instead start with a clear of the screen (ED 2) in
//    the most common blank background, and then go as above from that blank
//    screen; the cheaper of the two counts.
//  - At the end the cursor goes where the new image has it, if it is shown,
//    and is shown or hidden when that changed (6 bytes).
//  - The pen and cursor at the start are the terminal's own before the update.
#pragma once

#include <cstddef>
#include <vector>

#include "tests/support/pty_session.h"

namespace filedesk::bench {

struct ScreenShot {
  int rows = 0;
  int cols = 0;
  std::vector<testing::Cell> cells;  // row by row, each cols wide
  testing::CursorPos cursor;
  bool cursor_visible = true;
  testing::Pen pen;

  const testing::Cell& At(int col, int row) const {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols) +
                 static_cast<std::size_t>(col - 1)];
  }
  testing::Cell& At(int col, int row) {
    return cells[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(cols) +
                 static_cast<std::size_t>(col - 1)];
  }
};

// The screen the session's terminal shows now, with its cursor and pen.
ScreenShot TakeScreenShot(const testing::PtySession& session);

// True when the two cells look alike (see the model above).
bool LookAlike(const testing::Cell& a, const testing::Cell& b);

// The fewest bytes that take the terminal from `before` to `after` (the model above).
std::size_t MinimumUpdateBytes(const ScreenShot& before, const ScreenShot& after);

}  // namespace filedesk::bench

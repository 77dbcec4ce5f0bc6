#include "browser/cursor_moves.h"

namespace filedesk {

namespace {
constexpr int kLastRow = kGridRows - 1;
constexpr int kLastCol = kGridCols - 1;
constexpr int kPage = kGridCells;
// How far past the cursor's row the page keys look: two grids and two entries.
constexpr int kPageReach = 2 * kGridCells + 2;
}  // namespace

void MoveDown(Browser& b) {
  if (b.CursorEntry() + 1 >= b.Table.EntryEnd()) return;
  if (b.Row < kLastRow) {
    ++b.Row;
  } else if (b.Col < kLastCol) {
    b.Row = 0;
    ++b.Col;
  } else {  // the bottom-right cell: the grid scrolls by one entry
    ++b.Top;
    b.Redraw = true;
  }
}

void MoveUp(Browser& b) {
  if (b.Row > 0) {
    --b.Row;
  } else if (b.Col > 0) {
    b.Row = kLastRow;
    --b.Col;
  } else {  // the top-left cell: redrawn even when there is nothing to scroll back
    b.Redraw = true;
    if (b.Top > 0) --b.Top;
  }
}

void MoveLeft(Browser& b) {
  if (b.Col > 0) --b.Col;
}

void MoveRight(Browser& b) {
  if (b.Col < kLastCol && b.CursorEntry() + kGridRows < b.Table.EntryEnd()) ++b.Col;
}

void MoveHome(Browser& b) {
  b.Row = 0;
  b.Col = 0;
}

void MoveEnd(Browser& b) {
  if (b.Table.EntryEnd() <= kGridCells) return;
  b.Row = kLastRow;
  b.Col = kLastCol;
}

void PageDown(Browser& b) {
  if (b.Row + b.Top + kPageReach < b.Table.EntryEnd()) b.Top += kPage;
  b.Redraw = true;
}

void PageUp(Browser& b) {
  if (b.Row + b.Top - kPageReach > 0) b.Top -= kPage;
  b.Redraw = true;
}

}  // namespace filedesk

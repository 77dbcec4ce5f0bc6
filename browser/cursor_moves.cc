#include "browser/cursor_moves.h"

namespace filedesk {

namespace {
constexpr int kLastRow = kGridRows - 1;
constexpr int kLastCol = kGridCols - 1;
constexpr int kPage = kGridCells;
// How far past the cursor's row the page keys look: two grids and two entries.
constexpr int kPageReach = 2 * kGridCells + 2;
}  // namespace

KeyOutcome MoveDown(Browser& b) {
  if (b.CursorEntry() + 1 >= b.Table.EntryEnd()) return KeyOutcome::Nothing;
  if (b.Row < kLastRow) {
    ++b.Row;
  } else if (b.Col < kLastCol) {
    b.Row = 0;
    ++b.Col;
  } else {  // the bottom-right cell: the grid scrolls by one entry
    ++b.Top;
    return KeyOutcome::Redraw;
  }
  return KeyOutcome::Nothing;
}

KeyOutcome MoveUp(Browser& b) {
  if (b.Row > 0) {
    --b.Row;
  } else if (b.Col > 0) {
    b.Row = kLastRow;
    --b.Col;
  } else {  // the top-left cell: redrawn even when there is nothing to scroll back
    if (b.Top > 0) --b.Top;
    return KeyOutcome::Redraw;
  }
  return KeyOutcome::Nothing;
}

KeyOutcome MoveLeft(Browser& b) {
  if (b.Col > 0) --b.Col;
  return KeyOutcome::Nothing;
}

KeyOutcome MoveRight(Browser& b) {
  if (b.Col < kLastCol && b.CursorEntry() + kGridRows < b.Table.EntryEnd()) ++b.Col;
  return KeyOutcome::Nothing;
}

KeyOutcome MoveHome(Browser& b) {
  b.Row = 0;
  b.Col = 0;
  return KeyOutcome::Nothing;
}

KeyOutcome MoveEnd(Browser& b) {
  if (b.Table.EntryEnd() <= kGridCells) return KeyOutcome::Nothing;
  b.Row = kLastRow;
  b.Col = kLastCol;
  return KeyOutcome::Nothing;
}

KeyOutcome PageDown(Browser& b) {
  if (b.Row + b.Top + kPageReach < b.Table.EntryEnd()) b.Top += kPage;
  return KeyOutcome::Redraw;
}

KeyOutcome PageUp(Browser& b) {
  if (b.Row + b.Top - kPageReach > 0) b.Top -= kPage;
  return KeyOutcome::Redraw;
}

}  // namespace filedesk

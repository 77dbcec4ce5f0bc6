#include "browser/cursor_moves.h"

namespace filedesk {

namespace {
constexpr int kLastRow = kGridRows - 1;
constexpr int kLastCol = kGridCols - 1;
constexpr int kPage = kGridCells;
// How far past the cursor's row the page keys look: two grids and two entries.
constexpr int kPageReach = 2 * kGridCells + 2;
}  // namespace

void MoveDown(Program& p) {
  BrowserState& b = p.browser;
  if (b.CursorEntry() + 1 >= b.Table.EntryEnd) return;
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

void MoveUp(Program& p) {
  BrowserState& b = p.browser;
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

void MoveLeft(Program& p) {
  if (p.browser.Col > 0) --p.browser.Col;
}

void MoveRight(Program& p) {
  BrowserState& b = p.browser;
  if (b.Col < kLastCol && b.CursorEntry() + kGridRows < b.Table.EntryEnd) ++b.Col;
}

void MoveHome(Program& p) {
  p.browser.Row = 0;
  p.browser.Col = 0;
}

void MoveEnd(Program& p) {
  BrowserState& b = p.browser;
  if (b.Table.EntryEnd <= kGridCells) return;
  b.Row = kLastRow;
  b.Col = kLastCol;
}

void PageDown(Program& p) {
  BrowserState& b = p.browser;
  if (b.Row + b.Top + kPageReach < b.Table.EntryEnd) b.Top += kPage;
  b.Redraw = true;
}

void PageUp(Program& p) {
  BrowserState& b = p.browser;
  if (b.Row + b.Top - kPageReach > 0) b.Top -= kPage;
  b.Redraw = true;
}

}  // namespace filedesk

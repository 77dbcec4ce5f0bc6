#include "browser/grid.h"

#include "browser/dir_table.h"
#include "browser/screen_colours.h"
#include "console/colours.h"

namespace filedesk {

namespace {

constexpr char kCutGlyph = '\xAF';  // »

constexpr int kFileColour = kLightGrey;
constexpr int kMarkedColour = Blinking(kGreen);
constexpr int kMarkedUnderCursorColour = Blinking(kLightGreen);
constexpr int kDirectoryColour = kWhite;
constexpr int kCursorBackground = kBlue;  // the cursor bar

// The mark colour first, then white for a directory, which clears the blink.
void SetEntryColour(Browser& b, const DirEntry& entry, int marked_colour) {
  b.con.SetFg(entry.Marked ? marked_colour : kFileColour);
  if (IsDirectory(entry.Attr)) b.con.SetFg(kDirectoryColour);
}

void GotoCursorCell(Browser& b) { b.con.GotoCell(kColX[b.Col], kGridTopRow + b.Row); }

}  // namespace

std::string CellText(std::string_view name) {
  if (name.size() <= kCellWidth) return std::string(name);
  return std::string(name.substr(0, kCellWidth - 1)) + kCutGlyph;
}

// Cells at or past EntryEnd stay as they are: a listing shorter than the grid
// leaves them empty.
void DrawGrid(Browser& b) {
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridCols; ++c) {
      const int e = CellEntry(b.Top, c, r);
      if (e >= b.Table.EntryEnd()) continue;
      SetEntryColour(b, b.Table.At(e), kMarkedColour);
      b.con.GotoCell(kColX[c], kGridTopRow + r);
      b.con.PutText(CellText(ListedName(b, e)));
    }
}

void HighlightCursor(Browser& b) {
  const DirEntry& entry = b.Table.At(b.CursorEntry());
  SetEntryColour(b, entry, kMarkedUnderCursorColour);
  GotoCursorCell(b);
  b.con.SetBg(kCursorBackground);
  b.con.PutText(CellText(ListedName(b, b.CursorEntry())));
}

void UnhighlightCursor(Browser& b) {
  const DirEntry& entry = b.Table.At(b.CursorEntry());
  GotoCursorCell(b);
  b.con.SetBg(kScreenBackground);
  SetEntryColour(b, entry, kMarkedColour);
  b.con.PutText(CellText(ListedName(b, b.CursorEntry())));
}

}  // namespace filedesk

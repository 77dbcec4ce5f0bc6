#include "browser/grid.h"

#include "browser/dir_table.h"
#include "browser/screen_colours.h"

namespace filedesk {

namespace {

constexpr std::size_t kCellWidth = 13;
constexpr char kCutGlyph = '\xAF';  // »

constexpr int kFileColour = 7;                 // light grey
constexpr int kMarkedColour = 130;             // blinking green
constexpr int kMarkedUnderCursorColour = 138;  // blinking light green
constexpr int kDirectoryColour = 15;           // white
constexpr int kCursorBackground = 1;           // blue: the cursor bar

// The mark colour first, then white for a directory, which clears the blink.
void SetEntryColour(Browser& b, const DirEntry& entry, int marked_colour) {
  b.con.SetFg(entry.Marked ? marked_colour : kFileColour);
  if (IsDirectory(entry.Attr)) b.con.SetFg(kDirectoryColour);
}

void GotoCursorCell(Browser& b) { b.con.GotoCell(b.ColX[b.Col], b.Row + 5); }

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
      const int e = b.Top + kGridRows * c + r + 1;
      if (e >= b.Table.EntryEnd()) continue;
      SetEntryColour(b, b.Table.At(e), kMarkedColour);
      b.con.GotoCell(b.ColX[c], r + 5);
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

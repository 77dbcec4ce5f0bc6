#include "browser/grid.h"

#include "browser/dir_table.h"

namespace filedesk {

namespace {

constexpr std::size_t kCellWidth = 13;
constexpr char kCutGlyph = '\xAF';  // »

constexpr int kFileColour = 7;
constexpr int kMarkedColour = 130;             // blinking green
constexpr int kMarkedUnderCursorColour = 138;  // blinking light green
constexpr int kDirectoryColour = 15;

// The mark colour first, then white for a directory, which clears the blink.
void SetEntryColour(Program& p, int e, int marked_colour) {
  const DirTable& t = p.browser.Table;
  p.con.SetFg(t.Marks[e] == 1 ? marked_colour : kFileColour);
  if (IsDirectory(t.Attrs[e])) p.con.SetFg(kDirectoryColour);
}

void GotoCursorCell(Program& p) {
  const BrowserState& b = p.browser;
  p.con.GotoCell(b.ColX[b.Col], b.Row + 5);
}

}  // namespace

std::string CellText(std::string_view name) {
  if (name.size() <= kCellWidth) return std::string(name);
  return std::string(name.substr(0, kCellWidth - 1)) + kCutGlyph;
}

void DrawGrid(Program& p) {
  const BrowserState& b = p.browser;
  for (int r = 0; r < kGridRows; ++r)
    for (int c = 0; c < kGridCols; ++c) {
      const int e = b.Top + kGridRows * c + r + 1;
      if (b.Table.Names[e] == kEndMarker) continue;
      SetEntryColour(p, e, kMarkedColour);
      p.con.GotoCell(b.ColX[c], r + 5);
      p.con.PutText(CellText(b.Table.Names[e]));
    }
}

void HighlightCursor(Program& p) {
  const int e = p.browser.CursorEntry();
  SetEntryColour(p, e, kMarkedUnderCursorColour);
  GotoCursorCell(p);
  p.con.SetBg(1);
  p.con.PutText(CellText(p.browser.Table.Names[e]));
}

void UnhighlightCursor(Program& p) {
  const int e = p.browser.CursorEntry();
  GotoCursorCell(p);
  p.con.SetBg(0);
  SetEntryColour(p, e, kMarkedColour);
  p.con.PutText(CellText(p.browser.Table.Names[e]));
}

}  // namespace filedesk

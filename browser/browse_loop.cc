#include "browser/browse_loop.h"

#include <array>

#include "browser/cursor_moves.h"
#include "browser/dir_change.h"
#include "browser/dir_table.h"
#include "browser/grid.h"
#include "browser/help_view.h"
#include "browser/screen_frame.h"
#include "browser/status_line.h"
#include "browser/toggle_flag.h"

namespace filedesk {

namespace {

// One row of the key table. Bytes are compared raw, so capital letters whose
// codes equal scan codes act as cursor keys, and the second byte of any extended
// key acts as the row it equals; only D and V are compared upper-cased.
struct KeyRow {
  std::uint8_t byte;
  bool upper_cased;
  void (*handler)(Browser&);
};

constexpr std::array<KeyRow, 13> kKeyTable = {{
    {80, false, MoveDown},         // Down, "P"
    {72, false, MoveUp},           // Up, "H"
    {75, false, MoveLeft},         // Left, "K"
    {77, false, MoveRight},        // Right, "M"
    {71, false, MoveHome},         // Home, "G"
    {79, false, MoveEnd},          // End, "O"
    {13, false, EnterDirectory},   // Enter
    {32, false, ToggleFlag},       // Space
    {63, false, ShowHelp},         // "?", F5
    {68, true, DriveSelect},       // "D" or "d", F10, Ctrl-F7
    {81, false, PageDown},         // PgDn, "Q"
    {73, false, PageUp},           // PgUp, "I"
    {86, true, ViewEntry},         // "V" or "v", Shift-F3, Ctrl-PgDn
}};

std::uint8_t UpperCased(std::uint8_t key) {
  return (key >= 'a' && key <= 'z') ? static_cast<std::uint8_t>(key - 32) : key;
}

void WaitForKey(Browser& b) {
  do {
    StatusTick(b);
  } while (!b.con.KeyWaiting());
}

// One pass per key byte, until a handler asks for a redraw or Esc is read.
void InnerLoop(Browser& b) {
  for (;;) {
    b.Redraw = false;
    HighlightCursor(b);
    b.con.GotoCell(79, 25);
    WaitForKey(b);
    b.Key = b.con.GetKey();
    UnhighlightCursor(b);
    RunKeyTable(b);
    if (b.Redraw || b.Key == kEscKey) return;
  }
}

// One pass per drawing of the grid, until a rescan is asked for or Esc is read.
void MiddleLoop(Browser& b) {
  for (;;) {
    DrawFlagCounters(b);
    DrawGrid(b);
    InnerLoop(b);
    b.Redraw = false;
    if (b.Rescan || b.Key == kEscKey) return;
  }
}

}  // namespace

void RunKeyTable(Browser& b) {
  for (const KeyRow& row : kKeyTable) {
    const std::uint8_t key = row.upper_cased ? UpperCased(b.Key) : b.Key;
    if (key == row.byte) row.handler(b);
  }
}

void RescanPass(Browser& b) {
  DrawFrame(b);
  ReadCurrentDir(b);
  DrawDriveInfo(b);
  ScanDirectory(b);
  DrawFileCount(b);
}

void BrowseLoop(Browser& b) {
  for (;;) {
    b.Rescan = false;
    RescanPass(b);
    b.Row = 0;
    b.Col = 0;
    b.Top = 0;
    MiddleLoop(b);
    if (b.Key == kEscKey) return;
  }
}

}  // namespace filedesk

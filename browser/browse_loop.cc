#include "browser/browse_loop.h"

#include <array>

#include "browser/cursor_moves.h"
#include "browser/dir_change.h"
#include "browser/dir_table.h"
#include "browser/flag_list.h"
#include "browser/grid.h"
#include "browser/help_view.h"
#include "browser/screen_frame.h"
#include "browser/status_line.h"

namespace filedesk {

namespace {

// One row of the key table. Bytes are compared raw, so capital letters whose
// codes equal scan codes act as cursor keys, and the second byte of any extended
// key acts as the row it equals; only D and V are compared upper-cased.
struct KeyRow {
  std::uint8_t byte;
  bool upper_cased;
  void (*handler)(Program&);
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

void WaitForKey(Program& p) {
  do {
    StatusTick(p);
  } while (!p.con.KeyWaiting());
}

// One pass per key byte, until a handler asks for a redraw or Esc is read.
void InnerLoop(Program& p) {
  BrowserState& b = p.browser;
  for (;;) {
    b.Redraw = false;
    HighlightCursor(p);
    p.con.GotoCell(79, 25);
    WaitForKey(p);
    b.Key = p.con.GetKey();
    UnhighlightCursor(p);
    RunKeyTable(p);
    if (b.Redraw || b.Key == kEscKey) return;
  }
}

// One pass per drawing of the grid, until a rescan is asked for or Esc is read.
void MiddleLoop(Program& p) {
  BrowserState& b = p.browser;
  for (;;) {
    DrawFlagCounters(p);
    DrawGrid(p);
    InnerLoop(p);
    b.Redraw = false;
    if (b.Rescan || b.Key == kEscKey) return;
  }
}

}  // namespace

void RunKeyTable(Program& p) {
  for (const KeyRow& row : kKeyTable) {
    const std::uint8_t key = row.upper_cased ? UpperCased(p.browser.Key) : p.browser.Key;
    if (key == row.byte) row.handler(p);
  }
}

void RescanPass(Program& p) {
  DrawFrame(p);
  ReadCurrentDir(p);
  DrawDriveInfo(p);
  ScanDirectory(p);
  DrawFileCount(p);
}

void BrowseLoop(Program& p) {
  BrowserState& b = p.browser;
  for (;;) {
    b.Rescan = false;
    RescanPass(p);
    b.Row = 0;
    b.Col = 0;
    b.Top = 0;
    MiddleLoop(p);
    if (b.Key == kEscKey) return;
  }
}

}  // namespace filedesk

#include "browser/browse_loop.h"

#include <array>

#include "browser/cursor_moves.h"
#include "browser/dir_change.h"
#include "browser/dir_table.h"
#include "browser/find_name.h"
#include "browser/grid.h"
#include "browser/help_view.h"
#include "browser/screen_frame.h"
#include "browser/status_line.h"
#include "browser/toggle_flag.h"
#include "console/key_codes.h"

namespace filedesk {

namespace {

// One row of the key table. Bytes are compared raw, so capital letters whose
// codes equal scan codes act as cursor keys, and the second byte of any extended
// key acts as the row it equals; only D and V are compared upper-cased.
struct KeyRow {
  std::uint8_t Byte;
  bool UpperCased;
  void (*Handler)(Browser&);
};

constexpr std::array<KeyRow, 14> kKeyTable = {{
    {kScanDown, false, MoveDown},         // Down, "P"
    {kScanUp, false, MoveUp},             // Up, "H"
    {kScanLeft, false, MoveLeft},         // Left, "K"
    {kScanRight, false, MoveRight},       // Right, "M"
    {kScanHome, false, MoveHome},         // Home, "G"
    {kScanEnd, false, MoveEnd},           // End, "O"
    {kKeyEnter, false, EnterDirectory},   // Enter
    {kKeySpace, false, ToggleFlag},       // Space
    {kKeyQuestionMark, false, ShowHelp},  // "?", F5
    {kKeyD, true, DriveSelect},           // "D" or "d", F10, Ctrl-F7
    {kScanPgDn, false, PageDown},         // PgDn, "Q"
    {kScanPgUp, false, PageUp},           // PgUp, "I"
    {kKeyV, true, ViewEntry},             // "V" or "v", Shift-F3, Ctrl-PgDn
    {kKeySlash, false, FindName},         // "/", Alt-V
}};
// The characters and keys in the comments are the ones whose codes the rows hold.
static_assert(kScanDown == 'P' && kScanUp == 'H' && kScanLeft == 'K' && kScanRight == 'M' &&
              kScanHome == 'G' && kScanEnd == 'O' && kScanPgDn == 'Q' && kScanPgUp == 'I');
static_assert(kKeyQuestionMark == kScanF5 && kKeyD == kScanF10 &&
              'd' == FunctionKeyScan(kScanCtrlF1, 7));
static_assert(kKeyV == FunctionKeyScan(kScanShiftF1, 3) && 'v' == kScanCtrlPgDn);
static_assert(kKeySlash == kScanAltZ + 3);  // Z X C V: Alt-V

std::uint8_t UpperCased(std::uint8_t key) {
  return (key >= 'a' && key <= 'z') ? static_cast<std::uint8_t>(key - 32) : key;
}

void WaitForKey(Browser& b) {
  do {
    StatusTick(b);
  } while (!StatusKeyWaiting(b));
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
    if (b.Redraw || b.Key == kKeyEsc) return;
  }
}

// One pass per drawing of the grid, until a rescan is asked for or Esc is read.
void MiddleLoop(Browser& b) {
  for (;;) {
    DrawFlagCounters(b);
    DrawGrid(b);
    InnerLoop(b);
    b.Redraw = false;
    if (b.Rescan || b.Key == kKeyEsc) return;
  }
}

}  // namespace

void RunKeyTable(Browser& b) {
  for (const KeyRow& row : kKeyTable) {
    const std::uint8_t key = row.UpperCased ? UpperCased(b.Key) : b.Key;
    if (key == row.Byte) row.Handler(b);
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
    if (b.Key == kKeyEsc) return;
  }
}

}  // namespace filedesk

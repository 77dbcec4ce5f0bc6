#include "browser/browse_loop.h"

#include <algorithm>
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
  KeyOutcome (*Handler)(Browser&);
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

constexpr std::uint8_t UpperCased(std::uint8_t key) {
  return (key >= 'a' && key <= 'z') ? static_cast<std::uint8_t>(key - 32) : key;
}

// Whether two rows can match the same key byte.
constexpr bool RowsOverlap(const KeyRow& a, const KeyRow& b) {
  for (int key = 0; key < 256; ++key) {
    const auto byte = static_cast<std::uint8_t>(key);
    if ((a.UpperCased ? UpperCased(byte) : byte) == a.Byte &&
        (b.UpperCased ? UpperCased(byte) : byte) == b.Byte)
      return true;
  }
  return false;
}

constexpr bool EachKeyMatchesOneRowAtMost() {
  for (std::size_t i = 0; i < kKeyTable.size(); ++i)
    for (std::size_t j = i + 1; j < kKeyTable.size(); ++j)
      if (RowsOverlap(kKeyTable[i], kKeyTable[j])) return false;
  return true;
}
// Every row is tried in turn, and no handler changes the key, so a key runs
// one handler at most: what it returns is what the key asks of the loops.
static_assert(EachKeyMatchesOneRowAtMost());

void WaitForKey(Browser& b) {
  do {
    StatusTick(b);
  } while (!StatusKeyWaiting(b));
}

// How a loop ends: with what a handler asked for, or with Esc.
struct LoopEnd {
  KeyOutcome Outcome = KeyOutcome::Nothing;
  bool Esc = false;
};

// One pass per key byte, until a handler asks for a redraw or Esc is read.
LoopEnd InnerLoop(Browser& b) {
  for (;;) {
    HighlightCursor(b);
    b.con.GotoCell(79, 25);
    WaitForKey(b);
    const std::uint8_t key = b.con.GetKey();
    UnhighlightCursor(b);
    const KeyOutcome outcome = RunKeyTable(b, key);
    if (outcome != KeyOutcome::Nothing || key == kKeyEsc) return {outcome, key == kKeyEsc};
  }
}

// One pass per drawing of the grid, until a rescan is asked for or Esc is read.
// True when Esc was read.
bool MiddleLoop(Browser& b) {
  for (;;) {
    DrawFlagCounters(b);
    DrawGrid(b);
    const LoopEnd end = InnerLoop(b);
    if (end.Outcome == KeyOutcome::Rescan || end.Esc) return end.Esc;
  }
}

}  // namespace

KeyOutcome RunKeyTable(Browser& b, std::uint8_t key) {
  KeyOutcome outcome = KeyOutcome::Nothing;
  for (const KeyRow& row : kKeyTable) {
    const std::uint8_t compared = row.UpperCased ? UpperCased(key) : key;
    if (compared == row.Byte) outcome = std::max(outcome, row.Handler(b));
  }
  return outcome;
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
    RescanPass(b);
    b.Row = 0;
    b.Col = 0;
    b.Top = 0;
    if (MiddleLoop(b)) return;
  }
}

}  // namespace filedesk

#include "browser/dir_change.h"

#include <algorithm>
#include <string>

#include "browser/dir_table.h"
#include "browser/screen_frame.h"
#include "console/colours.h"
#include "console/key_codes.h"
#include "frame/disk_error.h"

namespace filedesk {

namespace {

// The box around a letter begins two columns before it and is five wide.
constexpr int kBoxReach = 2;

}  // namespace

// Names are compared whole: a host name may begin with one or two dots as
// well, but none is the root entry's, since none holds a backslash.
KeyOutcome EnterDirectory(Browser& b) {
  const DirEntry& entry = b.Table.At(b.CursorEntry());
  const std::string_view name = b.Table.Name(b.CursorEntry());
  if (name == ".") return KeyOutcome::Nothing;
  if (name == DriveRoot(b.Drive)) {
    b.host.ChangeDir(DriveRoot(b.Drive));
  } else if (name == "..") {
    b.host.ChangeDir("..");
  } else if (IsDirectory(entry.Attr)) {
    // Relative to here, so that a host name such as "a:b" cannot read as a drive.
    b.host.ChangeDir(".\\" + std::string(name));
  } else {
    return KeyOutcome::Nothing;
  }
  return KeyOutcome::Rescan;
}

int DriveRowLeftEdge(int max_drive) { return std::max(1 + kBoxReach, (75 - 3 * max_drive) / 2); }

namespace {

constexpr int kPromptColour = kGreen;     // the texts above the letters
constexpr int kLetterColour = kCyan;      // the drive letters in their row
constexpr int kBoxColour = kCyan;         // the box around the chosen letter
constexpr int kBoxLetterColour = kWhite;  // the letter in the box

// The first drive probed is D; A, B and C are offered without a probe.
constexpr int kFirstProbed = 4;

// Dots run on after the text, one per drive probed, from D until the first
// drive that does not answer. Every drive is asked at once before the first
// dot, so that slow drives take their time side by side, not one after
// another. Returns the index (A = 0) of the last drive the dialog offers.
int ProbeDrives(Browser& b) {
  b.con.GotoCell(1, 6);
  b.con.SetFg(kPromptColour);
  b.con.PutText("SCANNiNG DRiVES...");
  b.host.ProbeDrivesAhead(kFirstProbed);
  int max_drive = kFirstProbed - 1;
  std::int64_t size = 0;
  do {
    b.con.PutChar('.');
    b.con.PauseMs(250);
    ++max_drive;
    size = b.host.DriveSize(max_drive);
  } while (size >= 0);
  return max_drive - 2;
}

void DrawDriveLetters(Browser& b, int left, int max_drive) {
  b.con.GotoCell(1, 6);
  b.con.SetFg(kPromptColour);
  b.con.PutText(std::string(12, ' ') + "SELECT DRiVE WiTH <CURS0R LEFT/RiGHT> AND <ENTER>");
  for (int i = 0; i <= max_drive; ++i) {
    b.con.GotoCell(left + 3 * i, 9);
    b.con.SetFg(kLetterColour);
    b.con.PutChar(static_cast<std::uint8_t>('A' + i));
  }
}

void DrawBox(Console& con, int x, char letter) {
  con.GotoCell(x, 8);
  con.SetFg(kBoxColour);
  con.PutText("\xDE\xDF\xDF\xDF\xDD");
  con.GotoCell(x, 9);
  con.SetFg(kBoxColour);
  con.PutText("\xDE ");
  con.SetFg(kBoxLetterColour);
  con.PutChar(static_cast<std::uint8_t>(letter));
  con.SetFg(kBoxColour);
  con.PutText(" \xDD");
  con.GotoCell(x, 10);
  con.SetFg(kBoxColour);
  con.PutText("\xDE\xDC\xDC\xDC\xDD");
}

void EraseBox(Console& con, int x, char letter) {
  con.GotoCell(x, 8);
  con.SetFg(kLetterColour);  // the letter goes back to its row's colour
  con.PutText("     ");
  con.GotoCell(x, 9);
  con.PutText("  ");
  con.PutChar(static_cast<std::uint8_t>(letter));
  con.PutText("  ");
  con.GotoCell(x, 10);
  con.PutText("     ");
}

struct DriveChoice {
  int Selection = 0;     // the drive index, A = 0
  bool Entered = false;  // Enter chose it; else Esc left the dialog
};

// Whether Enter on the drive of index selection (A = 0) is a choice. A, B and
// C are offered without a probe: Enter on one of them that has no drive
// changes nothing, as a floppy drive without a disk would have let the
// operator choose again, and the flags are kept.
bool CanChoose(Browser& b, int selection) {
  return selection + 1 >= kFirstProbed || b.host.DriveSize(selection + 1) >= 0;
}

// Moves the box with Left and Right until Esc, or Enter on a drive that can be
// chosen. The dialog reads its keys itself, so its Esc never reaches the
// browse loop.
DriveChoice MoveBoxUntilChosen(Browser& b, int left, int max_drive) {
  int selection = 0;
  for (;;) {
    const int x = left + 3 * selection - kBoxReach;
    const char letter = static_cast<char>('A' + selection);
    DrawBox(b.con, x, letter);
    const std::uint8_t key = b.con.GetKey();
    EraseBox(b.con, x, letter);
    // Raw bytes, as in the browser: "K" moves left and "M" right as well.
    if (key == kScanLeft) selection = std::max(0, selection - 1);
    if (key == kScanRight) selection = std::min(max_drive, selection + 1);
    if (key == kKeyEsc) return {selection, false};
    if (key == kKeyEnter && CanChoose(b, selection)) return {selection, true};
  }
}

}  // namespace

KeyOutcome DriveSelect(Browser& b) {
  const char saved_drive = b.Drive;
  ClearWorkArea(b);
  const int max_drive = ProbeDrives(b);
  ClearWorkArea(b);
  const int left = DriveRowLeftEdge(max_drive);
  DrawDriveLetters(b, left, max_drive);
  const DriveChoice choice = MoveBoxUntilChosen(b, left, max_drive);
  if (choice.Entered) {
    b.Drive = static_cast<char>('A' + choice.Selection);
    b.host.ChangeDir(DriveRoot(b.Drive));
    if (b.host.TakeIoError() != 0) DiskErrorHalt(b.con, b.host);
  } else {
    b.host.ChangeDir(DriveRoot(saved_drive) + b.CurDir);
  }
  return KeyOutcome::Rescan;
}

}  // namespace filedesk

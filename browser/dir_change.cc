#include "browser/dir_change.h"

#include <algorithm>
#include <string>

#include "browser/dir_table.h"
#include "browser/screen_frame.h"
#include "console/key_codes.h"
#include "frame/disk_error.h"

namespace filedesk {

namespace {

// The box around a letter begins two columns before it and is five wide.
constexpr int kBoxReach = 2;

void AskForRescan(Browser& b) {
  b.Redraw = true;
  b.Rescan = true;
}

std::string DriveRoot(char drive) { return std::string(1, drive) + ":\\"; }

// The ".." entry, and only it: a host name may begin with two dots as well.
bool IsParentEntry(const Browser& b, const std::string& name) {
  return name == ".." + b.PadTable[2];
}

}  // namespace

void EnterDirectory(Browser& b) {
  const DirEntry& entry = b.Table.At(b.CursorEntry());
  const std::string name = ListedName(b, b.CursorEntry());
  if (name.compare(0, 2, ". ") == 0) return;
  if (name.compare(0, 3, DriveRoot(b.Drive)) == 0) {
    b.host.ChangeDir(DriveRoot(b.Drive));
  } else if (IsParentEntry(b, name)) {
    b.host.ChangeDir("..");
  } else if (IsDirectory(entry.Attr)) {
    // Relative to here, so that a host name such as "a:b" cannot read as a
    // drive; the pad blanks do not count.
    b.host.ChangeDir(".\\" + name);
  } else {
    return;
  }
  AskForRescan(b);
}

int DriveRowLeftEdge(int max_drive) { return std::max(1 + kBoxReach, (75 - 3 * max_drive) / 2); }

namespace {

constexpr int kPromptColour = 2;      // green: the texts above the letters
constexpr int kLetterColour = 3;      // cyan: the drive letters in their row
constexpr int kBoxColour = 3;         // cyan: the box around the chosen letter
constexpr int kBoxLetterColour = 15;  // white: the letter in the box

// The first drive probed is D; A, B and C are offered without a probe.
constexpr int kFirstProbed = 4;

// Dots run on after the text, one per drive probed, from D until the first
// drive that does not answer. Every drive is asked at once before the first
// dot, so that slow drives take their time side by side, not one after another.
void ProbeDrives(Browser& b) {
  b.con.GotoCell(1, 6);
  b.con.SetFg(kPromptColour);
  b.con.PutText("SCANNiNG DRiVES...");
  b.host.ProbeDrivesAhead(kFirstProbed);
  b.MaxDrive = kFirstProbed - 1;
  std::int64_t size = 0;
  do {
    b.con.PutChar('.');
    b.con.PauseMs(250);
    ++b.MaxDrive;
    size = b.host.DriveSize(b.MaxDrive);
  } while (size >= 0);
  b.MaxDrive -= 2;
}

void DrawDriveLetters(Browser& b, int left) {
  b.con.GotoCell(1, 6);
  b.con.SetFg(kPromptColour);
  b.con.PutText(std::string(12, ' ') + "SELECT DRiVE WiTH <CURS0R LEFT/RiGHT> AND <ENTER>");
  for (int i = 0; i <= b.MaxDrive; ++i) {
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

// Whether Enter on the drive of index selection (A = 0) is a choice. A, B and
// C are offered without a probe: Enter on one of them that has no drive
// changes nothing, as a floppy drive without a disk would have let the
// operator choose again, and the flags are kept.
bool CanChoose(Browser& b, int selection) {
  return selection + 1 >= kFirstProbed || b.host.DriveSize(selection + 1) >= 0;
}

// Moves the box with Left and Right until Enter or Esc; returns the drive index.
int MoveBoxUntilChosen(Browser& b, int left) {
  int selection = 0;
  for (;;) {
    const int x = left + 3 * selection - kBoxReach;
    const char letter = static_cast<char>('A' + selection);
    DrawBox(b.con, x, letter);
    b.Key = b.con.GetKey();
    EraseBox(b.con, x, letter);
    // Raw bytes, as in the browser: "K" moves left and "M" right as well.
    if (b.Key == kScanLeft) selection = std::max(0, selection - 1);
    if (b.Key == kScanRight) selection = std::min(b.MaxDrive, selection + 1);
    if (b.Key == kKeyEsc || (b.Key == kKeyEnter && CanChoose(b, selection))) return selection;
  }
}

}  // namespace

void DriveSelect(Browser& b) {
  b.SavedDrive = b.Drive;
  ClearWorkArea(b);
  ProbeDrives(b);
  ClearWorkArea(b);
  const int left = DriveRowLeftEdge(b.MaxDrive);
  DrawDriveLetters(b, left);
  const int selection = MoveBoxUntilChosen(b, left);
  if (b.Key == kKeyEnter) {
    b.Drive = static_cast<char>('A' + selection);
    b.host.ChangeDir(DriveRoot(b.Drive));
    if (b.host.TakeIoError() != 0) DiskErrorHalt(b.con, b.host);
  } else {
    b.host.ChangeDir(DriveRoot(b.SavedDrive) + b.CurDir);
  }
  b.Key = 0;  // the dialog's own Esc must not end the browser
  AskForRescan(b);
}

}  // namespace filedesk

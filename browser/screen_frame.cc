#include "browser/screen_frame.h"

#include "browser/screen_colours.h"
#include "console/colours.h"

namespace filedesk {

namespace {

constexpr int kFigureDigits = 8;
constexpr std::int64_t kLargestFigure = 99'999'999;
constexpr int kFrameWidth = 78;
// The path field runs from column 18 to at most column 80: a blank, the path, a blank.
constexpr std::size_t kPathRoom = 61;
constexpr std::string_view kCutMark = "...";

constexpr int kTitleBarColour = kMagenta;      // the program's name and its double rule
constexpr int kRuleColour = kBlue;             // the rules above and below the grid
constexpr int kPlainColour = kWhite;           // what the frame leaves set
constexpr int kDriveLabelColour = kLightGrey;  // "DRiVE [ ]" and "PATH"
constexpr int kDriveLetterColour = kWhite;
constexpr int kPathColour = kWhite;  // the path field
constexpr int kPathBackground = kBlue;
constexpr int kFooterLabelColour = kCyan;        // the footer's labels and units
constexpr int kFooterFigureColour = kLightCyan;  // the footer's figures

// Takes the character as a byte so that codes above 0x7F can be passed as plain numbers; n must
// not be negative.
std::string Repeat(std::uint8_t ch, int n) { return std::string(n, static_cast<char>(ch)); }

// The bars fall in columns 22 and 39, under the two tees in the rule of row 23.
std::string FooterDividers() { return Repeat(' ', 21) + "\xB3" + Repeat(' ', 16) + "\xB3"; }

}  // namespace

void DrawFrame(Browser& b) {
  Console& con = b.con;
  con.SetBg(kScreenBackground);
  con.ClearScreen();
  con.SetFg(kTitleBarColour);
  con.PutLine(Repeat(' ', 50) + "\xBA\xF0[ MORVANE-FILEDESK v1.0 ]\xF0");
  con.SetFg(kTitleBarColour);
  con.PutLine(Repeat(0xCD, 50) + "\xCA" + Repeat(0xCD, 27));
  con.PutLine();
  con.SetFg(kRuleColour);
  con.PutLine(Repeat(0xC4, 78));
  con.GotoCell(1, 23);
  con.PutLine(Repeat(0xC4, 21) + "\xC2" + Repeat(0xC4, 16) + "\xC2" + Repeat(0xC4, 39));
  con.PutLine(FooterDividers());
  // No line end after row 25: a line feed there would scroll the whole screen up by one row.
  con.PutText(FooterDividers());
  con.SetFg(kPlainColour);
}

std::string ShownPath(const std::string& cur_dir) {
  if (cur_dir.size() <= kPathRoom) return cur_dir;
  // A path of 62 characters shows "..." and its last 58, which fills the 61 exactly.
  return std::string(kCutMark) + cur_dir.substr(cur_dir.size() - (kPathRoom - kCutMark.size()));
}

namespace {

// A drive's size or free space as the footer shows it: in K (bytes div 1024)
// while that fits the 8 digits, else in M, G or T, each the next power of 1024,
// so that the figure is never cut. The largest 64-bit value is 8388607 T.
std::string DriveFigure(std::int64_t bytes, char& unit) {
  std::int64_t figure = bytes / 1024;
  unit = 'K';
  for (const char larger : {'M', 'G', 'T'}) {
    if (figure <= kLargestFigure) break;
    figure /= 1024;
    unit = larger;
  }
  return std::to_string(figure);
}

// The label takes 11 columns, the figure at most 8 and the unit 2, so the text ends in column 21,
// just before the divider.
void DrawFooterFigure(Console& con, int row, const char* label, std::int64_t bytes) {
  char unit = 'K';
  const std::string figure = DriveFigure(bytes, unit);
  con.GotoCell(1, row);
  con.SetFg(kFooterLabelColour);
  con.PutText(label);
  con.SetFg(kFooterFigureColour);
  con.PutText(figure.substr(0, kFigureDigits));
  con.SetFg(kFooterLabelColour);
  con.PutText(std::string(" ") + unit);
}

}  // namespace

void DrawDriveInfo(Browser& b) {
  Console& con = b.con;
  const int n = DriveNumber(b.Drive);
  const std::int64_t size = b.host.DriveSize(n);
  const std::int64_t free = b.host.DriveFree(n);
  con.GotoCell(1, 3);
  con.SetFg(kDriveLabelColour);
  con.PutText("DRiVE [");
  con.SetFg(kDriveLetterColour);
  con.PutChar(static_cast<std::uint8_t>(b.Drive));
  con.SetFg(kDriveLabelColour);
  con.PutChar(']');
  con.GotoCell(13, 3);
  con.SetFg(kDriveLabelColour);
  con.PutText("PATH ");
  const std::string shown = ShownPath(b.CurDir);
  con.SetFg(kPathColour);
  con.SetBg(kPathBackground);
  for (std::size_t i = 0; i < shown.size() + 2; ++i) con.PutChar(' ');
  con.GotoCell(19, 3);
  con.PutText(shown.empty() ? DriveRoot(b.Drive) + " " : shown);
  con.SetFg(kPlainColour);
  con.SetBg(kScreenBackground);
  DrawFooterFigure(con, 24, "DiSKSiZE : ", size);
  DrawFooterFigure(con, 25, "FREE     : ", free);
}

void DrawFileCount(Browser& b) {
  b.con.GotoCell(24, 24);
  b.con.SetFg(kFooterLabelColour);
  b.con.PutText("FiLES : ");
  b.con.SetFg(kFooterFigureColour);
  b.con.PutText(std::to_string(b.Table.FileCount()).substr(0, 10));
}

void DrawFlagCounters(Browser& b) {
  Console& con = b.con;
  con.GotoCell(41, 24);
  con.SetFg(kFooterLabelColour);
  con.PutText("FiLES FLAGGED :      ");
  con.GotoCell(57, 24);
  con.SetFg(kFooterFigureColour);
  con.PutText(std::to_string(b.session.Flags.Count()));
  con.GotoCell(41, 25);
  con.SetFg(kFooterLabelColour);
  // The trailing blanks wipe columns 57 to 61, where an earlier figure stood, before the new one
  // is written from column 57.
  con.PutText("KB    FLAGGED :      ");
  con.GotoCell(57, 25);
  con.SetFg(kFooterFigureColour);
  con.PutText(std::to_string(b.session.Flags.Bytes() / 1024));
  con.SetFg(kFooterLabelColour);
  // The blanks that follow run from the cursor to column 78. After "12345 K" the cursor is in
  // column 64, so 15 blanks are written and the row's end is not reached.
  con.PutText(" K");
  // A longer figure drawn before would otherwise leave its end standing.
  if (con.CursorRow() == 25 && con.CursorCol() <= kFrameWidth)
    con.PutText(std::string(kFrameWidth + 1 - con.CursorCol(), ' '));
}

void ClearWorkArea(Browser& b) {
  for (int row = 5; row <= 22; ++row) {
    b.con.GotoCell(1, row);
    b.con.ClearToEol();
  }
}

}  // namespace filedesk

#include "browser/screen_frame.h"

namespace filedesk {

namespace {

constexpr int kFigureDigits = 8;
constexpr int kFrameWidth = 78;
// The path field runs from column 18 to at most column 80: a blank, the path, a blank.
constexpr std::size_t kPathRoom = 61;
constexpr std::string_view kCutMark = "...";

std::string Repeat(std::uint8_t ch, int n) { return std::string(n, static_cast<char>(ch)); }

std::string FooterDividers() { return Repeat(' ', 21) + "\xB3" + Repeat(' ', 16) + "\xB3"; }

}  // namespace

void DrawFrame(Browser& b) {
  Console& con = b.con;
  con.SetBg(0);
  con.ClearScreen();
  con.SetFg(5);
  con.PutLine(Repeat(' ', 50) + "\xBA\xF0[ MORVANE-FILEDESK v1.0 ]\xF0");
  con.SetFg(5);
  con.PutLine(Repeat(0xCD, 50) + "\xCA" + Repeat(0xCD, 27));
  con.PutLine();
  con.SetFg(1);
  con.PutLine(Repeat(0xC4, 78));
  con.GotoCell(1, 23);
  con.PutLine(Repeat(0xC4, 21) + "\xC2" + Repeat(0xC4, 16) + "\xC2" + Repeat(0xC4, 39));
  con.PutLine(FooterDividers());
  con.PutText(FooterDividers());
  con.SetFg(15);
}

std::string DriveFigure(std::int64_t bytes, char& unit) {
  unit = 'K';
  std::string figure = std::to_string(bytes / 1024);
  if (figure.size() <= kFigureDigits) return figure;
  unit = 'M';
  return std::to_string(bytes / (1024 * 1024));
}

std::string ShownPath(const std::string& cur_dir) {
  if (cur_dir.size() <= kPathRoom) return cur_dir;
  return std::string(kCutMark) + cur_dir.substr(cur_dir.size() - (kPathRoom - kCutMark.size()));
}

namespace {

void DrawFooterFigure(Console& con, int row, const char* label, std::int64_t bytes) {
  char unit = 'K';
  const std::string figure = DriveFigure(bytes, unit);
  con.GotoCell(1, row);
  con.SetFg(3);
  con.PutText(label);
  con.SetFg(11);
  con.PutText(figure.substr(0, kFigureDigits));
  con.SetFg(3);
  con.PutText(std::string(" ") + unit);
}

}  // namespace

void DrawDriveInfo(Browser& b) {
  Console& con = b.con;
  const int n = b.Drive - 64;
  const std::int64_t size = b.host.DriveSize(n);
  const std::int64_t free = b.host.DriveFree(n);
  con.GotoCell(1, 3);
  con.SetFg(7);
  con.PutText("DRiVE [");
  con.SetFg(15);
  con.PutChar(static_cast<std::uint8_t>(b.Drive));
  con.SetFg(7);
  con.PutChar(']');
  con.GotoCell(13, 3);
  con.SetFg(7);
  con.PutText("PATH ");
  const std::string shown = ShownPath(b.CurDir);
  con.SetFg(15);
  con.SetBg(1);
  for (std::size_t i = 0; i < shown.size() + 2; ++i) con.PutChar(' ');
  con.GotoCell(19, 3);
  con.PutText(shown.empty() ? std::string(1, b.Drive) + ":\\ " : shown);
  con.SetFg(15);
  con.SetBg(0);
  DrawFooterFigure(con, 24, "DiSKSiZE : ", size);
  DrawFooterFigure(con, 25, "FREE     : ", free);
}

void DrawFileCount(Browser& b) {
  b.con.GotoCell(24, 24);
  b.con.SetFg(3);
  b.con.PutText("FiLES : ");
  b.con.SetFg(11);
  b.con.PutText(std::to_string(b.Table.FileCount()).substr(0, 10));
}

void DrawFlagCounters(Browser& b) {
  Console& con = b.con;
  con.GotoCell(41, 24);
  con.SetFg(3);
  con.PutText("FiLES FLAGGED :      ");
  con.GotoCell(57, 24);
  con.SetFg(11);
  con.PutText(std::to_string(b.session.Flags.Count()));
  con.GotoCell(41, 25);
  con.SetFg(3);
  con.PutText("KB    FLAGGED :      ");
  con.GotoCell(57, 25);
  con.SetFg(11);
  con.PutText(std::to_string(b.session.Flags.Bytes() / 1024));
  con.SetFg(3);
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

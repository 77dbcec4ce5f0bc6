// The text console: the 80x25 cell image with its cursor and attribute, and the
// operations every screen is drawn with. The image is the truth about the screen;
// the terminal only shows it. Text output can be silenced (while an I/O error is
// pending), and a requested break ends the run at the next output or key read.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "console/cell_image.h"
#include "console/terminal.h"

namespace filedesk {

// The console attribute a terminal starts with: it cannot report the attribute
// under its cursor, so light grey on black.
inline constexpr std::uint8_t kStartAttr = 0x07;

// Thrown by a console operation once a break (Ctrl-C, Ctrl-Break, a terminating
// signal) has been shown: the run unwinds to its end with exit code 255. Attr
// is the colours the caret and C were drawn in, for the normal screen.
struct ConsoleBreak {
  std::uint8_t Attr = kStartAttr;
};

class Console final {
 public:
  // Text output is skipped whenever text_silenced says so: while a disk
  // failure is pending.
  Console(Terminal& terminal, std::function<bool()> text_silenced);

  void SetFg(int colour);
  void SetBg(int colour);
  void GotoCell(int col, int row);
  void ClearScreen();
  void ClearToEol();
  void PutText(std::string_view text);
  void PutLine(std::string_view text = {});
  void PutChar(std::uint8_t ch);
  void SaveScreen(CellImage& image) const;
  void RestoreScreen(const CellImage& image);
  bool KeyWaiting();
  // KeyWaiting over up to quanta idle polls in one wait, for a loop that knows
  // nothing can change before they have passed: the wait ends at once when a
  // key arrives, and says how many idle quanta it lasted.
  KeyPoll KeyWaitingWithin(int quanta);
  std::uint8_t GetKey();
  void PauseMs(std::uint16_t ms);

  // Lends the terminal to a child process and takes it back; the view is then
  // repainted whole at the next update.
  void HandOverTerminal();
  void TakeBackTerminal();
  // Between the two: line after what the child left, then a key (dropped).
  void AwaitKeyAfterChild(std::string_view line);

  // Brings the view up to date with the image.
  void Flush();
  // Ends the run with the break's caret and C when a break has been requested
  // (every output and key read does this first).
  void CheckBreak();
  // Brings the view up to date and waits one idle quantum: what an idle key
  // poll costs, for a loop that must keep the pace of one.
  void WaitQuantum();

  const CellImage& Image() const { return image_; }
  int CursorCol() const { return col_; }
  int CursorRow() const { return row_; }
  std::uint8_t TextAttr() const { return attr_; }

 private:
  void Emit(std::uint8_t byte);
  void LineFeed();
  void ScrollUp();
  void Touch() { dirty_ = true; }

  Terminal& terminal_;
  std::function<bool()> text_silenced_;
  CellImage image_;
  int col_ = 1;
  int row_ = 1;
  std::uint8_t attr_ = kStartAttr;
  bool dirty_ = true;
};

}  // namespace filedesk

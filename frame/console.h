// The text console: the 80x25 cell image with its cursor and attribute, and the
// operations every screen is drawn with. The image is the truth about the screen;
// the terminal only shows it. Text output is silenced while an I/O error is
// pending, and a requested break ends the process at the next output or key read.
#pragma once

#include <cstdint>
#include <string_view>

#include "frame/cell_image.h"
#include "frame/idle_wait.h"
#include "frame/io_error.h"
#include "frame/terminal.h"

namespace filedesk {

// The console attribute a terminal starts with: it cannot report the attribute
// under its cursor, so light grey on black.
inline constexpr std::uint8_t kStartAttr = 0x07;

class Console final : public IdleWait {
 public:
  Console(Terminal& terminal, const IoError& io_error);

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
  std::uint8_t GetKey();
  void PauseMs(std::uint16_t ms);

  // Lends the terminal to a child process and takes it back; the view is then
  // repainted whole at the next update.
  void HandOverTerminal();
  void TakeBackTerminal();

  // Brings the view up to date with the image.
  void Flush();
  void WaitQuantum() override;

  const CellImage& Image() const { return image_; }
  int CursorCol() const { return col_; }
  int CursorRow() const { return row_; }
  std::uint8_t TextAttr() const { return attr_; }

 private:
  void Emit(std::uint8_t byte);
  void LineFeed();
  void ScrollUp();
  void CheckBreak();
  void Touch() { dirty_ = true; }

  Terminal& terminal_;
  const IoError& io_error_;
  CellImage image_;
  int col_ = 1;
  int row_ = 1;
  std::uint8_t attr_ = kStartAttr;
  bool dirty_ = true;
};

}  // namespace filedesk

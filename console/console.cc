/*
 * Draws text, colours and clears into an in-memory cell image, and marks the view dirty instead of
 * writing to the terminal at each step. Flush then hands the terminal the whole image and cursor,
 * once for however many changes came before it. Key reads and waits flush first, so the user sees
 * the finished screen while the program stands still. Text goes through PutText to Emit, which
 * places one byte and moves the cursor, scrolling at the bottom.
 */
#include "console/console.h"

#include <algorithm>
#include <utility>

#include "console/key_codes.h"

namespace filedesk {

namespace {
constexpr std::uint8_t kBlank = 0x20;
// The control bytes text output acts on; backspace and carriage return are
// the bytes the Backspace and Enter keys send.
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kLineFeed = 10;
}  // namespace

Console::Console(Terminal& terminal, std::function<bool()> text_silenced)
    : terminal_(terminal), text_silenced_(std::move(text_silenced)) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      image_.Char(col, row) = kBlank;
      image_.Attr(col, row) = kStartAttr;
    }
}

void Console::SetFg(int colour) {
  const auto c = static_cast<std::uint8_t>(colour);
  // Blinking(kLightRed) is 140: the low four bits give 12 and the blink bit is set, so on black
  // the attribute becomes 0x8C. A colour up to 15 clears an earlier blink.
  const std::uint8_t blink = c > 15 ? kBlinkBit : 0;
  attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (c & 0x0F) | blink);
}

void Console::SetBg(int colour) {
  // The mask 0x8F keeps foreground and blink; only three bits of colour count, so a background
  // never sets the blink bit.
  attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void Console::GotoCell(int col, int row) {
  // A position off the screen leaves the cursor where it was; Emit indexes the image unchecked and
  // relies on this.
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
  col_ = col;
  row_ = row;
  Touch();
}

void Console::ClearScreen() {
  CheckBreak();
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      image_.Char(col, row) = kBlank;
      image_.Attr(col, row) = attr_;
    }
  col_ = 1;
  row_ = 1;
  Touch();
}

void Console::ClearToEol() {
  CheckBreak();
  for (int col = col_; col <= kScreenCols; ++col) {
    image_.Char(col, row_) = kBlank;
    image_.Attr(col, row_) = attr_;
  }
  Touch();
}

void Console::PutText(std::string_view text) {
  CheckBreak();
  if (text_silenced_()) return;
  for (char ch : text) Emit(static_cast<std::uint8_t>(ch));
  Touch();
}

void Console::PutLine(std::string_view text) {
  PutText(text);
  PutText("\r\n");
}

void Console::PutChar(std::uint8_t ch) {
  const char c = static_cast<char>(ch);
  PutText(std::string_view(&c, 1));
}

void Console::Emit(std::uint8_t byte) {
  switch (byte) {
    case kBell:
      // Shows the text written before the bell by the time it sounds.
      Flush();
      terminal_.Bell();
      return;
    // Moves left without erasing, and stops at column 1.
    case kKeyBackspace: col_ = std::max(1, col_ - 1); return;
    case kLineFeed: LineFeed(); return;
    case kKeyEnter: col_ = 1; return;
    default:
      image_.Char(col_, row_) = byte;
      image_.Attr(col_, row_) = attr_;
      // Wraps at once, so a character put in column 80 of row 25 already scrolls the screen.
      if (++col_ > kScreenCols) {
        col_ = 1;
        LineFeed();
      }
  }
}

void Console::LineFeed() {
  if (row_ < kScreenRows)
    ++row_;
  else
    ScrollUp();
}

void Console::ScrollUp() {
  const int row_bytes = kScreenCols * 2;
  // The ranges overlap; a forward copy is right because the destination starts before the source.
  std::copy(image_.bytes.begin() + row_bytes, image_.bytes.end(), image_.bytes.begin());
  for (int col = 1; col <= kScreenCols; ++col) {
    image_.Char(col, kScreenRows) = kBlank;
    image_.Attr(col, kScreenRows) = attr_;
  }
}

void Console::SaveScreen(CellImage& image) const { image = image_; }

void Console::RestoreScreen(const CellImage& image) {
  CheckBreak();
  image_ = image;
  Touch();
}

bool Console::KeyWaiting() {
  CheckBreak();
  Flush();
  return terminal_.PollKey();
}

KeyPoll Console::KeyWaitingWithin(int quanta) {
  CheckBreak();
  Flush();
  return terminal_.PollKeyWithin(std::max(1, quanta));
}

std::uint8_t Console::GetKey() {
  CheckBreak();
  Flush();
  const int key = terminal_.ReadKey();
  if (key < 0) CheckBreak();  // the break came while waiting
  return static_cast<std::uint8_t>(key);
}

void Console::PauseMs(std::uint16_t ms) {
  Flush();
  terminal_.Sleep(ms);
}

void Console::WaitQuantum() {
  Flush();
  terminal_.IdleQuantum();
}

void Console::HandOverTerminal() {
  Flush();
  terminal_.HandOver();
}

void Console::AwaitKeyAfterChild(std::string_view line) { terminal_.AwaitKeyAfterChild(line); }

void Console::TakeBackTerminal() {
  terminal_.TakeBack();
  Touch();
}

void Console::Flush() {
  if (!dirty_) return;
  terminal_.Show(image_, col_, row_);
  dirty_ = false;
}

// A break shows a caret, a C and a line end at the cursor, even while text is
// silenced, and ends the run.
void Console::CheckBreak() {
  if (!terminal_.BreakRequested()) return;
  // Uses Emit, since PutText would call CheckBreak again without end.
  for (char ch : std::string_view("^C\r\n")) Emit(static_cast<std::uint8_t>(ch));
  Touch();
  Flush();
  throw ConsoleBreak{attr_};
}

}  // namespace filedesk

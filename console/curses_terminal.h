// The real terminal: ncursesw on the controlling terminal /dev/tty (standard
// input and output stay free for the exchange file), in its alternate screen.
// It shows the cell image incrementally, reads raw key bytes through the
// KeyDecoder, follows window changes, lends itself to a child process, gives the
// terminal back while the process is stopped, and gives it back as it found it
// at the end. The sequences come from terminfo_dialect, the glyphs from
// glyph_form, the way back after a crash from crash_restore, the farewell's
// bytes from farewell_text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "console/signal_watcher.h"
#include "console/terminal.h"

namespace filedesk {

class CursesTerminal final : public Terminal {
 public:
  // Idle waits end on boundaries of this many milliseconds.
  static constexpr int kQuantumMs = 20;

  explicit CursesTerminal(SignalWatcher& signals);
  ~CursesTerminal() override;

  void Show(const CellImage& image, int col, int row) override;
  void Bell() override;
  bool PollKey() override;
  KeyPoll PollKeyWithin(int quanta) override;
  int ReadKey() override;
  void IdleQuantum() override;
  void Sleep(unsigned ms) override;
  bool BreakRequested() override;
  void HandOver() override;
  void TakeBack() override;
  void AwaitKeyAfterChild(std::string_view line) override;

  // Leaves the full-screen view with modes, cursor and colours as they were
  // found, then writes farewell (code page 437) on the normal screen: in the
  // colours of farewell_attr when it is given, then the normal attributes again.
  void Shutdown(std::string_view farewell,
                std::optional<std::uint8_t> farewell_attr = std::nullopt);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace filedesk

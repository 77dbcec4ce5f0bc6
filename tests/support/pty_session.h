// A real program run in a pseudo-terminal, with its screen read back through
// libvterm. End-to-end tests start the built binary in a PtySession, send it
// keys, wait for a known screen state and then read cells, colours and the
// terminal state it leaves behind. See tests/support/README.md.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace filedesk::testing {

// Text-mode colour numbers as the program thinks of them: 0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8-15 the bright ones.
inline constexpr int kDefaultColour = -1;  // the terminal's default (SGR 39/49)
inline constexpr int kOtherColour = -2;    // a 256-colour index above 15, or RGB

struct Cell {
  // The code point shown. An erased cell (never written, or cleared by EL, ECH
  // or ED) reads as U' ' with `erased` set; the right half of a double-width
  // glyph reads as 0.
  char32_t glyph = U' ';
  bool erased = true;
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  // Bold does not brighten fg here: SGR 1;31 reads as fg 4 with bold set.
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;

  bool operator==(const Cell&) const = default;
};
void PrintTo(const Cell& cell, std::ostream* out);

// A cell written with glyph in fg on bg and no other attribute, to compare At with.
inline Cell ShownCell(char32_t glyph, int fg = kDefaultColour, int bg = kDefaultColour) {
  Cell cell;
  cell.glyph = glyph;
  cell.erased = false;
  cell.fg = fg;
  cell.bg = bg;
  return cell;
}

// The pen that the next character would be drawn with (libvterm's state).
struct Pen {
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool italic = false;

  // True after SGR 0, or when nothing ever changed the pen.
  bool IsReset() const { return *this == Pen{}; }
  bool operator==(const Pen&) const = default;
};
void PrintTo(const Pen& pen, std::ostream* out);

struct CursorPos {
  int col = 1;  // 1-based
  int row = 1;
  bool operator==(const CursorPos&) const = default;
};
void PrintTo(const CursorPos& pos, std::ostream* out);

struct PtyOptions {
  // argv[0] is the path of the program; it is not looked up in PATH.
  std::vector<std::string> argv;
  // The child inherits this process's environment, minus LINES and COLUMNS,
  // with TERM, LANG and LC_ALL set from the fields below; then `env` sets or
  // overrides variables and `unset_env` removes them (e.g. "TERM", "COMSPEC").
  std::map<std::string, std::string> env;
  std::vector<std::string> unset_env;
  std::optional<std::string> cwd;
  // When set, the child's fd 0 is this file opened read-only, fd 1 (and fd 2)
  // this file created or truncated. The pty stays the controlling terminal, so
  // the child can still open /dev/tty.
  std::optional<std::string> stdin_path;
  std::optional<std::string> stdout_path;
  std::optional<std::string> stderr_path;
  int rows = 25;
  int cols = 80;
  // The window size the pty announces, when it is not the model's rows x
  // cols: a huge window read back through a model of ordinary size, the
  // program drawing only at its top left. 0: the model's.
  int window_rows = 0;
  int window_cols = 0;
  // The child's address space limit (RLIMIT_AS) in bytes; 0: none.
  std::size_t address_space_limit = 0;
  std::string term = "xterm-256color";
  std::string lang = "C.UTF-8";
  // When set, what the child writes goes through it before the screen model
  // (a terminal's own dialect or character set given to libvterm in ANSI and
  // UTF-8); Output() keeps the bytes as they were written.
  std::function<std::string(std::string_view)> translate;
  // What the screen model shows before the child writes (ANSI and UTF-8), as a
  // real terminal shows what was written on it before.
  std::string shown_before;
};

inline constexpr std::chrono::milliseconds kWaitTimeout{10'000};

class PtySession {
 public:
  // Starts the child. Throws std::runtime_error naming the step that failed
  // (opening a redirect file, chdir, exec) and its errno text.
  explicit PtySession(const PtyOptions& options);
  // Kills (SIGKILL) and reaps a child still running, closes the pty, frees vterm.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t Pid() const { return pid_; }

  // Writes keys to the terminal. Output read meanwhile goes to the model, so a
  // child blocked on writing cannot stall us. Throws if the child takes no
  // input for kWaitTimeout.
  void Send(std::string_view bytes);
  // Sends a signal to the child (not its children); no-op once it is reaped.
  void Signal(int signo);
  // Sets the pty window size (the kernel sends SIGWINCH to the foreground
  // group) and resizes the model to match.
  void Resize(int rows, int cols);
  // Sets the pty window size alone; the model keeps its size.
  void AnnounceSize(int rows, int cols) const;

  // Each reads the master in small poll() steps, feeding the model, until the
  // condition holds; false on timeout. The condition is checked first, so it
  // may hold without any new output.
  bool WaitFor(const std::function<bool(const PtySession&)>& done,
               std::chrono::milliseconds timeout = kWaitTimeout);
  bool WaitForText(std::string_view text, std::chrono::milliseconds timeout = kWaitTimeout);
  bool WaitForRowText(int row, std::string_view text,
                      std::chrono::milliseconds timeout = kWaitTimeout);
  // True once no output has arrived for `quiet`.
  bool WaitQuiet(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout = kWaitTimeout);
  // The exit code, or 128 + signal number for a death by signal; nullopt on
  // timeout. Once the child is reaped, the master is read until it has
  // nothing more, so all the child wrote before exiting is on the model.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout = kWaitTimeout);

  // The screen model, 1-based. Out-of-range positions throw std::out_of_range.
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  Cell At(int col, int row) const;
  // The glyphs of a row as UTF-8, erased cells as blanks, Cols() columns wide.
  std::string RowText(int row) const;
  // All rows joined by '\n'.
  std::string ScreenText() const;
  CursorPos Cursor() const;
  bool CursorVisible() const { return cursor_visible_; }
  bool AltScreen() const { return alt_screen_; }
  Pen CurrentPen() const;

  // Every byte read from the master so far.
  const std::string& Output() const { return output_; }

  // The pty's line settings, read from the slave that this side holds open.
  struct termios Termios() const;
  // Bytes sent that the child has not read yet.
  int UnreadInput() const;

 private:
  friend struct VtermHooks;

  void Spawn(const PtyOptions& options);
  // Reads what is waiting on the master, polling up to `wait` for the first
  // byte. Returns true if anything was read.
  bool Pump(std::chrono::milliseconds wait);
  // Reads without waiting until the master has nothing more.
  bool ReadAvailable();
  void Feed(const char* bytes, size_t len);
  // Collects the exit status if the child has ended.
  bool Reap();

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  bool alt_screen_ = false;
  bool cursor_visible_ = true;
  std::string output_;
  std::function<std::string(std::string_view)> translate_;
};

}  // namespace filedesk::testing

#include "console/curses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/unique_fd.h"
#include "console/crash_restore.h"
#include "console/curses_start.h"
#include "console/farewell_text.h"
#include "console/glyph_form.h"
#include "console/key_decoder.h"
#include "console/screen_writer.h"
#include "console/terminfo_dialect.h"

namespace filedesk {

namespace {

using Millis = KeyDecoder::Millis;

Millis NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The end of the idle quantum now running: quanta lie on a fixed grid of the
// monotonic clock, so a run of idle waits lasts its number of quanta however long
// the work between them took.
Millis NextQuantumBoundary() {
  const Millis q = CursesTerminal::kQuantumMs;
  return (NowMs() / q + 1) * q;
}

// The boundary that ends the quanta-th quantum from start on, the one running
// at start being the first.
Millis QuantumBoundaryAfter(Millis start, int quanta) {
  const Millis q = CursesTerminal::kQuantumMs;
  return (start / q + quanta) * q;
}

// The whole quanta from start to now: the boundaries passed, at most quanta.
int QuantaPassed(Millis start, Millis now, int quanta) {
  const Millis q = CursesTerminal::kQuantumMs;
  return static_cast<int>(std::min<Millis>(now / q - start / q, quanta));
}

}  // namespace

struct CursesTerminal::State {
  explicit State(SignalWatcher& s) : Signals(s) {}

  SignalWatcher& Signals;
  bool Started = false;
  bool ShutDown = false;
  bool HandedOver = false;
  bool HungUp = false;
  int ReadFd = -1;  // /dev/tty, non-blocking, for key bytes
  FILE* Out = nullptr;
  FILE* In = nullptr;
  SCREEN* Screen = nullptr;
  GlyphCharset Charset = GlyphCharset::kUtf8;
  Palette Colours = Palette::kSixteen;
  std::unique_ptr<ScreenWriter> Writer;
  KeyDecoder Decoder{KeyDecoder::EscapeDelayFrom(std::getenv("ESCDELAY"))};

  CellImage Latest;  // the image last given to Show
  int CursorCol = 1;
  int CursorRow = 1;
  bool HaveImage = false;
  CellImage Painted;  // what the terminal shows, unless FullRepaint
  bool FullRepaint = true;
  bool TooSmall = false;
  // The window as the terminal announces it; ncurses is told no more of it
  // than the 80x25 drawn.
  int WindowCols = kScreenCols;
  int WindowRows = kScreenRows;
  Millis LastLook = -1;  // when Poll last looked at the terminal

  void Start();
  std::string PenFor(std::uint8_t attr) const;
  void Paint();
  void WriteOut(const std::string& bytes);
  void ReleasePen();
  void ResumeScreen();
  void ScrollWholeWindow();
  void ShowEnlargeRequest();
  void FollowWindowSize();
  void FollowResize();
  void DropKeysWhileTooSmall();
  void LeaveFullScreen();
  void ResumeFullScreen();
  void FollowStopRequest();
  void AwaitKeyOnNormalScreen(std::string_view line);
  bool DropAvailableInput();
  void ReadAvailable();
  void Poll(int timeout);
  void WaitInput(Millis deadline, bool until_key);
};

void CursesTerminal::State::Start() {
  if (Started) return;
  const int out_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ReadFd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (out_fd < 0 || ReadFd < 0)
    // Most often there is none: su -c, setsid, ssh without -t, a cron-like start.
    throw std::runtime_error(std::string("cannot open the terminal /dev/tty: ") +
                             std::strerror(errno) +
                             "; filedesk draws on a terminal: start it on one (ssh -t, a board "
                             "that gives its doors a pseudo-terminal)");
  Out = fdopen(out_fd, "w");
  In = fdopen(fcntl(out_fd, F_DUPFD_CLOEXEC, 0), "r");
  // Only the character set is taken from the locale, for the glyphs and for
  // ncurses: the messages stay in one language, numbers in one form, and the
  // other categories' tables are not loaded. A locale the system lacks leaves
  // "C", whose codeset the next line reads as ASCII: the stand-ins are the
  // answer to that failure.
  (void)std::setlocale(LC_CTYPE, "");
  Charset = ChooseGlyphCharset(std::getenv("FILEDESK_CHARSET"), nl_langinfo(CODESET));
  struct termios found {};
  tcgetattr(out_fd, &found);
  RequireUsableTerminal(out_fd);
  errno = 0;
  Screen = NewScreenOfTheDrawnSize(Out, In);
  if (!Screen) throw StartFailure(errno);
  set_term(Screen);
  Started = true;
  Signals.HoldTerminal(true);
  ArmCrashRestore(out_fd, found);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  curs_set(1);
  Colours = ChoosePalette();
  Writer = MakeScreenWriter(Colours, Charset);
  WindowCols = COLS;  // kept should the window not say its size
  WindowRows = LINES;
  FollowWindowSize();
  ScrollWholeWindow();
}

// The terminal's own sequence for attr's colours, as the palette draws a cell.
std::string CursesTerminal::State::PenFor(std::uint8_t attr) const {
  return PenSequence(attr, Colours);
}

void CursesTerminal::State::Paint() {
  if (!HaveImage || HandedOver) return;
  if (TooSmall) {
    ShowEnlargeRequest();
    return;
  }
  WriteOut(Writer->Update(FullRepaint ? nullptr : &Painted, Latest, CursorCol, CursorRow));
  Painted = Latest;
  FullRepaint = false;
}

// The cells go out past ncurses' own drawing, so that an update sends only
// what changed since the last, the pen included; ncurses keeps the modes,
// the alternate screen and the enlarge request. Not const, though the members
// stay as they are: it changes the terminal that the state stands for.
// NOLINTNEXTLINE(readability-make-member-function-const)
void CursesTerminal::State::WriteOut(const std::string& bytes) {
  if (bytes.empty()) return;
  // A terminal that takes no more output has nowhere else to show the screen;
  // its hang-up, which the reads find, ends the program.
  (void)fflush(Out);
  WriteAll(fileno(Out), bytes);
}

// Before ncurses writes again: the terminal's own pen, and the cursor where
// ncurses last put it, as it believes them to be.
void CursesTerminal::State::ReleasePen() {
  if (!Writer) return;
  WriteOut(Writer->Release(getcurx(curscr) + 1, getcury(curscr) + 1));
}

// After endwin ncurses takes the terminal back (its alternate screen
// included) at its next update: one of a blank screen, which the image is then
// painted over whole.
void CursesTerminal::State::ResumeScreen() {
  werase(stdscr);
  clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
  ScrollWholeWindow();
  Writer->Forget();
  FullRepaint = true;
}

// ncurses sets the scroll region, when it takes the terminal, to the rows it
// was told of, which may be fewer than the window's: the whole window again,
// for whoever writes on the normal screen after the run.
void CursesTerminal::State::ScrollWholeWindow() { WriteOut(ScrollRegionOf(WindowRows)); }

void CursesTerminal::State::ShowEnlargeRequest() {
  ReleasePen();
  clearok(curscr, TRUE);
  werase(stdscr);
  const std::string size = std::to_string(WindowCols) + " x " + std::to_string(WindowRows);
  mvwaddnstr(stdscr, 0, 0, "Please enlarge this terminal", COLS);
  if (LINES > 1) mvwaddnstr(stdscr, 1, 0, ("to 80 x 25 (now " + size + ").").c_str(), COLS);
  wnoutrefresh(stdscr);
  doupdate();
  Writer->Forget();
  FullRepaint = true;  // the image comes back whole
}

// ncurses draws no more than the enlarge request and the blank screens, so it
// is told the window's size up to 80x25 and no further.
void CursesTerminal::State::FollowWindowSize() {
  struct winsize size {};
  if (ioctl(ReadFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    WindowRows = size.ws_row;
    WindowCols = size.ws_col;
  }
  errno = ENOMEM;  // resize_term fails only for memory, and sets no errno
  if (resize_term(std::min(WindowRows, kScreenRows), std::min(WindowCols, kScreenCols)) != OK)
    throw StartFailure(errno);
  const bool was_too_small = TooSmall;
  TooSmall = WindowRows < kScreenRows || WindowCols < kScreenCols;
  if (was_too_small && !TooSmall) Decoder.DropPartial();  // a sequence begun blind
  Writer->Resize(WindowCols, WindowRows);
  FullRepaint = true;
}

// While only the request to enlarge shows, the operator cannot see what a key
// would do: keys are dropped, not kept for later. Ctrl-C still breaks.
void CursesTerminal::State::DropKeysWhileTooSmall() {
  if (!TooSmall) return;
  while (Decoder.HasKey()) Decoder.PopKey();
}

// Gives the terminal back as it was found (modes, the normal screen, the
// cursor). The alternate screen is blanked first: a terminal such as tmux
// keeps rows drawn there after a resize on the normal screen.
void CursesTerminal::State::LeaveFullScreen() {
  if (!HandedOver) ReleasePen();
  wclear(stdscr);
  wnoutrefresh(stdscr);
  doupdate();
  def_prog_mode();
  curs_set(1);
  endwin();
  FullRepaint = true;
}

// Takes the terminal again after LeaveFullScreen and repaints all of it.
void CursesTerminal::State::ResumeFullScreen() {
  reset_prog_mode();
  ResumeScreen();
  Decoder.DropPartial();
  Signals.TakeResize();  // the continue that brought us here: repainted below
  FollowWindowSize();    // a window change meanwhile sent no signal we saw
  Paint();
}

// SIGTSTP from outside (Ctrl-Z is a key in raw mode): the terminal is given
// back, the process stops, and once continued it takes the terminal again. A
// continue that came while the terminal was given back cancelled the stop:
// the terminal is taken again at once. The terminal stays held meanwhile, so
// that a further SIGTSTP waits for the next look.
void CursesTerminal::State::FollowStopRequest() {
  if (!Signals.StopRequested()) return;
  LeaveFullScreen();
  SignalWatcher::StopUnlessContinued();
  ResumeFullScreen();
}

// The terminal lent out and the child ended: line after what the child left
// on the normal screen, then one key, read without echo or Enter and dropped
// whole (with the rest of its sequence), and the line ended. Keys typed before
// the line showed do not count. Ctrl-C stays a signal, which ends the wait
// like any terminating signal or a lost terminal.
void CursesTerminal::State::AwaitKeyOnNormalScreen(std::string_view line) {
  struct termios normal {};
  const bool have_modes = tcgetattr(ReadFd, &normal) == 0;
  struct termios one_key = normal;
  one_key.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  one_key.c_cc[VMIN] = 1;
  one_key.c_cc[VTIME] = 0;
  if (have_modes) tcsetattr(ReadFd, TCSAFLUSH, &one_key);
  const int out = fileno(Out);
  (void)fflush(Out);
  (void)WriteAll(out, line);
  for (;;) {
    struct pollfd fds[2] = {{Signals.WakeFd(), POLLIN, 0}, {ReadFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
    if (fds[0].revents != 0) Signals.Drain();
    if (Signals.TerminateRequested()) break;
    if (fds[1].revents != 0 && DropAvailableInput()) break;
  }
  (void)WriteAll(out, "\r\n");
  if (have_modes) tcsetattr(ReadFd, TCSANOW, &normal);
}

// Reads and drops what the terminal has sent; true when that was something,
// or the terminal has gone.
bool CursesTerminal::State::DropAvailableInput() {
  bool any = false;
  char buffer[256];
  for (;;) {
    const ssize_t n = read(ReadFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno == EIO)) HungUp = true;
    if (n <= 0) return any || HungUp;
    any = true;
  }
}

void CursesTerminal::State::FollowResize() {
  if (Signals.TakeResize() && Started && !HandedOver) {
    FollowWindowSize();
    Paint();
  }
}

void CursesTerminal::State::ReadAvailable() {
  std::uint8_t buffer[256];
  for (;;) {
    const ssize_t n = read(ReadFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno == EIO)) HungUp = true;  // the terminal has gone
    if (n <= 0) return;
    const Millis now = NowMs();
    for (ssize_t i = 0; i < n; ++i) Decoder.Feed(buffer[i], now);
    DropKeysWhileTooSmall();
    if (n < static_cast<ssize_t>(sizeof buffer))
      return;  // all there was; poll says when more comes
  }
}

// Waits up to timeout ms (0: looks only) for a signal or for key bytes, and
// takes in what came. Nothing is read that poll did not report, so an idle wait
// costs one system call.
void CursesTerminal::State::Poll(int timeout) {
  struct pollfd fds[3] = {
      {Signals.WakeFd(), POLLIN, 0}, {Signals.StopFd(), POLLIN, 0}, {ReadFd, POLLIN, 0}};
  const nfds_t count = Started && !HandedOver ? 3 : 1;
  if (poll(fds, count, timeout) > 0) {
    if (fds[0].revents != 0) Signals.Drain();
    if (count == 3 && fds[2].revents != 0) ReadAvailable();
  }
  LastLook = NowMs();
  FollowStopRequest();
  FollowResize();
}

// Waits until deadline (-1: none), reading key bytes meanwhile; with until_key
// it returns as soon as a key code is queued. A terminating signal, Ctrl-C or a
// lost terminal ends any wait.
void CursesTerminal::State::WaitInput(Millis deadline, bool until_key) {
  for (;;) {
    const Millis now = NowMs();
    Decoder.Expire(now);
    DropKeysWhileTooSmall();
    if (Signals.TerminateRequested() || HungUp || Decoder.BreakSeen()) return;
    if (until_key && Decoder.HasKey()) return;
    if (deadline >= 0 && now >= deadline) return;
    Millis wake = deadline;
    if (const auto esc = Decoder.Deadline()) wake = wake < 0 ? *esc : std::min(wake, *esc);
    Poll(wake < 0 ? -1 : static_cast<int>(std::max<Millis>(0, wake - now)));
  }
}

CursesTerminal::CursesTerminal(SignalWatcher& signals) : state_(std::make_unique<State>(signals)) {}

CursesTerminal::~CursesTerminal() { Shutdown({}); }

void CursesTerminal::Show(const CellImage& image, int col, int row) {
  State& s = *state_;
  s.Start();
  s.Latest = image;
  s.CursorCol = col;
  s.CursorRow = row;
  s.HaveImage = true;
  s.Paint();
}

void CursesTerminal::Bell() {
  state_->Start();
  beep();
}

bool CursesTerminal::PollKey() { return PollKeyWithin(1).Waiting; }

// One poll(2) for the whole wait: the system wakes the program for a key, a
// signal, a window change or the end of the last quantum, and not for the
// quanta between.
KeyPoll CursesTerminal::PollKeyWithin(int quanta) {
  State& s = *state_;
  s.Start();
  const Millis start = NowMs();
  if (!s.Decoder.HasKey()) s.WaitInput(QuantumBoundaryAfter(start, quanta), true);
  return {s.Decoder.HasKey(), QuantaPassed(start, NowMs(), quanta)};
}

int CursesTerminal::ReadKey() {
  State& s = *state_;
  s.Start();
  for (;;) {
    if (BreakRequested()) return -1;
    if (s.Decoder.HasKey()) return s.Decoder.PopKey();
    s.WaitInput(-1, true);
  }
}

void CursesTerminal::IdleQuantum() { state_->WaitInput(NextQuantumBoundary(), false); }

void CursesTerminal::Sleep(unsigned ms) {
  State& s = *state_;
  const Millis deadline = NowMs() + ms;
  for (Millis now = NowMs(); now < deadline && !s.Signals.TerminateRequested(); now = NowMs())
    s.Poll(static_cast<int>(deadline - now));  // keys typed meanwhile are queued
}

bool CursesTerminal::BreakRequested() {
  State& s = *state_;
  if (s.Signals.TerminateRequested()) return true;
  // Every console operation asks; the terminal is looked at once a
  // millisecond at most, so that drawing a screen costs no system call per
  // operation.
  const Millis now = NowMs();
  if (now != s.LastLook) s.Poll(0);
  return s.Signals.TerminateRequested() || s.Decoder.BreakSeen() || s.HungUp;
}

void CursesTerminal::HandOver() {
  State& s = *state_;
  if (!s.Started || s.HandedOver) return;
  s.LeaveFullScreen();
  s.Signals.HoldTerminal(false);
  s.HandedOver = true;
}

void CursesTerminal::TakeBack() {
  State& s = *state_;
  if (!s.Started || !s.HandedOver) return;
  s.HandedOver = false;
  s.Signals.HoldTerminal(true);
  s.ResumeFullScreen();
}

void CursesTerminal::AwaitKeyAfterChild(std::string_view line) {
  State& s = *state_;
  if (s.Started && s.HandedOver) s.AwaitKeyOnNormalScreen(line);
}

void CursesTerminal::Shutdown(std::string_view farewell,
                              std::optional<std::uint8_t> farewell_attr) {
  State& s = *state_;
  if (s.ShutDown) return;
  s.ShutDown = true;
  DisarmCrashRestore();
  std::string pen;
  std::string reset;
  if (s.Started) {
    if (farewell_attr) {
      pen = s.PenFor(*farewell_attr);
      reset = TerminfoString("sgr0");
    }
    if (s.HandedOver) reset_prog_mode();
    s.LeaveFullScreen();
    s.Signals.HoldTerminal(false);
    delscreen(s.Screen);
    s.Screen = nullptr;
  }
  if (!farewell.empty()) {
    int fd = s.Out ? fileno(s.Out) : open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fd = STDERR_FILENO;
    // The farewell is the last output: a terminal that failed it has no other.
    if (s.Out) (void)fflush(s.Out);
    WriteAll(fd, FarewellText(farewell, s.Charset, pen, reset));
    if (!s.Out && fd != STDERR_FILENO) close(fd);
  }
  // Closing on the way out: whatever fails, the streams are gone either way.
  if (s.Out) (void)fclose(s.Out);
  if (s.In) (void)fclose(s.In);
  if (s.ReadFd >= 0) close(s.ReadFd);
  s.Out = s.In = nullptr;
  s.ReadFd = -1;
}

}  // namespace filedesk

#include "console/curses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "console/glyph_form.h"
#include "console/key_decoder.h"
#include "console/screen_writer.h"
#include "console/unique_fd.h"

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

// Text-mode colour order to the terminal's (ANSI) order.
constexpr std::array<short, 8> kAnsi = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                        COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class Palette { kSixteen, kEight, kMono };

// Code page 437 text for the normal screen: its glyphs, with CR and LF kept.
// Each line's text is drawn with pen and followed by reset, so that the line
// ends, and what the shell writes next, have the terminal's own colours.
std::string FarewellText(std::string_view text, GlyphCharset charset, const std::string& pen,
                         const std::string& reset) {
  std::string out;
  bool in_line = false;
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    const bool line_end = byte == '\r' || byte == '\n';
    if (line_end && in_line) out += reset;
    if (!line_end && !in_line) out += pen;
    in_line = !line_end;
    if (line_end)
      out += c;
    else
      out += PlainGlyphBytes(byte, charset);
  }
  if (in_line) out += reset;
  return out;
}

// A crash must still give the terminal back. The handlers of the fatal signals
// can reach only static storage and async-signal-safe calls, so the modes to
// restore and the bytes that leave the full-screen view are prepared here first.
struct EmergencyRestore {
  volatile int Fd = -1;
  struct termios Modes {};
  char Reset[256] = {};
  std::size_t ResetLength = 0;
};
EmergencyRestore g_emergency;

// The crashes, and the two other signals whose default is a core dump that no
// key sends: a breakpoint trap and a bad system call.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

extern "C" void OnFatalSignal(int signo) {
  if (g_emergency.Fd >= 0) {
    tcsetattr(g_emergency.Fd, TCSANOW, &g_emergency.Modes);
    [[maybe_unused]] const auto ignored =
        write(g_emergency.Fd, g_emergency.Reset, g_emergency.ResetLength);
  }
  // Should either of these fail, the handler of a crash has nothing left to try.
  (void)signal(signo, SIG_DFL);
  (void)raise(signo);
}

// Terminfo text without its padding marks ("$<5>").
std::string WithoutPadding(const char* value) {
  std::string text;
  for (const char* c = value; *c; ++c) {
    if (c[0] == '$' && c[1] == '<') {
      while (*c && *c != '>') ++c;
      if (!*c) break;
      continue;
    }
    text += *c;
  }
  return text;
}

const char* TerminfoRaw(const char* name) {
  char* value = tigetstr(name);
  // (char*)-1 is curses' own "not a string capability" mark, not an address.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

// A terminfo string without its padding marks, or nothing.
std::string TerminfoString(const char* name) {
  const char* value = TerminfoRaw(name);
  return value ? WithoutPadding(value) : std::string();
}

bool TerminfoFlag(const char* name) { return tigetflag(name) > 0; }

// A parameterised terminfo string filled in, or nothing when the terminal
// lacks it.
std::string Terminfo1(const char* name, int p1) {
  const char* value = TerminfoRaw(name);
  if (!value) return {};
  const char* filled = tiparm(value, p1);
  return filled ? WithoutPadding(filled) : std::string();
}

std::string Terminfo2(const char* name, int p1, int p2) {
  const char* value = TerminfoRaw(name);
  if (!value) return {};
  const char* filled = tiparm(value, p1, p2);
  return filled ? WithoutPadding(filled) : std::string();
}

std::string TermName() {
  const char* term = std::getenv("TERM");
  return std::string("the terminal type TERM=") + (term ? term : "(unset)");
}

// A terminal must be known and able to move its cursor to show the screen at
// all. Looked at before anything is sent to it, so a refused terminal gets
// not a byte.
void RequireUsableTerminal(int fd) {
  int status = 0;
  if (setupterm(nullptr, fd, &status) != OK)
    throw std::runtime_error(TermName() + " is not known here");
  const bool addressable = !TerminfoString("cup").empty();
  del_curterm(cur_term);
  if (!addressable) throw std::runtime_error(TermName() + " cannot move the cursor");
}

// Called with the modes found at start, once the terminal description is known.
void ArmEmergencyRestore(int fd, const struct termios& found) {
  // The alternate screen blanked before it is left, as on the way out.
  const std::string reset = TerminfoString("sgr0") + TerminfoString("clear") +
                            TerminfoString("rmcup") + TerminfoString("cnorm");
  if (reset.size() > sizeof g_emergency.Reset) return;
  std::copy(reset.begin(), reset.end(), g_emergency.Reset);
  g_emergency.ResetLength = reset.size();
  g_emergency.Modes = found;
  g_emergency.Fd = fd;
  for (int signo : kFatalSignals) {
    struct sigaction current {};
    sigaction(signo, nullptr, &current);
    if (current.sa_handler != SIG_DFL) continue;  // a sanitizer's own handler stays
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
  }
}

// The colours the terminal can show: sixteen foregrounds, eight with bold for
// the bright ones, or none (bold and reverse stand in for them).
Palette ChoosePalette() {
  const int colours = tigetnum("colors");
  const bool ansi = TerminfoRaw("setaf") && TerminfoRaw("setab");
  if (ansi && colours >= 16) return Palette::kSixteen;
  if (colours >= 8 && (ansi || (TerminfoRaw("setf") && TerminfoRaw("setb"))))
    return Palette::kEight;
  return Palette::kMono;
}

// The pen a cell in attr needs on this palette.
CellPen PenOf(std::uint8_t attr, Palette palette) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  CellPen pen;
  pen.Blink = (attr & kBlinkBit) != 0;
  switch (palette) {
    case Palette::kSixteen:
      pen.Fg = fg;
      pen.Bg = bg;
      break;
    case Palette::kEight:
      pen.Fg = fg % 8;
      pen.Bg = bg;
      pen.Bold = fg >= 8;
      break;
    case Palette::kMono:
      pen.Bold = fg >= 8;
      pen.Reverse = bg != 0;
      break;
  }
  return pen;
}

// The sequence that sets text-mode colour n (0-15, or 0-7 for a background):
// in the terminal's ANSI order, or its own (text-mode) order when it has only
// that.
std::string ColourSequence(bool background, int n) {
  if (TerminfoRaw(background ? "setab" : "setaf"))
    return Terminfo1(background ? "setab" : "setaf", kAnsi[n % 8] + (n >= 8 ? 8 : 0));
  return Terminfo1(background ? "setb" : "setf", n % 8);
}

// A relative move by n cells: the one-cell form where the terminal has one,
// except a cursor-down that is a line feed (the terminal may turn it into a
// new line).
std::string Moving(const char* many, const char* one, int n) {
  if (n == 1 && one) {
    std::string single = TerminfoString(one);
    if (!single.empty() && single.find('\n') == std::string::npos) return single;
  }
  return Terminfo1(many, n);
}

TerminalDialect DialectFromTerminfo(Palette palette) {
  TerminalDialect d;
  d.Cols = COLS;
  d.Rows = LINES;
  d.LastCellScrolls = TerminfoFlag("am") && !TerminfoFlag("xenl");
  d.ErasesInPenBackground = TerminfoFlag("bce");
  d.ClearScreen = TerminfoString("clear");
  d.ClearToEol = TerminfoString("el");
  d.AttrsOff = TerminfoString("sgr0");
  d.ColoursOff = TerminfoString("op");
  d.Bold = TerminfoString("bold");
  // A flagged file must stand out on a terminal without blink: underlined,
  // else in standout.
  for (const char* cap : {"blink", "smul", "smso"})
    if (d.Blink.empty()) d.Blink = TerminfoString(cap);
  d.Reverse = TerminfoString("rev");
  d.AltCharsetOn = TerminfoString("smacs");
  d.AltCharsetOff = TerminfoString("rmacs");
  d.AttrsOffEndsAltCharset =
      !d.AltCharsetOff.empty() && d.AttrsOff.find(d.AltCharsetOff) != std::string::npos;
  if (palette != Palette::kMono) {
    for (int n = 0; n < (palette == Palette::kSixteen ? 16 : 8); ++n)
      d.Foreground[static_cast<std::size_t>(n)] = ColourSequence(false, n);
    for (int n = 0; n < 8; ++n) d.Background[static_cast<std::size_t>(n)] = ColourSequence(true, n);
  }
  d.CarriageReturn = TerminfoString("cr");
  d.MoveTo = [](int row, int col) { return Terminfo2("cup", row - 1, col - 1); };
  d.ToColumn = [](int col) { return Terminfo1("hpa", col - 1); };
  d.ToRow = [](int row) { return Terminfo1("vpa", row - 1); };
  d.Right = [](int n) { return Moving("cuf", "cuf1", n); };
  d.Left = [](int n) { return Moving("cub", "cub1", n); };
  d.Down = [](int n) { return Moving("cud", nullptr, n); };
  d.Up = [](int n) { return Moving("cuu", "cuu1", n); };
  return d;
}

// Each byte's glyph goes out in the chosen character set, with the terminal's
// line drawing only where its acsc maps that glyph.
ScreenWriter MakeScreenWriter(Palette palette, GlyphCharset charset) {
  const LineDrawing drawing =
      ParseLineDrawing(TerminfoString("acsc"), !TerminfoString("smacs").empty());
  std::array<CellPen, 256> pens{};
  std::array<GlyphBytes, 256> glyphs{};
  for (int b = 0; b < 256; ++b) {
    pens[static_cast<std::size_t>(b)] = PenOf(static_cast<std::uint8_t>(b), palette);
    glyphs[static_cast<std::size_t>(b)] =
        GlyphFormOf(static_cast<std::uint8_t>(b), charset, drawing);
  }
  return ScreenWriter(DialectFromTerminfo(palette), pens, std::move(glyphs));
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
  std::optional<ScreenWriter> Writer;
  KeyDecoder Decoder{KeyDecoder::EscapeDelayFrom(std::getenv("ESCDELAY"))};

  CellImage Latest;  // the image last given to Show
  int CursorCol = 1;
  int CursorRow = 1;
  bool HaveImage = false;
  CellImage Painted;  // what the terminal shows, unless FullRepaint
  bool FullRepaint = true;
  bool TooSmall = false;
  Millis LastLook = -1;  // when Poll last looked at the terminal

  void Start();
  std::string PenFor(std::uint8_t attr) const;
  void Paint();
  void WriteOut(const std::string& bytes);
  void ReleasePen();
  void ResumeScreen();
  void ShowEnlargeRequest();
  void FollowWindowSize();
  void FollowResize();
  void DropKeysWhileTooSmall();
  void LeaveFullScreen();
  void ResumeFullScreen();
  void FollowStopRequest();
  void ReadAvailable();
  void Poll(int timeout);
  void WaitInput(Millis deadline, bool until_key);
};

void CursesTerminal::State::Start() {
  if (Started) return;
  const int out_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ReadFd = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (out_fd < 0 || ReadFd < 0)
    throw std::runtime_error(std::string("cannot open the terminal /dev/tty: ") +
                             std::strerror(errno));
  Out = fdopen(out_fd, "w");
  In = fdopen(dup(out_fd), "r");
  // A locale the system lacks leaves "C", whose codeset the next line reads
  // as ASCII: the stand-ins are the answer to that failure.
  (void)std::setlocale(LC_ALL, "");
  Charset = ChooseGlyphCharset(std::getenv("FILEDESK_CHARSET"), nl_langinfo(CODESET));
  struct termios found {};
  tcgetattr(out_fd, &found);
  RequireUsableTerminal(out_fd);
  use_tioctl(TRUE);
  Screen = newterm(nullptr, Out, In);
  if (!Screen) throw std::runtime_error(TermName() + " is not known here");
  set_term(Screen);
  Started = true;
  Signals.HoldTerminal(true);
  ArmEmergencyRestore(out_fd, found);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  curs_set(1);
  Colours = ChoosePalette();
  Writer.emplace(MakeScreenWriter(Colours, Charset));
  TooSmall = LINES < kScreenRows || COLS < kScreenCols;
}

// The terminal's own sequence for attr's colours, as the palette draws a cell.
std::string CursesTerminal::State::PenFor(std::uint8_t attr) const {
  const CellPen cell = PenOf(attr, Colours);
  std::string pen;
  if (cell.Blink) pen += TerminfoString("blink");
  if (cell.Bold) pen += TerminfoString("bold");
  if (cell.Reverse) pen += TerminfoString("rev");
  if (cell.Fg >= 0) pen += ColourSequence(false, cell.Fg);
  if (cell.Bg >= 0) pen += ColourSequence(true, cell.Bg);
  return pen;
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
  Writer->Forget();
  FullRepaint = true;
}

void CursesTerminal::State::ShowEnlargeRequest() {
  ReleasePen();
  clearok(curscr, TRUE);
  werase(stdscr);
  const std::string size = std::to_string(COLS) + " x " + std::to_string(LINES);
  mvwaddnstr(stdscr, 0, 0, "Please enlarge this terminal", COLS);
  if (LINES > 1) mvwaddnstr(stdscr, 1, 0, ("to 80 x 25 (now " + size + ").").c_str(), COLS);
  wnoutrefresh(stdscr);
  doupdate();
  Writer->Forget();
  FullRepaint = true;  // the image comes back whole
}

void CursesTerminal::State::FollowWindowSize() {
  struct winsize size {};
  if (ioctl(ReadFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  const bool was_too_small = TooSmall;
  TooSmall = LINES < kScreenRows || COLS < kScreenCols;
  if (was_too_small && !TooSmall) Decoder.DropPartial();  // a sequence begun blind
  Writer->Resize(COLS, LINES);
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
  Signals.HoldTerminal(false);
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
  Signals.HoldTerminal(true);
  ResumeScreen();
  Decoder.DropPartial();
  Signals.TakeResize();  // the continue that brought us here: repainted below
  FollowWindowSize();    // a window change meanwhile sent no signal we saw
  Paint();
}

// SIGTSTP from outside (Ctrl-Z is a key in raw mode): the terminal is given
// back, the process stops, and once continued it takes the terminal again.
void CursesTerminal::State::FollowStopRequest() {
  if (!Signals.TakeStopRequest()) return;
  if (!Started || HandedOver) {
    SignalWatcher::StopProcess();
    return;
  }
  LeaveFullScreen();
  SignalWatcher::StopProcess();
  ResumeFullScreen();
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
  struct pollfd fds[2] = {{Signals.WakeFd(), POLLIN, 0}, {ReadFd, POLLIN, 0}};
  const nfds_t count = Started && !HandedOver ? 2 : 1;
  if (poll(fds, count, timeout) > 0) {
    if (fds[0].revents != 0) Signals.Drain();
    if (count == 2 && fds[1].revents != 0) ReadAvailable();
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
  s.HandedOver = true;
}

void CursesTerminal::TakeBack() {
  State& s = *state_;
  if (!s.Started || !s.HandedOver) return;
  s.HandedOver = false;
  s.ResumeFullScreen();
}

void CursesTerminal::Shutdown(std::string_view farewell,
                              std::optional<std::uint8_t> farewell_attr) {
  State& s = *state_;
  if (s.ShutDown) return;
  s.ShutDown = true;
  g_emergency.Fd = -1;
  std::string pen;
  std::string reset;
  if (s.Started) {
    if (farewell_attr) {
      pen = s.PenFor(*farewell_attr);
      reset = TerminfoString("sgr0");
    }
    if (s.HandedOver) reset_prog_mode();
    s.LeaveFullScreen();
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

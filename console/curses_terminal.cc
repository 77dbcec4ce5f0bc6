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
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include "console/cp437.h"
#include "console/key_decoder.h"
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

// Text-mode colour order to the terminal's (ANSI) order.
constexpr std::array<short, 8> kAnsi = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                        COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

enum class Palette { kSixteen, kEight, kMono };

struct Glyph {
  wchar_t Wch = L' ';
  attr_t Attrs = 0;  // A_ALTCHARSET for line drawing from the terminal's own set
};

// Line drawing and block glyphs the terminal's alternate character set has, for
// locales without UTF-8.
// clang-format off
const cchar_t* AlternateGlyph(std::uint8_t byte) {
  switch (byte) {
    case 0xC4: return WACS_HLINE;
    case 0xB3: return WACS_VLINE;
    case 0xDA: return WACS_ULCORNER;
    case 0xBF: return WACS_URCORNER;
    case 0xC0: return WACS_LLCORNER;
    case 0xD9: return WACS_LRCORNER;
    case 0xC3: return WACS_LTEE;
    case 0xB4: return WACS_RTEE;
    case 0xC2: return WACS_TTEE;
    case 0xC1: return WACS_BTEE;
    case 0xC5: return WACS_PLUS;
    case 0xCD: return WACS_D_HLINE;
    case 0xBA: return WACS_D_VLINE;
    case 0xC9: return WACS_D_ULCORNER;
    case 0xBB: return WACS_D_URCORNER;
    case 0xC8: return WACS_D_LLCORNER;
    case 0xBC: return WACS_D_LRCORNER;
    case 0xCC: return WACS_D_LTEE;
    case 0xB9: return WACS_D_RTEE;
    case 0xCB: return WACS_D_TTEE;
    case 0xCA: return WACS_D_BTEE;
    case 0xCE: return WACS_D_PLUS;
    case 0xDB: return WACS_BLOCK;
    case 0xB0: case 0xB1: case 0xB2: return WACS_CKBOARD;
    case 0xF8: return WACS_DEGREE;
    case 0xF1: return WACS_PLMINUS;
    case 0xF3: return WACS_LEQUAL;
    case 0xF2: return WACS_GEQUAL;
    case 0xE3: return WACS_PI;
    case 0x9C: return WACS_STERLING;
    case 0x07: case 0xF9: case 0xFA: return WACS_BULLET;
    case 0x18: case 0x1E: return WACS_UARROW;
    case 0x19: case 0x1F: return WACS_DARROW;
    case 0x1A: case 0x10: return WACS_RARROW;
    case 0x1B: case 0x11: return WACS_LARROW;
    default: return nullptr;
  }
}
// clang-format on

Glyph GlyphOf(std::uint8_t byte, bool utf8) {
  if (utf8) return {static_cast<wchar_t>(Cp437Glyph(byte)), 0};
  if (const cchar_t* alt = AlternateGlyph(byte)) {
    wchar_t wch[CCHARW_MAX + 1] = {};
    attr_t attrs = 0;
    short pair = 0;
    getcchar(alt, wch, &attrs, &pair, nullptr);
    return {wch[0], attrs & A_ALTCHARSET};
  }
  return {static_cast<wchar_t>(Cp437AsciiFallback(byte)), 0};
}

// Code page 437 text for the normal screen: its glyphs, with CR and LF kept.
std::string FarewellText(std::string_view text, bool utf8) {
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte == '\r' || byte == '\n')
      out += c;
    else if (utf8)
      out += EncodeUtf8(Cp437Glyph(byte));
    else
      out += Cp437AsciiFallback(byte);
  }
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

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

extern "C" void OnFatalSignal(int signo) {
  if (g_emergency.Fd >= 0) {
    tcsetattr(g_emergency.Fd, TCSANOW, &g_emergency.Modes);
    [[maybe_unused]] const auto ignored =
        write(g_emergency.Fd, g_emergency.Reset, g_emergency.ResetLength);
  }
  // Nothing is left to do should these fail: the program is going down.
  (void)signal(signo, SIG_DFL);
  (void)raise(signo);
}

// A terminfo string without its padding marks ("$<5>"), or nothing.
std::string TerminfoString(const char* name) {
  char* value = tigetstr(name);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): tigetstr's (char*)-1 means no string capability
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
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

// Called with the modes found at start, once the terminal description is known.
void ArmEmergencyRestore(int fd, const struct termios& found) {
  const std::string reset =
      TerminfoString("rmcup") + TerminfoString("sgr0") + TerminfoString("cnorm");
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
  bool Utf8 = true;
  Palette Colours = Palette::kSixteen;
  std::array<Glyph, 256> Glyphs{};
  KeyDecoder Decoder;

  CellImage Latest;  // the image last given to Show
  int CursorCol = 1;
  int CursorRow = 1;
  bool HaveImage = false;
  CellImage Painted;  // what the terminal shows, unless FullRepaint
  bool FullRepaint = true;
  bool TooSmall = false;

  void Start();
  void SetUpColours();
  void CellLook(std::uint8_t attr, attr_t& attrs, short& pair) const;
  void Paint();
  void ShowEnlargeRequest();
  void FollowWindowSize();
  void FollowResize();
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
  // A locale that cannot be set leaves "C", whose code set the next line reads.
  (void)std::setlocale(LC_ALL, "");
  Utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  struct termios found {};
  tcgetattr(out_fd, &found);
  use_tioctl(TRUE);
  Screen = newterm(nullptr, Out, In);
  if (!Screen) {
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("the terminal type TERM=") + (term ? term : "(unset)") +
                             " is not known here");
  }
  set_term(Screen);
  Started = true;
  ArmEmergencyRestore(out_fd, found);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  curs_set(1);
  SetUpColours();
  for (int b = 0; b < 256; ++b) Glyphs[b] = GlyphOf(static_cast<std::uint8_t>(b), Utf8);
  TooSmall = LINES < kScreenRows || COLS < kScreenCols;
}

void CursesTerminal::State::SetUpColours() {
  if (!has_colors()) {
    Colours = Palette::kMono;
    return;
  }
  start_color();
  if (COLORS >= 16 && COLOR_PAIRS > 128) {
    Colours = Palette::kSixteen;
    for (short fg = 0; fg < 16; ++fg)
      for (short bg = 0; bg < 8; ++bg)
        init_pair(static_cast<short>(1 + fg * 8 + bg),
                  static_cast<short>(kAnsi[fg % 8] + (fg >= 8 ? 8 : 0)), kAnsi[bg]);
  } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
    Colours = Palette::kEight;
    assume_default_colors(COLOR_BLACK, COLOR_BLACK);  // pair 0 is black on black
    for (short fg = 0; fg < 8; ++fg)
      for (short bg = 0; bg < 8; ++bg)
        if (fg * 8 + bg != 0) init_pair(static_cast<short>(fg * 8 + bg), kAnsi[fg], kAnsi[bg]);
  } else {
    Colours = Palette::kMono;
  }
}

void CursesTerminal::State::CellLook(std::uint8_t attr, attr_t& attrs, short& pair) const {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  attrs = (attr & kBlinkBit) ? A_BLINK : A_NORMAL;
  switch (Colours) {
    case Palette::kSixteen: pair = static_cast<short>(1 + fg * 8 + bg); break;
    case Palette::kEight:
      pair = static_cast<short>((fg % 8) * 8 + bg);
      if (fg >= 8) attrs |= A_BOLD;
      break;
    case Palette::kMono:
      pair = 0;
      if (fg >= 8) attrs |= A_BOLD;
      if (bg != 0) attrs |= A_REVERSE;
      break;
  }
}

void CursesTerminal::State::Paint() {
  if (!HaveImage || HandedOver) return;
  if (TooSmall) {
    ShowEnlargeRequest();
    return;
  }
  if (FullRepaint) clearok(curscr, TRUE);
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      const std::uint8_t ch = Latest.Char(col, row);
      const std::uint8_t attr = Latest.Attr(col, row);
      if (!FullRepaint && ch == Painted.Char(col, row) && attr == Painted.Attr(col, row)) continue;
      attr_t attrs = 0;
      short pair = 0;
      CellLook(attr, attrs, pair);
      const Glyph& glyph = Glyphs[ch];
      const wchar_t text[2] = {glyph.Wch, L'\0'};
      cchar_t cell;
      setcchar(&cell, text, attrs | glyph.Attrs, pair, nullptr);
      mvwadd_wch(stdscr, row - 1, col - 1, &cell);  // ERR in the bottom-right cell, yet drawn
    }
  wmove(stdscr, CursorRow - 1, CursorCol - 1);
  wnoutrefresh(stdscr);
  doupdate();
  Painted = Latest;
  FullRepaint = false;
}

void CursesTerminal::State::ShowEnlargeRequest() {
  werase(stdscr);
  const std::string size = std::to_string(COLS) + " x " + std::to_string(LINES);
  mvwaddnstr(stdscr, 0, 0, "Please enlarge this terminal", COLS);
  if (LINES > 1) mvwaddnstr(stdscr, 1, 0, ("to 80 x 25 (now " + size + ").").c_str(), COLS);
  wnoutrefresh(stdscr);
  doupdate();
  FullRepaint = true;  // the image comes back whole
}

void CursesTerminal::State::FollowWindowSize() {
  struct winsize size {};
  if (ioctl(ReadFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  TooSmall = LINES < kScreenRows || COLS < kScreenCols;
  FullRepaint = true;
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
  FollowResize();
}

// Waits until deadline (-1: none), reading key bytes meanwhile; with until_key
// it returns as soon as a key code is queued. A terminating signal, Ctrl-C or a
// lost terminal ends any wait.
void CursesTerminal::State::WaitInput(Millis deadline, bool until_key) {
  for (;;) {
    const Millis now = NowMs();
    Decoder.Expire(now);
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

bool CursesTerminal::PollKey() {
  State& s = *state_;
  s.Start();
  if (!s.Decoder.HasKey()) s.WaitInput(NextQuantumBoundary(), true);
  return s.Decoder.HasKey();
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
  s.Poll(0);
  return s.Signals.TerminateRequested() || s.Decoder.BreakSeen() || s.HungUp;
}

void CursesTerminal::HandOver() {
  State& s = *state_;
  if (!s.Started || s.HandedOver) return;
  def_prog_mode();
  endwin();
  s.HandedOver = true;
}

void CursesTerminal::TakeBack() {
  State& s = *state_;
  if (!s.Started || !s.HandedOver) return;
  s.HandedOver = false;
  reset_prog_mode();
  s.Decoder.DropPartial();
  // A window change while the child ran sends no signal we saw; look again.
  s.FollowWindowSize();
}

void CursesTerminal::Shutdown(std::string_view farewell) {
  State& s = *state_;
  if (s.ShutDown) return;
  s.ShutDown = true;
  g_emergency.Fd = -1;
  if (s.Started) {
    if (s.HandedOver) reset_prog_mode();
    curs_set(1);
    endwin();
    delscreen(s.Screen);
    s.Screen = nullptr;
  }
  // The terminal may be gone by now: a failed flush or close has no one left to
  // tell, and the farewell falls back to standard error.
  if (!farewell.empty()) {
    int fd = s.Out ? fileno(s.Out) : open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fd = STDERR_FILENO;
    if (s.Out) (void)fflush(s.Out);
    WriteAll(fd, FarewellText(farewell, s.Utf8));
    if (!s.Out && fd != STDERR_FILENO) close(fd);
  }
  if (s.Out) (void)fclose(s.Out);
  if (s.In) (void)fclose(s.In);
  if (s.ReadFd >= 0) close(s.ReadFd);
  s.Out = s.In = nullptr;
  s.ReadFd = -1;
}

}  // namespace filedesk

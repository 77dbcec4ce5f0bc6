#include "console/terminfo_dialect.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/cell_image.h"

namespace filedesk {

namespace {

// Text-mode colour order to the terminal's (ANSI) order.
constexpr std::array<short, 8> kAnsi = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                        COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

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

bool TerminfoFlag(const char* name) { return tigetflag(name) > 0; }

// Whether a parameterised string takes a string parameter (%s, or %l for its
// length): tiparm would take the number given for it as an address.
bool TakesStringParameter(const char* value) {
  for (const char* c = value; *c; ++c) {
    if (c[0] != '%' || !c[1]) continue;
    if (c[1] == 's' || c[1] == 'l') return true;
    ++c;  // %% and the other operators
  }
  return false;
}

// A parameterised terminfo string of numbers, or nothing.
const char* TerminfoNumeric(const char* name) {
  const char* value = TerminfoRaw(name);
  return value && !TakesStringParameter(value) ? value : nullptr;
}

// A parameterised terminfo string filled in, or nothing when the terminal
// lacks it.
std::string Terminfo1(const char* name, int p1) {
  const char* value = TerminfoNumeric(name);
  if (!value) return {};
  const char* filled = tiparm(value, p1);
  return filled ? WithoutPadding(filled) : std::string();
}

std::string Terminfo2(const char* name, int p1, int p2) {
  const char* value = TerminfoNumeric(name);
  if (!value) return {};
  const char* filled = tiparm(value, p1, p2);
  return filled ? WithoutPadding(filled) : std::string();
}

std::string TermName() {
  const char* term = std::getenv("TERM");
  return std::string("the terminal type TERM=") + (term ? term : "(unset)");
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

}  // namespace

// A terminfo string without its padding marks, or nothing.
std::string TerminfoString(const char* name) {
  const char* value = TerminfoRaw(name);
  return value ? WithoutPadding(value) : std::string();
}

// Why the terminal library could not start on the terminal: memory it could
// not get, or a terminal type without an entry here (the entries come from
// packages or from a directory of the sysop's own). The library says which
// only by errno.
std::runtime_error StartFailure(int error) {
  if (error == ENOMEM)
    return std::runtime_error("out of memory for " + TermName() + ": " + std::strerror(error) +
                              "; raise the memory limit of the board's doors (ulimit -v, the "
                              "service's limit) or free memory");
  return std::runtime_error(TermName() +
                            " is not known here; install its terminfo entry (Debian's "
                            "ncurses-term package holds many) or point TERMINFO at a directory "
                            "that holds it");
}

// A terminal must be known and able to move its cursor to show the screen at
// all. Looked at before anything is sent to it, so a refused terminal gets
// not a byte.
void RequireUsableTerminal(int fd) {
  int status = 0;
  errno = 0;
  if (setupterm(nullptr, fd, &status) != OK) throw StartFailure(errno);
  const char* cup = TerminfoRaw("cup");
  const bool addressable = cup && *cup;
  const bool numeric = addressable && !TakesStringParameter(cup);
  del_curterm(cur_term);
  constexpr const char* kSetTerm =
      "; set TERM to the type of the terminal in use (such as xterm or ansi)";
  if (!addressable) throw std::runtime_error(TermName() + " cannot move the cursor" + kSetTerm);
  if (!numeric)
    throw std::runtime_error(TermName() + " moves the cursor by a string parameter (cup)" +
                             kSetTerm);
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

// The terminal's own sequence for attr's colours, as the palette draws a cell.
std::string PenSequence(std::uint8_t attr, Palette palette) {
  const CellPen cell = PenOf(attr, palette);
  std::string pen;
  if (cell.Blink) pen += TerminfoString("blink");
  if (cell.Bold) pen += TerminfoString("bold");
  if (cell.Reverse) pen += TerminfoString("rev");
  if (cell.Fg >= 0) pen += ColourSequence(false, cell.Fg);
  if (cell.Bg >= 0) pen += ColourSequence(true, cell.Bg);
  return pen;
}

TerminalDialect DialectFromTerminfo(Palette palette) {
  TerminalDialect d;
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

std::string ScrollRegionOf(int rows) { return Terminfo2("csr", 0, rows - 1); }

// Each byte's glyph goes out in the chosen character set, with the terminal's
// line drawing only where its acsc maps that glyph.
std::unique_ptr<ScreenWriter> MakeScreenWriter(Palette palette, GlyphCharset charset) {
  const LineDrawing drawing =
      ParseLineDrawing(TerminfoString("acsc"), !TerminfoString("smacs").empty());
  std::array<CellPen, 256> pens{};
  std::array<GlyphBytes, 256> glyphs{};
  for (int b = 0; b < 256; ++b) {
    pens[static_cast<std::size_t>(b)] = PenOf(static_cast<std::uint8_t>(b), palette);
    glyphs[static_cast<std::size_t>(b)] =
        GlyphFormOf(static_cast<std::uint8_t>(b), charset, drawing);
  }
  return std::make_unique<ScreenWriter>(DialectFromTerminfo(palette), pens, glyphs);
}

}  // namespace filedesk

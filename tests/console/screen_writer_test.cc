// The bytes an update sends: only the cells that changed, only the parts of the
// pen that changed, and the terminal left as the image has it. The exact bytes
// of the common updates, and a long run of updates played on libvterm, screen
// compared with image after each.
#include "console/screen_writer.h"

#include <vterm.h>

#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "base/cp437.h"

namespace filedesk {
namespace {

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // text-mode colour to ANSI, and back

std::string Csi(const std::string& body) { return "\x1b[" + body; }

// What terminfo has for xterm-256color, padding-free.
TerminalDialect XtermDialect() {
  TerminalDialect d;
  d.ErasesInPenBackground = true;
  d.ClearScreen = Csi("H") + Csi("2J");
  d.ClearToEol = Csi("K");
  d.AttrsOff = "\x1b(B" + Csi("m");
  d.ColoursOff = Csi("39;49m");
  d.Bold = Csi("1m");
  d.Blink = Csi("5m");
  d.Reverse = Csi("7m");
  d.AltCharsetOn = "\x1b(0";
  d.AltCharsetOff = "\x1b(B";
  d.AttrsOffEndsAltCharset = true;
  for (int n = 0; n < 16; ++n)
    d.Foreground[static_cast<std::size_t>(n)] =
        Csi((n < 8 ? "3" : "9") + std::to_string(kAnsi[n % 8]) + "m");
  for (int n = 0; n < 8; ++n)
    d.Background[static_cast<std::size_t>(n)] = Csi("4" + std::to_string(kAnsi[n]) + "m");
  d.CarriageReturn = "\r";
  auto n_or_one = [](int n, const char* final, const std::string& one) {
    return n == 1 ? one : Csi(std::to_string(n) + final);
  };
  d.MoveTo = [](int row, int col) {
    return Csi(std::to_string(row) + ";" + std::to_string(col) + "H");
  };
  d.ToColumn = [](int col) { return Csi(std::to_string(col) + "G"); };
  d.ToRow = [](int row) { return Csi(std::to_string(row) + "d"); };
  d.Right = [=](int n) { return n_or_one(n, "C", Csi("C")); };
  d.Left = [=](int n) { return n_or_one(n, "D", "\b"); };
  d.Down = [](int n) { return Csi(std::to_string(n) + "B"); };
  d.Up = [=](int n) { return n_or_one(n, "A", Csi("A")); };
  return d;
}

// Sixteen colours, or eight with bold for the bright foregrounds.
std::array<CellPen, 256> Pens(bool sixteen) {
  std::array<CellPen, 256> pens{};
  for (int a = 0; a < 256; ++a) {
    CellPen& pen = pens[static_cast<std::size_t>(a)];
    pen.Fg = sixteen ? a & 0x0F : (a & 0x0F) % 8;
    pen.Bold = !sixteen && (a & 0x0F) >= 8;
    pen.Bg = (a >> 4) & 0x07;
    pen.Blink = (a & 0x80) != 0;
  }
  return pens;
}

std::array<GlyphBytes, 256> Utf8Glyphs() {
  std::array<GlyphBytes, 256> glyphs{};
  for (int b = 0; b < 256; ++b) {
    const char32_t glyph = Cp437Glyph(static_cast<std::uint8_t>(b));
    glyphs[static_cast<std::size_t>(b)] = {EncodeUtf8(glyph), false, glyph == U' '};
  }
  return glyphs;
}

ScreenWriter XtermWriter(bool sixteen = true) {
  return ScreenWriter(XtermDialect(), Pens(sixteen), Utf8Glyphs());
}

CellImage Filled(std::uint8_t attr) {
  CellImage image;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      image.Char(col, row) = ' ';
      image.Attr(col, row) = attr;
    }
  return image;
}

void Put(CellImage& image, int col, int row, const std::string& text, std::uint8_t attr) {
  for (char c : text) {
    image.Char(col, row) = static_cast<std::uint8_t>(c);
    image.Attr(col++, row) = attr;
  }
}

// Rows 6 and 7 of a grid, the cursor bar (light grey on blue) on one of them.
CellImage Grid(int bar_row) {
  CellImage image = Filled(0x07);
  Put(image, 3, 6, "FILE000.ZIP  ", bar_row == 6 ? 0x17 : 0x07);
  Put(image, 3, 7, "FILE001.ZIP  ", bar_row == 7 ? 0x17 : 0x07);
  return image;
}

struct BytesCase {
  const char* what;
  CellImage before;
  CellImage after;
  std::string bytes;
};

// After a first update the terminal holds the pen of the last cell written
// (the bar, when it is the last on screen) and the cursor stands in column 79
// of row 25; the next update goes on from them. Each case starts from its own
// first update.
TEST(ScreenWriter, SendsTheChangedCellsAndOnlyThePenPartsThatChange) {
  CellImage blink_before = Grid(6);
  Put(blink_before, 3, 7, "FILE001.ZIP", 0x8A);  // blinking light green, written last
  CellImage blink_after = blink_before;
  Put(blink_after, 3, 7, "FILE001.ZIP", 0x0A);

  CellImage blank_before = Grid(6);
  Put(blank_before, 40, 6, "  ", 0x0C);  // blanks: their foreground is not seen
  CellImage blank_after = blank_before;
  Put(blank_after, 40, 6, "  ", 0x07);
  Put(blank_after, 70, 6, "x", 0x07);

  CellImage row_before = Grid(6);
  Put(row_before, 1, 10, std::string(80, '#'), 0x1F);
  CellImage row_after = row_before;
  Put(row_after, 1, 10, "ok" + std::string(78, ' '), 0x17);

  const BytesCase cases[] = {
      // The row-6 cells keep the pen the last cell left (light grey on black),
      // the bar only changes the background; no reset at the end.
      {"the bar down one row", Grid(6), Grid(7),
       Csi("6;3H") + "FILE000.ZIP  " + Csi("7;3H") + Csi("44m") + "FILE001.ZIP  " + Csi("25;79H")},
      {"the bar back up", Grid(7), Grid(6),
       Csi("6;3H") + "FILE000.ZIP  " + Csi("7;3H") + Csi("40m") + "FILE001.ZIP  " + Csi("25;79H")},
      // Blink can only go off with everything: then both colours again, in one sequence.
      {"blink off", blink_before, blink_after,
       Csi("7;3H") + "\x1b(B" + Csi("0;92;40m") + "FILE001.ZIP" + Csi("25;79H")},
      // Blanks that differ only in their foreground are not sent; a blank
      // needs only its background.
      {"blanks", blank_before, blank_after, Csi("6;70H") + "x" + Csi("25;79H")},
      // The rest of a row of one blank goes in one erase. The cursor goes up
      // from where the last update left it, the shortest way.
      {"a row blanked", row_before, row_after,
       Csi("15A") + "\r" + Csi("37m") + "ok" + Csi("K") + Csi("25;79H")},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScreenWriter writer = XtermWriter();
    writer.Update(nullptr, c.before, 79, 25);
    EXPECT_EQ(testing::PrintToString(writer.Update(&c.before, c.after, 79, 25)),
              testing::PrintToString(c.bytes));
    EXPECT_EQ(writer.Update(&c.after, c.after, 79, 25), "") << "nothing changed";
  }
}

// A screen that changed all over starts from a clear in its commonest blank.
TEST(ScreenWriter, AScreenChangedAllOverStartsFromAClear) {
  ScreenWriter writer = XtermWriter();
  const CellImage grey = Filled(0x07);
  writer.Update(nullptr, grey, 1, 1);
  CellImage blue = Filled(0x10);
  Put(blue, 1, 1, "A", 0x1E);
  EXPECT_EQ(testing::PrintToString(writer.Update(&grey, blue, 2, 1)),
            testing::PrintToString(Csi("44m") + Csi("H") + Csi("2J") + Csi("93m") + "A"));
}

// libvterm as the terminal: the screen it shows, cell by cell, against the image.
class VtermScreen {
 public:
  VtermScreen() : vt_(vterm_new(kScreenRows, kScreenCols), vterm_free) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_reset(screen_, 1);
  }

  void Feed(const std::string& bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

  // The first cell that does not show what the image has, or "".
  std::string Mismatch(const CellImage& image, bool sixteen) const {
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col) {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
        const std::uint8_t attr = image.Attr(col, row);
        const char32_t got = cell.chars[0] == 0 ? U' ' : cell.chars[0];
        if (!Shows(cell, got, image.Char(col, row), attr, sixteen))
          return "cell " + std::to_string(col) + "," + std::to_string(row) + " glyph " +
                 std::to_string(got) + " fg " + std::to_string(Colour(cell.fg)) + " bg " +
                 std::to_string(Colour(cell.bg)) + (cell.attrs.blink ? " blink" : "") +
                 " for attr " + std::to_string(attr);
      }
    return "";
  }

  // Whether a cell shows the byte and attribute: its glyph and background; a
  // blank without blink (a blank never blinks); anything else in its colour,
  // blink and bold (bright as bold under eight colours).
  static bool Shows(const VTermScreenCell& cell, char32_t got, std::uint8_t byte,
                    std::uint8_t attr, bool sixteen) {
    const char32_t want = Cp437Glyph(byte);
    if (got != want || Colour(cell.bg) != ((attr >> 4) & 7)) return false;
    if (want == U' ') return cell.attrs.blink == 0;
    const int fg = sixteen ? attr & 0x0F : (attr & 0x0F) % 8;
    return Colour(cell.fg) == fg && (cell.attrs.blink != 0) == ((attr & 0x80) != 0) &&
           (cell.attrs.bold != 0) == (!sixteen && (attr & 0x0F) >= 8);
  }

  VTermPos Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
    return pos;
  }

  bool PenReset() const {
    VTermValue value;
    VTermState* state = vterm_obtain_state(vt_.get());
    vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value);
    const bool blink = value.boolean;
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    const bool default_fg = VTERM_COLOR_IS_DEFAULT_FG(&value.color);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    return !blink && default_fg && VTERM_COLOR_IS_DEFAULT_BG(&value.color);
  }

 private:
  static int Colour(const VTermColor& colour) {
    if (!VTERM_COLOR_IS_INDEXED(&colour) || (colour.type & VTERM_COLOR_DEFAULT_MASK)) return -1;
    const int idx = colour.indexed.idx;
    return kAnsi[idx % 8] + (idx >= 8 ? 8 : 0);
  }

  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
};

// A blinking text's blanks go out without blink, both where the row is
// written and where it is erased: on the PC a blinking blank looks like a
// plain one, and so it does to the next update, which sends nothing for them.
TEST(ScreenWriter, BlanksNeverGoOutBlinking) {
  ScreenWriter writer = XtermWriter();
  VtermScreen terminal;
  CellImage image = Filled(0x07);
  terminal.Feed(writer.Update(nullptr, image, 1, 1));
  CellImage blinking = image;
  Put(blinking, 18, 25, "PRESS <RETURN>" + std::string(49, ' '), 0x8F);
  Put(blinking, 3, 5, "A B  C", 0x8F);
  terminal.Feed(writer.Update(&image, blinking, 1, 1));
  EXPECT_EQ(terminal.Mismatch(blinking, true), "");
  CellImage plain_blanks = blinking;
  Put(plain_blanks, 32, 25, std::string(49, ' '), 0x07);
  EXPECT_EQ(writer.Update(&blinking, plain_blanks, 1, 1), "");
}

// A terminal without a clear capability is cleared with its erase to the end
// of the line, or with blanks where it has no erase either; what it showed
// before never stays behind.
TEST(ScreenWriter, ATerminalWithoutClearIsClearedWithWhatItHas) {
  CellImage image = Filled(0x07);
  Put(image, 1, 1, "TITLE", 0x0E);
  Put(image, 30, 12, "MIDDLE", 0x1F);
  for (const bool has_erase : {true, false}) {
    SCOPED_TRACE(has_erase ? "erase to the end of the line" : "no erase");
    TerminalDialect dialect = XtermDialect();
    dialect.ClearScreen.clear();
    if (!has_erase) dialect.ClearToEol.clear();
    ScreenWriter writer(dialect, Pens(true), Utf8Glyphs());
    VtermScreen terminal;
    terminal.Feed(std::string(kScreenCols * kScreenRows - 1, 'X'));  // left by someone else
    const std::string bytes = writer.Update(nullptr, image, 5, 5);
    terminal.Feed(bytes);
    EXPECT_EQ(terminal.Mismatch(image, true), "") << testing::PrintToString(bytes.substr(0, 80));
    EXPECT_EQ(terminal.Cursor().row, 4);
    EXPECT_EQ(terminal.Cursor().col, 4);
  }
}

// Runs of random glyphs and attributes (blanks, blink, bright colours, the
// last column among them), whole rows blanked and whole screens refilled: after
// every update the terminal shows the image, with the cursor where it belongs,
// and the pen it is given back is the terminal's own.
TEST(ScreenWriter, TheTerminalShowsEveryImageAfterItsUpdate) {
  for (bool sixteen : {true, false}) {
    SCOPED_TRACE(sixteen ? "sixteen colours" : "eight colours");
    ScreenWriter writer = XtermWriter(sixteen);
    VtermScreen terminal;
    std::mt19937 random(1234);
    auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    CellImage shown = Filled(0x07);
    terminal.Feed(writer.Update(nullptr, shown, 1, 1));
    for (int update = 0; update < 300; ++update) {
      CellImage next = shown;
      const int kind = pick(0, 9);
      if (kind == 0) {
        next = Filled(static_cast<std::uint8_t>(pick(0, 0x7F)));
      } else if (kind == 1) {
        Put(next, pick(1, 40), pick(1, 25), std::string(40, ' '),
            static_cast<std::uint8_t>(pick(0, 255)));
      } else {
        for (int run = pick(1, 6); run > 0; --run) {
          const int row = pick(1, 25);
          const int col = pick(1, 80);
          const auto attr = static_cast<std::uint8_t>(pick(0, 255));
          for (int c = col; c <= std::min(80, col + pick(0, 12)); ++c) {
            next.Char(c, row) = static_cast<std::uint8_t>(pick(0, 3) == 0 ? ' ' : pick(0, 255));
            next.Attr(c, row) = attr;
          }
        }
      }
      const int col = pick(1, 80);
      const int row = pick(1, 25);
      terminal.Feed(writer.Update(&shown, next, col, row));
      shown = next;
      ASSERT_EQ(terminal.Mismatch(shown, sixteen), "") << "update " << update;
      ASSERT_EQ(terminal.Cursor().row, row - 1) << "update " << update;
      ASSERT_EQ(terminal.Cursor().col, col - 1) << "update " << update;
    }
    terminal.Feed(writer.Release(1, 25));
    EXPECT_TRUE(terminal.PenReset());
  }
}

}  // namespace
}  // namespace filedesk

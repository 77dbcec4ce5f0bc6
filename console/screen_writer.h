// The bytes that take a terminal from the cell image it shows to the next one.
// Only cells that look different are sent; the pen (colours and attributes) the
// terminal holds is remembered from one update to the next, and a new cell sets
// only the parts of the pen that differ; the cursor goes by the shortest of the
// moves the terminal has; the rest of a row of one blank is erased, and a whole
// update may start from a cleared screen when that is shorter.
//
// The terminal's own sequences come in a TerminalDialect (from terminfo), so
// this file knows no terminal by name; CursesTerminal fills it in and writes
// what Update returns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/cell_image.h"

namespace filedesk {

// A pen as a cell needs it: colours as indexes into the dialect's colour
// sequences (-1: none are sent, as on a terminal without colours), and the
// attributes.
struct CellPen {
  int Fg = -1;
  int Bg = -1;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
};

// How a cell's character byte goes out: its bytes in the terminal's character
// set, whether they need the alternate (line-drawing) set, and whether it shows
// as a blank, which only its background and reverse attribute are seen of.
struct GlyphBytes {
  std::string Bytes;
  bool AltCharset = false;
  bool Blank = false;
};

struct TerminalDialect {
  int Cols = kScreenCols;  // the terminal's size; the image stands at its top left
  int Rows = kScreenRows;
  // A glyph in the last cell of the terminal scrolls it (automatic margins
  // without the wrap glitch): that cell is only ever erased, never written.
  bool LastCellScrolls = false;

  // Erasing (ClearScreen, ClearToEol) leaves cells in the pen's background,
  // not in the terminal's own.
  bool ErasesInPenBackground = false;
  std::string ClearScreen;  // also homes the cursor; "": rows are erased one by one
  std::string ClearToEol;
  std::string AttrsOff;    // every attribute off, colours to the terminal's own
  std::string ColoursOff;  // the terminal's own colours ("" when AttrsOff does it)
  std::string Bold;
  std::string Blink;
  std::string Reverse;
  std::string AltCharsetOn;
  std::string AltCharsetOff;
  bool AttrsOffEndsAltCharset = false;
  std::array<std::string, 16> Foreground;  // by CellPen::Fg
  std::array<std::string, 8> Background;   // by CellPen::Bg
  std::string CarriageReturn;

  // Parameterised moves, rows and columns 1-based; each gives "" when the
  // terminal lacks it. MoveTo must not.
  std::function<std::string(int row, int col)> MoveTo;
  std::function<std::string(int col)> ToColumn;
  std::function<std::string(int row)> ToRow;
  std::function<std::string(int n)> Right;
  std::function<std::string(int n)> Left;
  std::function<std::string(int n)> Down;
  std::function<std::string(int n)> Up;
};

class ScreenWriter {
 public:
  ScreenWriter(TerminalDialect dialect, const std::array<CellPen, 256>& pens,
               const std::array<GlyphBytes, 256>& glyphs);

  // The bytes from `shown` (what the terminal shows; nullptr: nothing is known
  // of it) to `next` with the cursor at (col, row).
  std::string Update(const CellImage* shown, const CellImage& next, int col, int row);

  // The bytes that give the terminal back its own pen, at (col, row) when row
  // is at least 1: for whoever writes to it next.
  std::string Release(int col, int row);

  // Someone else has written to the terminal: its pen and cursor are unknown.
  void Forget();

  // The terminal's size changed.
  void Resize(int cols, int rows);

 private:
  struct State {
    bool PenKnown = false;
    CellPen Pen;
    int AltCharset = -1;  // -1 unknown, 0 off, 1 on
    int Col = 0;          // 0: the cursor's place is unknown
    int Row = 0;
  };

  struct Output;

  bool ClearMayBeShorter(const CellImage& next, std::size_t in_place_bytes) const;
  bool ClearScreen(State& state, Output& out) const;
  std::string FromClearedScreen(const CellImage& next, int col, int row, State& state) const;
  // shown nullptr: every cell counts as changed.
  void ChangedCells(const CellImage* shown, const CellImage& next, State& state, Output& out) const;
  void WriteRow(const CellImage* shown, const CellImage& next, int row, State& state,
                Output& out) const;
  bool BlankToEnd(const CellImage& next, int row, int col) const;
  int ChangedToEnd(const CellImage* shown, const CellImage& next, int row, int col) const;
  bool LooksAlike(std::uint8_t ch_a, std::uint8_t attr_a, std::uint8_t ch_b,
                  std::uint8_t attr_b) const;
  bool PenFits(const State& state, std::uint8_t ch, std::uint8_t attr) const;
  void SetPen(std::uint8_t ch, std::uint8_t attr, State& state, Output& out) const;
  void PutGlyph(std::uint8_t ch, std::uint8_t attr, int col, State& state, Output& out) const;
  void MoveCursor(const CellImage& next, int col, int row, State& state, Output& out) const;
  std::optional<std::string> Across(int from, int to) const;
  std::optional<std::string> RewriteBetween(const CellImage& next, int row, int from, int to,
                                            const State& state) const;
  std::uint8_t CommonBlankAttr(const CellImage& next) const;

  // Each move is formatted once, on its first use: formatting a terminfo
  // string costs more than the rest of an update. The bytes of all of them
  // share one block, and a slot of eight bytes per parameter says where each
  // is, so that the 2,000 places of the screen cost 16 KB, not a string each.
  class MoveCache {
   public:
    explicit MoveCache(std::size_t parameters) : slots_(parameters) {}
    std::string Get(std::size_t index, const std::function<std::string()>& make);
    std::string Get(int n, const std::function<std::string(int)>& make);

   private:
    struct Slot {
      std::uint32_t At = 0;
      std::uint16_t Size = 0;
      bool Known = false;
    };
    std::vector<Slot> slots_;
    std::string bytes_;
  };

  // The moves as the dialect formats them, by their parameter.
  struct Moves {
    MoveCache To{std::size_t{kScreenRows} * kScreenCols};  // by (row - 1) * kScreenCols + col - 1
    MoveCache ToColumn{kScreenCols + 1}, Right{kScreenCols + 1}, Left{kScreenCols + 1};
    MoveCache ToRow{kScreenRows + 1}, Down{kScreenRows + 1}, Up{kScreenRows + 1};
  };

  void NumberTheLooks();

  TerminalDialect dialect_;
  mutable Moves moves_;
  std::array<CellPen, 256> pens_;
  std::array<GlyphBytes, 256> glyphs_;
  // Cells look alike when these numbers are (see NumberTheLooks).
  std::array<std::uint16_t, 256> glyph_look_{};
  std::array<std::uint8_t, 256> pen_look_{};
  std::array<std::uint8_t, 256> blank_look_{};
  State state_;
};

}  // namespace filedesk

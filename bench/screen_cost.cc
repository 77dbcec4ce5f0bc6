#include "bench/screen_cost.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>

namespace filedesk::bench {

namespace {

using testing::Cell;
using testing::CursorPos;
using testing::kDefaultColour;
using testing::Pen;

constexpr std::size_t kSgrFrame = 3;          // ESC [ ... m
constexpr std::size_t kEraseLine = 3;         // ESC [ K
constexpr std::size_t kEraseScreen = 4;       // ESC [ 2 J
constexpr std::size_t kCursorShowHide = 6;    // ESC [ ? 2 5 h / l
constexpr std::size_t kOtherColourParam = 8;  // 38;5;NNN: a colour beyond the sixteen
constexpr std::size_t kMinimumForErase = 4;   // changed blanks that make an EL worth it

std::size_t Digits(int n) { return std::to_string(n).size(); }

bool IsBlank(const Cell& c) { return c.erased || c.glyph == U' '; }

std::size_t Utf8Bytes(char32_t glyph) {
  if (glyph < 0x80) return 1;
  if (glyph < 0x800) return 2;
  if (glyph < 0x10000) return 3;
  return 4;
}

std::size_t GlyphBytes(const Cell& c) { return IsBlank(c) ? 1 : Utf8Bytes(c.glyph); }

// SGR 39 and 49 for the default, 30-37 and 40-47, 90-97 and 100-107 for the
// bright ones, and a 256-colour form for anything else.
std::size_t ColourParam(int colour, bool background) {
  if (colour == kDefaultColour) return 2;
  if (colour >= 0 && colour < 8) return 2;
  if (colour >= 8 && colour < 16) return background ? 3 : 2;
  return kOtherColourParam;
}

std::size_t SgrBytes(const std::vector<std::size_t>& params) {
  if (params.empty()) return 0;
  std::size_t bytes = kSgrFrame + params.size() - 1;
  for (std::size_t p : params) bytes += p;
  return bytes;
}

// The parameters that turn `from` into `to` one by one (22, 25, 27, 24, 23 to
// turn an attribute off).
std::vector<std::size_t> ChangedParams(const Pen& from, const Pen& to) {
  std::vector<std::size_t> params;
  if (from.fg != to.fg) params.push_back(ColourParam(to.fg, false));
  if (from.bg != to.bg) params.push_back(ColourParam(to.bg, true));
  if (from.bold != to.bold) params.push_back(to.bold ? 1 : 2);
  if (from.blink != to.blink) params.push_back(to.blink ? 1 : 2);
  if (from.reverse != to.reverse) params.push_back(to.reverse ? 1 : 2);
  if (from.underline != to.underline) params.push_back(to.underline ? 1 : 2);
  if (from.italic != to.italic) params.push_back(to.italic ? 1 : 2);
  return params;
}

// The cheaper of the changed parameters and a reset followed by the new pen.
std::size_t PenBytes(const Pen& from, const Pen& to) {
  if (from == to) return 0;
  std::vector<std::size_t> reset = ChangedParams(Pen{}, to);
  reset.insert(reset.begin(), 1);  // "0"
  return std::min(SgrBytes(ChangedParams(from, to)), SgrBytes(reset));
}

// The pen a cell needs, keeping what a blank does not show from the pen held.
Pen PenFor(const Cell& c, const Pen& held) {
  Pen pen{c.fg, c.bg, c.bold, c.blink, c.reverse, c.underline, false};
  if (IsBlank(c) && !c.reverse) {
    pen.fg = held.fg;
    pen.bold = held.bold;
    pen.blink = held.blink;
  }
  return pen;
}

std::size_t CupBytes(CursorPos to) {
  if (to.col == 1) return to.row == 1 ? 3 : 3 + Digits(to.row);
  return 4 + Digits(to.row) + Digits(to.col);
}

// CUF, CUB, CUD, CUU: ESC [ n X, the count left out for one step.
std::size_t StepBytes(int n) { return n == 1 ? 3 : 3 + Digits(n); }

std::size_t MoveBytes(std::optional<CursorPos> from, CursorPos to) {
  std::size_t best = CupBytes(to);
  if (!from) return best;
  if (*from == to) return 0;
  if (from->row == to.row) {
    if (to.col == 1) best = std::min<std::size_t>(best, 1);  // CR
    const int right = to.col - from->col;
    best = std::min(best, StepBytes(right > 0 ? right : -right));
    if (to.col > 1) best = std::min(best, 1 + StepBytes(to.col - 1));  // CR, CUF
  } else if (from->col == to.col) {
    const int down = to.row - from->row;
    best = std::min(best, StepBytes(down > 0 ? down : -down));
  } else if (to.col == 1 && to.row == from->row + 1) {
    best = std::min<std::size_t>(best, 2);  // CR LF
  }
  return best;
}

// The terminal as the writer walks the update.
struct Writer {
  const ScreenShot& after;
  Pen pen;
  std::optional<CursorPos> cursor;
  std::size_t bytes = 0;

  // Writes the cell at the cursor and steps on; column `cols` leaves a
  // pending wrap, so the cursor is unknown after it.
  void Put(const Cell& c, int col, int row) {
    const Pen need = PenFor(c, pen);
    bytes += PenBytes(pen, need) + GlyphBytes(c);
    pen = need;
    if (col < after.cols)
      cursor = CursorPos{col + 1, row};
    else
      cursor.reset();
  }

  // The cost of writing the cells from the cursor up to `col` on the same row,
  // as they already are, and then the pen for the cell at `col`.
  std::optional<std::size_t> RewriteBytes(int col, int row) const {
    if (!cursor || cursor->row != row || cursor->col >= col) return std::nullopt;
    Writer probe = *this;
    for (int c = cursor->col; c < col; ++c) probe.Put(after.At(c, row), c, row);
    return probe.bytes - bytes + PenBytes(probe.pen, PenFor(after.At(col, row), probe.pen));
  }

  void GoTo(int col, int row) {
    const CursorPos to{col, row};
    const std::size_t move = MoveBytes(cursor, to) + PenBytes(pen, PenFor(after.At(col, row), pen));
    const std::optional<std::size_t> rewrite = RewriteBytes(col, row);
    if (rewrite && *rewrite < move) {
      for (int c = cursor->col; c < col; ++c) Put(after.At(c, row), c, row);
      return;
    }
    bytes += MoveBytes(cursor, to);
    cursor = to;
  }

  // EL from `col`, when the rest of the row is one kind of blank and enough of
  // it changed.
  bool EraseRest(const ScreenShot& before, int col, int row) {
    const Cell& first = after.At(col, row);
    if (!IsBlank(first)) return false;
    int changed = 0;
    for (int c = col; c <= after.cols; ++c) {
      const Cell& cell = after.At(c, row);
      if (!IsBlank(cell) || !LookAlike(cell, first)) return false;
      if (!LookAlike(cell, before.At(c, row))) ++changed;
    }
    if (changed < static_cast<int>(kMinimumForErase)) return false;
    GoTo(col, row);
    const Pen need = PenFor(first, pen);
    bytes += PenBytes(pen, need) + kEraseLine;
    pen = need;
    return true;
  }

  void Row(const ScreenShot& before, int row) {
    for (int col = 1; col <= after.cols; ++col) {
      if (LookAlike(after.At(col, row), before.At(col, row))) continue;
      if (EraseRest(before, col, row)) return;
      GoTo(col, row);
      Put(after.At(col, row), col, row);
    }
  }

  void Finish(const ScreenShot& before) {
    if (after.cursor_visible) bytes += MoveBytes(cursor, after.cursor);
    if (after.cursor_visible != before.cursor_visible) bytes += kCursorShowHide;
  }
};

std::size_t WalkBytes(const ScreenShot& before, const ScreenShot& after, Writer writer) {
  for (int row = 1; row <= after.rows; ++row) writer.Row(before, row);
  writer.Finish(before);
  return writer.bytes;
}

// The background most of the new image's plain blanks have.
int CommonBlankBackground(const ScreenShot& shot) {
  std::map<int, int> counts;
  for (const Cell& c : shot.cells)
    if (IsBlank(c) && !c.reverse && !c.underline) ++counts[c.bg];
  int best = kDefaultColour;
  int most = -1;
  for (const auto& [bg, count] : counts)
    if (count > most) {
      best = bg;
      most = count;
    }
  return best;
}

// The update that starts by clearing the screen in the common blank background.
std::size_t ClearFirstBytes(const ScreenShot& before, const ScreenShot& after) {
  Writer writer{after, before.pen, before.cursor};
  Pen clear_pen = before.pen;
  clear_pen.bg = CommonBlankBackground(after);
  writer.bytes = PenBytes(before.pen, clear_pen) + kEraseScreen;
  writer.pen = clear_pen;
  ScreenShot blank = before;
  for (Cell& c : blank.cells) {
    c = Cell{};
    c.bg = clear_pen.bg;
  }
  return WalkBytes(blank, after, writer);
}

}  // namespace

ScreenShot TakeScreenShot(const testing::PtySession& session) {
  ScreenShot shot;
  shot.rows = session.Rows();
  shot.cols = session.Cols();
  shot.cells.reserve(static_cast<std::size_t>(shot.rows) * static_cast<std::size_t>(shot.cols));
  for (int row = 1; row <= shot.rows; ++row)
    for (int col = 1; col <= shot.cols; ++col) shot.cells.push_back(session.At(col, row));
  shot.cursor = session.Cursor();
  shot.cursor_visible = session.CursorVisible();
  shot.pen = session.CurrentPen();
  return shot;
}

bool LookAlike(const Cell& a, const Cell& b) {
  const bool blank = IsBlank(a);
  if (blank != IsBlank(b)) return false;
  if (a.bg != b.bg || a.reverse != b.reverse || a.underline != b.underline) return false;
  if (blank && !a.reverse) return true;
  return a.glyph == b.glyph && a.fg == b.fg && a.bold == b.bold && a.blink == b.blink;
}

std::size_t MinimumUpdateBytes(const ScreenShot& before, const ScreenShot& after) {
  const std::size_t in_place = WalkBytes(before, after, Writer{after, before.pen, before.cursor});
  return std::min(in_place, ClearFirstBytes(before, after));
}

}  // namespace filedesk::bench

#include "console/screen_writer.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace filedesk {

namespace {

constexpr int kTerminalColours = -2;  // the pen's colour after every attribute went off

// Where a select graphic rendition sequence of plain numbers (ESC [ 1;37 m)
// begins at the end of seq, or npos when seq does not end in one.
std::size_t PlainSgrTail(const std::string& seq) {
  if (seq.size() < 3 || seq.back() != 'm') return std::string::npos;
  std::size_t i = seq.size() - 1;
  while (i > 0 && ((seq[i - 1] >= '0' && seq[i - 1] <= '9') || seq[i - 1] == ';')) --i;
  if (i < 2 || seq[i - 1] != '[' || seq[i - 2] != '\x1b') return std::string::npos;
  return i - 2;
}

// The shortest of the candidates that exist.
void Shortest(std::optional<std::string>& best, std::optional<std::string> candidate) {
  if (candidate && (!best || candidate->size() < best->size())) best = std::move(candidate);
}

std::optional<std::string> Present(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

bool SameRow(const CellImage& a, const CellImage& b, int row) {
  const auto from = static_cast<std::size_t>(CellImage::Offset(1, row));
  const auto to = static_cast<std::size_t>(CellImage::Offset(1, row + 1));  // the next row's start
  return std::equal(a.bytes.begin() + from, a.bytes.begin() + to, b.bytes.begin() + from);
}

bool SamePen(const CellPen& a, const CellPen& b) {
  return a.Fg == b.Fg && a.Bg == b.Bg && a.Bold == b.Bold && a.Blink == b.Blink &&
         a.Reverse == b.Reverse;
}

}  // namespace

std::string ScreenWriter::MoveCache::Get(std::size_t index,
                                         const std::function<std::string()>& make) {
  if (index >= slots_.size()) slots_.resize(index + 1);  // past the image: kept all the same
  Slot& slot = slots_[index];
  if (!slot.Known) {
    const std::string move = make();
    slot = {static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint16_t>(move.size()),
            true};
    bytes_ += move;
  }
  return bytes_.substr(slot.At, slot.Size);
}

std::string ScreenWriter::MoveCache::Get(int n, const std::function<std::string(int)>& make) {
  return Get(static_cast<std::size_t>(n), [&] { return make(n); });
}

// The bytes of one update. Pen changes that follow each other as plain
// renditions go out as one sequence: ESC [ 37 m ESC [ 44 m as ESC [ 37;44 m.
struct ScreenWriter::Output {
  std::string Bytes;
  std::size_t SgrTail = std::string::npos;  // a plain rendition ends Bytes here

  void Raw(const std::string& text) {
    if (text.empty()) return;
    Bytes += text;
    SgrTail = std::string::npos;
  }

  void Sgr(const std::string& seq) {
    if (seq.empty()) return;
    if (SgrTail != std::string::npos && PlainSgrTail(seq) == 0) {
      std::string first = Bytes.substr(SgrTail + 2, Bytes.size() - SgrTail - 3);
      std::string second = seq.substr(2, seq.size() - 3);
      Bytes.resize(SgrTail);
      Bytes +=
          "\x1b[" + (first.empty() ? "0" : first) + ";" + (second.empty() ? "0" : second) + "m";
      return;
    }
    const std::size_t start = Bytes.size();
    Bytes += seq;
    const std::size_t tail = PlainSgrTail(seq);
    SgrTail = tail == std::string::npos ? tail : start + tail;
  }
};

// The tables by reference: a table of 256 glyphs passed by value would be a
// copy of 10 KB in the caller's frame.
// NOLINTBEGIN(modernize-pass-by-value)
ScreenWriter::ScreenWriter(TerminalDialect dialect, const std::array<CellPen, 256>& pens,
                           const std::array<GlyphBytes, 256>& glyphs)
    : dialect_(std::move(dialect)), pens_(pens), glyphs_(glyphs) {
  NumberTheLooks();
}
// NOLINTEND(modernize-pass-by-value)

// Bytes that go out alike, and attributes that set the same pen, get the same
// number, so that comparing two cells compares two numbers each; every blank
// is glyph 0, and of its attribute only the background and reverse count.
void ScreenWriter::NumberTheLooks() {
  for (std::size_t b = 0; b < 256; ++b) {
    glyph_look_[b] = glyphs_[b].Blank ? 0 : static_cast<std::uint16_t>(b + 1);
    for (std::size_t earlier = 0; earlier < b && glyph_look_[b] != 0; ++earlier)
      if (!glyphs_[earlier].Blank && glyphs_[earlier].Bytes == glyphs_[b].Bytes &&
          glyphs_[earlier].AltCharset == glyphs_[b].AltCharset) {
        glyph_look_[b] = glyph_look_[earlier];
        break;
      }
  }
  for (std::size_t a = 0; a < 256; ++a) {
    pen_look_[a] = static_cast<std::uint8_t>(a);
    blank_look_[a] = static_cast<std::uint8_t>(a);
    for (std::size_t earlier = 0; earlier < a; ++earlier) {
      if (SamePen(pens_[earlier], pens_[a]) && pen_look_[a] == a) pen_look_[a] = pen_look_[earlier];
      if (pens_[earlier].Bg == pens_[a].Bg && pens_[earlier].Reverse == pens_[a].Reverse &&
          blank_look_[a] == a)
        blank_look_[a] = blank_look_[earlier];
    }
  }
}

void ScreenWriter::Forget() { state_ = State{}; }

void ScreenWriter::Resize(int cols, int rows) {
  dialect_.Cols = cols;
  dialect_.Rows = rows;
  Forget();
}

std::string ScreenWriter::Update(const CellImage* shown, const CellImage& next, int col, int row) {
  if (shown == nullptr) return FromClearedScreen(next, col, row, state_);
  State in_place = state_;
  Output out;
  ChangedCells(shown, next, in_place, out);
  MoveCursor(next, col, row, in_place, out);
  if (ClearMayBeShorter(next, out.Bytes.size())) {
    State from_clear = state_;
    std::string cleared = FromClearedScreen(next, col, row, from_clear);
    if (cleared.size() < out.Bytes.size()) {
      state_ = from_clear;
      return cleared;
    }
  }
  state_ = in_place;
  return std::move(out.Bytes);
}

// After a clear every glyph that is not a blank has to be written again, one
// byte each at the least: most updates are shorter than that and need not try.
bool ScreenWriter::ClearMayBeShorter(const CellImage& next, std::size_t in_place_bytes) const {
  std::size_t glyphs = 0;
  for (std::size_t i = 0; i < next.bytes.size(); i += 2)
    if (glyph_look_[next.bytes[i]] != 0 && ++glyphs >= in_place_bytes) return false;
  return true;
}

std::string ScreenWriter::Release(int col, int row) {
  Output out;
  if (!state_.PenKnown || !SamePen(state_.Pen, {kTerminalColours, kTerminalColours})) {
    out.Sgr(dialect_.AttrsOff);
    out.Sgr(dialect_.ColoursOff);
  }
  if (state_.AltCharset != 0) out.Raw(dialect_.AltCharsetOff);
  if (row >= 1) out.Raw(dialect_.MoveTo(row, col));
  state_ = State{};
  state_.PenKnown = true;
  state_.Pen = {kTerminalColours, kTerminalColours};
  state_.AltCharset = 0;
  if (row >= 1) {
    state_.Col = col;
    state_.Row = row;
  }
  return std::move(out.Bytes);
}

// The screen cleared in the background most of next's blanks have, then every
// cell that does not look like such a blank. Where the terminal cannot clear in
// a background, every cell is written after the clear.
std::string ScreenWriter::FromClearedScreen(const CellImage& next, int col, int row,
                                            State& state) const {
  Output out;
  const std::uint8_t blank_attr = CommonBlankAttr(next);
  SetPen(' ', blank_attr, state, out);
  const bool cleared_to_blanks = ClearScreen(state, out);
  if (cleared_to_blanks && dialect_.ErasesInPenBackground) {
    CellImage cleared;
    for (int r = 1; r <= kScreenRows; ++r)
      for (int c = 1; c <= kScreenCols; ++c) {
        cleared.Char(c, r) = ' ';
        cleared.Attr(c, r) = blank_attr;
      }
    ChangedCells(&cleared, next, state, out);
  } else {
    ChangedCells(nullptr, next, state, out);
  }
  MoveCursor(next, col, row, state, out);
  return std::move(out.Bytes);
}

// Clears the screen in the pen's background with the terminal's clear, else
// row by row with its erase to the end of the line, else not at all: then
// every cell is written. True when the screen is blank afterwards.
bool ScreenWriter::ClearScreen(State& state, Output& out) const {
  if (!dialect_.ClearScreen.empty()) {
    out.Raw(dialect_.ClearScreen);
    state.Col = state.Row = 1;
    return true;
  }
  if (dialect_.ClearToEol.empty()) return false;
  for (int row = 1; row <= dialect_.Rows; ++row) {
    out.Raw(moves_.To.Get(static_cast<std::size_t>(row - 1) * kScreenCols,
                          [&] { return dialect_.MoveTo(row, 1); }));
    out.Raw(dialect_.ClearToEol);
  }
  state.Col = 1;
  state.Row = dialect_.Rows;
  return true;
}

void ScreenWriter::ChangedCells(const CellImage* shown, const CellImage& next, State& state,
                                Output& out) const {
  for (int row = 1; row <= kScreenRows; ++row)
    if (!shown || !SameRow(*shown, next, row)) WriteRow(shown, next, row, state, out);
}

// The changed cells of one row, left to right. Where the rest of the row is
// one kind of blank and more than three of its cells changed, one erase to
// the end of the line does them; it can only be used when the image reaches
// the terminal's right edge.
void ScreenWriter::WriteRow(const CellImage* shown, const CellImage& next, int row, State& state,
                            Output& out) const {
  const bool can_erase = dialect_.ErasesInPenBackground && !dialect_.ClearToEol.empty() &&
                         dialect_.Cols == kScreenCols;
  for (int col = 1; col <= kScreenCols; ++col) {
    const std::uint8_t ch = next.Char(col, row);
    const std::uint8_t attr = next.Attr(col, row);
    if (shown && ((shown->Char(col, row) == ch && shown->Attr(col, row) == attr) ||
                  LooksAlike(shown->Char(col, row), shown->Attr(col, row), ch, attr)))
      continue;
    const bool last_cell = col == dialect_.Cols && row == dialect_.Rows;
    const bool last_cell_scrolls = last_cell && dialect_.LastCellScrolls;
    if (can_erase && BlankToEnd(next, row, col) &&
        (last_cell_scrolls || ChangedToEnd(shown, next, row, col) > 3)) {
      MoveCursor(next, col, row, state, out);
      SetPen(ch, attr, state, out);
      out.Raw(dialect_.ClearToEol);
      return;
    }
    if (last_cell_scrolls) return;  // a glyph there would scroll the whole screen
    MoveCursor(next, col, row, state, out);
    PutGlyph(ch, attr, col, state, out);
  }
}

bool ScreenWriter::BlankToEnd(const CellImage& next, int row, int col) const {
  const CellPen& pen = pens_[next.Attr(col, row)];
  for (int c = col; c <= kScreenCols; ++c) {
    const CellPen& other = pens_[next.Attr(c, row)];
    if (!glyphs_[next.Char(c, row)].Blank || other.Bg != pen.Bg || other.Reverse != pen.Reverse)
      return false;
  }
  return true;
}

int ScreenWriter::ChangedToEnd(const CellImage* shown, const CellImage& next, int row,
                               int col) const {
  if (shown == nullptr) return kScreenCols - col + 1;
  int changed = 0;
  for (int c = col; c <= kScreenCols; ++c)
    if (!LooksAlike(shown->Char(c, row), shown->Attr(c, row), next.Char(c, row), next.Attr(c, row)))
      ++changed;
  return changed;
}

// Two cells look alike when they show the same glyph in the same pen; of two
// blanks only the background and the reverse attribute are seen.
bool ScreenWriter::LooksAlike(std::uint8_t ch_a, std::uint8_t attr_a, std::uint8_t ch_b,
                              std::uint8_t attr_b) const {
  const std::uint16_t glyph = glyph_look_[ch_a];
  if (glyph != glyph_look_[ch_b]) return false;
  if (glyph == 0) return blank_look_[attr_a] == blank_look_[attr_b];
  return pen_look_[attr_a] == pen_look_[attr_b];
}

// The glyph of ch in attr needs nothing of the pen the terminal holds changed.
bool ScreenWriter::PenFits(const State& state, std::uint8_t ch, std::uint8_t attr) const {
  if (!state.PenKnown) return false;
  const GlyphBytes& glyph = glyphs_[ch];
  if (state.AltCharset != (glyph.AltCharset ? 1 : 0)) return false;
  const CellPen& want = pens_[attr];
  const CellPen& held = state.Pen;
  if (glyph.Blank)
    return (want.Bg < 0 || want.Bg == held.Bg) && want.Reverse == held.Reverse && !held.Blink;
  return (want.Fg < 0 || want.Fg == held.Fg) && (want.Bg < 0 || want.Bg == held.Bg) &&
         want.Bold == held.Bold && want.Blink == held.Blink && want.Reverse == held.Reverse;
}

// Sets what differs of the pen ch in attr needs. An attribute can only be
// turned off with all of them, so that starts from the terminal's own pen. A
// blank never goes out blinking: on the PC a blinking blank looks like a plain
// one, and some terminals draw blink as a grey background.
void ScreenWriter::SetPen(std::uint8_t ch, std::uint8_t attr, State& state, Output& out) const {
  const CellPen& want = pens_[attr];
  const bool blank = glyphs_[ch].Blank;
  CellPen& held = state.Pen;
  const bool all_off = !state.PenKnown || (held.Reverse && !want.Reverse) ||
                       (held.Blink && (blank || !want.Blink)) ||
                       (!blank && held.Bold && !want.Bold);
  if (all_off) {
    out.Sgr(dialect_.AttrsOff);
    state.PenKnown = true;
    held = {kTerminalColours, kTerminalColours};
    if (dialect_.AttrsOffEndsAltCharset)
      state.AltCharset = 0;
    else if (state.AltCharset == 1)
      state.AltCharset = -1;
  }
  if (!blank && want.Bold && !held.Bold) out.Sgr(dialect_.Bold);
  if (!blank && want.Blink && !held.Blink) out.Sgr(dialect_.Blink);
  if (want.Reverse && !held.Reverse) out.Sgr(dialect_.Reverse);
  if (!blank && want.Fg >= 0 && want.Fg != held.Fg) {
    out.Sgr(dialect_.Foreground[static_cast<std::size_t>(want.Fg)]);
    held.Fg = want.Fg;
  }
  if (want.Bg >= 0 && want.Bg != held.Bg) {
    out.Sgr(dialect_.Background[static_cast<std::size_t>(want.Bg)]);
    held.Bg = want.Bg;
  }
  if (!blank) {
    held.Bold = want.Bold;
    held.Blink = want.Blink;
  }
  held.Reverse = want.Reverse;
}

void ScreenWriter::PutGlyph(std::uint8_t ch, std::uint8_t attr, int col, State& state,
                            Output& out) const {
  SetPen(ch, attr, state, out);
  const GlyphBytes& glyph = glyphs_[ch];
  const int want_alt = glyph.AltCharset ? 1 : 0;
  if (state.AltCharset != want_alt && !dialect_.AltCharsetOn.empty()) {
    out.Raw(want_alt ? dialect_.AltCharsetOn : dialect_.AltCharsetOff);
    state.AltCharset = want_alt;
  }
  out.Raw(glyph.Bytes);
  // In the terminal's last column the cursor waits to wrap: its place is then
  // the terminal's own business.
  if (col < dialect_.Cols)
    state.Col = col + 1;
  else
    state.Col = state.Row = 0;
}

// The shortest way from the cursor's place to (col, row): the terminal's
// absolute, column, row and relative moves, a carriage return, or, within the
// row, writing the unchanged cells between once more when the pen fits them.
void ScreenWriter::MoveCursor(const CellImage& next, int col, int row, State& state,
                              Output& out) const {
  if (state.Row == row && state.Col == col) return;
  std::optional<std::string> best =
      moves_.To.Get(static_cast<std::size_t>((row - 1) * kScreenCols + col - 1),
                    [&] { return dialect_.MoveTo(row, col); });
  if (state.Row == row) {
    Shortest(best, Across(state.Col, col));
    if (col > state.Col) Shortest(best, RewriteBetween(next, row, state.Col, col - 1, state));
  } else if (state.Row != 0) {
    std::optional<std::string> vertical;
    if (row > state.Row)
      Shortest(vertical, Present(moves_.Down.Get(row - state.Row, dialect_.Down)));
    if (row < state.Row) Shortest(vertical, Present(moves_.Up.Get(state.Row - row, dialect_.Up)));
    Shortest(vertical, Present(moves_.ToRow.Get(row, dialect_.ToRow)));
    const std::optional<std::string> across =
        col == state.Col ? std::optional<std::string>(std::string()) : Across(state.Col, col);
    if (vertical && across) Shortest(best, *vertical + *across);
  }
  out.Raw(*best);
  state.Col = col;
  state.Row = row;
}

// The shortest move along a row from column from to column to.
std::optional<std::string> ScreenWriter::Across(int from, int to) const {
  std::optional<std::string> best;
  if (to > from) Shortest(best, Present(moves_.Right.Get(to - from, dialect_.Right)));
  if (to < from) Shortest(best, Present(moves_.Left.Get(from - to, dialect_.Left)));
  Shortest(best, Present(moves_.ToColumn.Get(to, dialect_.ToColumn)));
  if (!dialect_.CarriageReturn.empty()) {
    if (to == 1)
      Shortest(best, dialect_.CarriageReturn);
    else if (auto right = Present(moves_.Right.Get(to - 1, dialect_.Right)))
      Shortest(best, dialect_.CarriageReturn + *right);
  }
  return best;
}

// The bytes of cells from..to of row as next has them, when the pen the
// terminal holds fits every one of them and they are few.
std::optional<std::string> ScreenWriter::RewriteBetween(const CellImage& next, int row, int from,
                                                        int to, const State& state) const {
  constexpr int kMostCells = 8;
  if (to - from + 1 > kMostCells || to >= dialect_.Cols) return std::nullopt;
  std::string bytes;
  for (int c = from; c <= to; ++c) {
    if (!PenFits(state, next.Char(c, row), next.Attr(c, row))) return std::nullopt;
    bytes += glyphs_[next.Char(c, row)].Bytes;
  }
  return bytes;
}

std::uint8_t ScreenWriter::CommonBlankAttr(const CellImage& next) const {
  // By background (9: none) and reverse: how many blanks, and one attribute.
  std::array<std::array<int, 2>, 9> count{};
  std::array<std::array<std::uint8_t, 2>, 9> attr_of{};
  std::uint8_t best = 0x07;
  int most = 0;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      if (!glyphs_[next.Char(col, row)].Blank) continue;
      const std::uint8_t attr = next.Attr(col, row);
      const CellPen& pen = pens_[attr];
      const auto bg = static_cast<std::size_t>(pen.Bg < 0 ? 8 : pen.Bg);
      const std::size_t reverse = pen.Reverse ? 1 : 0;
      if (count[bg][reverse]++ == 0) attr_of[bg][reverse] = attr;
      if (count[bg][reverse] > most) {
        most = count[bg][reverse];
        best = attr_of[bg][reverse];
      }
    }
  return best;
}

}  // namespace filedesk

#include "browser/find_name.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp437.h"
#include "browser/grid.h"
#include "browser/screen_colours.h"
#include "browser/status_line.h"
#include "console/key_codes.h"

namespace filedesk {

namespace {

constexpr std::string_view kPrompt = "FiND: ";
// The text stops one column short of the field's end, so that the text cursor
// after it stays within the field.
constexpr std::size_t kLongestText = kStatusLineWidth - kPrompt.size() - 1;
constexpr int kSearchColour = kLightGreen;  // as the status line's key help
constexpr int kMissColour = kLightRed;      // no name holds the text
constexpr std::uint8_t kPathSeparator = '\\';
constexpr std::uint8_t kLastNameByte = 254;

// Folds text from byte `from` on, where it stands.
void FoldFrom(std::string& text, std::size_t from) {
  for (std::size_t i = from; i < text.size(); ++i)
    text[i] = static_cast<char>(kCp437FoldCase[static_cast<std::uint8_t>(text[i])]);
}

std::string Folded(std::string_view text) {
  std::string folded(text);
  FoldFrom(folded, 0);
  return folded;
}

// The table's names folded, in one block, each after a NUL byte (which no
// listed name and no search text holds): a name that starts with the text is
// the NUL and the text found in the block, so both kinds of match are one
// search over the block from the cursor's name on.
class FoldedNames {
 public:
  explicit FoldedNames(const DirTable& table) {
    std::size_t bytes = 0;
    for (int e = 1; e < table.EntryEnd(); ++e) bytes += 1 + table.Name(e).size();
    assert(bytes <= UINT32_MAX);  // as the table's own block of names
    block_.reserve(bytes);
    starts_.reserve(static_cast<std::size_t>(table.EntryEnd() - 1));
    for (int e = 1; e < table.EntryEnd(); ++e) {
      starts_.push_back(static_cast<std::uint32_t>(block_.size()));
      block_ += '\0';
      const std::size_t name_at = block_.size();
      block_ += table.Name(e);
      FoldFrom(block_, name_at);  // in the block: no string made per name
    }
  }

  // The first entry from entry `from` on, round the table, whose name starts
  // with the folded text; else the first whose name holds it; 0 when none does.
  int Find(std::string_view folded, int from) const {
    const std::size_t name_at = starts_[static_cast<std::size_t>(from - 1)];
    std::size_t found = SearchRound(std::string(1, '\0') + std::string(folded), name_at);
    if (found == std::string_view::npos) found = SearchRound(folded, name_at + 1);
    return found == std::string_view::npos ? 0 : EntryAt(found);
  }

 private:
  // The first occurrence of needle that begins at or after `at`, else the
  // first that begins before it.
  std::size_t SearchRound(std::string_view needle, std::size_t at) const {
    const std::size_t after = Occurrence(needle, at, block_.size());
    if (after != std::string_view::npos || at == 0) return after;
    return Occurrence(needle, 0, std::min(block_.size(), at - 1 + needle.size()));
  }

  // The first occurrence of needle within bytes begin to end of the block.
  std::size_t Occurrence(std::string_view needle, std::size_t begin, std::size_t end) const {
    if (end < begin + needle.size()) return std::string_view::npos;
    const void* hit = memmem(block_.data() + begin, end - begin, needle.data(), needle.size());
    if (hit == nullptr) return std::string_view::npos;
    return static_cast<std::size_t>(static_cast<const char*>(hit) - block_.data());
  }

  // The entry whose part of the block holds the byte at offset.
  int EntryAt(std::size_t offset) const {
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                            starts_.begin());
  }

  std::string block_;
  std::vector<std::uint32_t> starts_;  // 4 bytes an entry: a directory may hold 1,000,000
};

// The search as it stands: the text typed, and for each of its characters
// where the cursor stood before it (for Backspace) and whether the text up to
// it was held by no name.
struct Search {
  struct Step {
    int entry_before = 1;
    bool missed = false;
  };
  std::string text;
  std::vector<Step> steps;

  bool Missed() const { return !steps.empty() && steps.back().missed; }
};

void DrawSearchLine(Browser& b, const Search& s) {
  Console& con = b.con;
  con.GotoCell(1, 1);
  con.SetBg(kScreenBackground);
  con.SetFg(kSearchColour);
  con.PutText(kPrompt);
  con.SetFg(s.Missed() ? kMissColour : kSearchColour);
  con.PutText(s.text);
  con.SetFg(kSearchColour);
  con.PutText(std::string(kStatusLineWidth - kPrompt.size() - s.text.size(), ' '));
  con.GotoCell(static_cast<int>(kPrompt.size() + s.text.size()) + 1, 1);
}

// The next key byte, or 0 for an extended key: its second byte is no
// character typed, but Alt-V's is "/" as it is outside the search.
std::uint8_t ReadSearchKey(Console& con) {
  const std::uint8_t key = con.GetKey();
  if (key != kExtendedPrefix) return key;
  return con.GetKey() == kKeySlash ? kKeySlash : 0;
}

bool CanStandInAName(std::uint8_t key) {
  return key >= kKeySpace && key <= kLastNameByte && key != kPathSeparator;
}

void PutCursorOn(Browser& b, int e) {
  if (e <= b.Top || e > b.Top + kGridCells) {
    b.Top = TopShowing(e, b.Table.EntryEnd());
    DrawGrid(b);
  }
  const int cell = e - b.Top - 1;
  b.Col = cell / kGridRows;
  b.Row = cell % kGridRows;
}

void TypeCharacter(Browser& b, const FoldedNames& names, Search& s, std::uint8_t key) {
  if (s.text.size() >= kLongestText) return;
  // A text no name holds stays so however it goes on.
  const bool missed_before = s.Missed();
  s.steps.push_back({b.CursorEntry(), missed_before});
  s.text += static_cast<char>(key);
  if (missed_before) return;
  const int found = names.Find(Folded(s.text), b.CursorEntry());
  if (found == 0)
    s.steps.back().missed = true;
  else
    PutCursorOn(b, found);
}

void TakeCharacterBack(Browser& b, Search& s) {
  if (s.text.empty()) return;
  const int before = s.steps.back().entry_before;
  s.text.pop_back();
  s.steps.pop_back();
  PutCursorOn(b, before);
}

void GoToNextMatch(Browser& b, const FoldedNames& names, const Search& s) {
  if (s.text.empty() || s.Missed()) return;
  const int next = b.CursorEntry() + 1 < b.Table.EntryEnd() ? b.CursorEntry() + 1 : 1;
  const int found = names.Find(Folded(s.text), next);
  if (found != 0) PutCursorOn(b, found);
}

}  // namespace

int TopShowing(int e, int entry_end) {
  const int paged = (e - 1) / kGridCells * kGridCells;
  if (paged == 0 || paged + kGridCells < entry_end) return paged;
  return entry_end - kGridCells - 1;
}

// The browse loop has taken the cursor bar away before the handler runs; it
// shows here while the search is open and is gone again when it closes. The
// grid is drawn here whenever it moves, so the loop only waits for the next key.
KeyOutcome FindName(Browser& b) {
  const FoldedNames names(b.Table);
  const StatusLineCells status = SaveStatusLine(b);
  Search s;
  for (;;) {
    HighlightCursor(b);
    DrawSearchLine(b, s);
    const std::uint8_t key = ReadSearchKey(b.con);
    UnhighlightCursor(b);
    if (key == kKeyEnter || key == kKeyEsc) break;
    if (key == kKeyBackspace)
      TakeCharacterBack(b, s);
    else if (key == kKeyTab || key == kKeySlash)
      GoToNextMatch(b, names, s);
    else if (CanStandInAName(key))
      TypeCharacter(b, names, s, key);
  }
  RestoreStatusLine(b, status);
  return KeyOutcome::Nothing;
}

}  // namespace filedesk

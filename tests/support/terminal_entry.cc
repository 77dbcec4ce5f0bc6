/*
 * Builds a table of the byte strings a terminfo entry can produce and uses it to rewrite a
 * program's output. The TerminalEntry constructor reads the capabilities through curses, expands
 * those with parameters and records sequences, their prefixes and their rendition parameters;
 * after that the entry is only looked up. StreamReader collects output in pending_, where Read
 * passes control bytes to Sequence and the others to Glyph, and both append the translation and
 * return the length used. Either can ask for more input by returning nothing. The two share
 * alt_charset_, which Sequence switches and Glyph obeys, and report through Note, which keeps the
 * first fault.
 */
#include "tests/support/terminal_entry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <stdexcept>
#include <unordered_set>

#include "base/cp437.h"

// Last: <term.h> names every capability as a macro.
#include <curses.h>
#include <term.h>

namespace filedesk::testing {

namespace {

// The capabilities a screen is drawn with, first: where two share their bytes
// (avatar's cvvis is its cuu1), the one that moves or draws is what they mean.
constexpr const char* kScreenCaps[] = {
    "clear", "ed", "el",    "el1",   "home",  "cr",    "ind",   "nel",   "cub1",  "cuf1",  "cud1",
    "cuu1",  "ht", "bel",   "sgr0",  "bold",  "blink", "rev",   "smul",  "rmul",  "smso",  "rmso",
    "dim",   "op", "smacs", "rmacs", "enacs", "smcup", "rmcup", "cnorm", "civis", "cvvis",
};

// Parameterised capabilities and how far each parameter goes.
enum class Range { kRow, kCol, kCount, kColour };
// Second is empty for a capability with one parameter.
struct ParamCap {
  const char* Cap;
  Range First;
  std::optional<Range> Second;
};
constexpr ParamCap kParamCaps[] = {
    {"cup", Range::kRow, Range::kCol},       {"csr", Range::kRow, Range::kRow},
    {"hpa", Range::kCol, std::nullopt},      {"vpa", Range::kRow, std::nullopt},
    {"cuf", Range::kCount, std::nullopt},    {"cub", Range::kCount, std::nullopt},
    {"cud", Range::kCount, std::nullopt},    {"cuu", Range::kCount, std::nullopt},
    {"ech", Range::kCount, std::nullopt},    {"setaf", Range::kColour, std::nullopt},
    {"setab", Range::kColour, std::nullopt}, {"setf", Range::kColour, std::nullopt},
    {"setb", Range::kColour, std::nullopt},
};

// Terminfo text without its padding marks ("$<5>").
std::string WithoutPadding(const char* value) {
  // Matches from "$<" to the next ">", so "\x1b[H$<5>" becomes "\x1b[H". Static, so that the
  // pattern is compiled once.
  static const std::regex kPadding(R"(\$<[^>]*>)");
  return std::regex_replace(value, kPadding, "");
}

// tigetstr has two failure values, null for an absent capability and -1 for a name that is no
// string capability; callers get null for both.
const char* RawString(const char* cap) {
  char* value = tigetstr(cap);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): curses' "not a string" mark
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
  return value;
}

std::string Csi(const std::string& body) { return "\x1b[" + body; }

// Bytes from 0x80 up do not count as control, so Read sends them to Glyph.
bool IsControl(unsigned char b) { return b < 0x20 || b == 0x7F; }

// The parameters of a plain rendition (ESC [ digits and ; m) at text[at], and
// its length; nothing when there is none there.
std::optional<std::pair<std::string, std::size_t>> PlainRendition(std::string_view text,
                                                                  std::size_t at) {
  if (at + 2 >= text.size() || text[at] != '\x1b' || text[at + 1] != '[') return std::nullopt;
  std::size_t end = at + 2;
  while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
  if (end >= text.size() || text[end] != 'm') return std::nullopt;
  // For ESC [ 1 ; 7 m at 0, end is 5: the parameters are "1;7" and the length is 6. ESC [ m gives
  // "" and 3.
  return std::make_pair(std::string(text.substr(at + 2, end - at - 2)), end + 1 - at);
}

// An empty field becomes "0", its meaning in a rendition, so that ESC [ m and ESC [ 0 m compare
// equal. "" gives {"0"} and "1;;4" gives {"1", "0", "4"}.
std::vector<std::string> Fields(const std::string& params) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = params.find(';', start);
    std::string field = params.substr(start, semi - start);
    fields.push_back(field.empty() ? "0" : field);
    if (semi == std::string::npos) return fields;
    start = semi + 1;
  }
}

// Joins the fields from from up to but not including to: {"0", "1", "7"} from 1 to 3 is "1;7".
std::string Joined(const std::vector<std::string>& fields, std::size_t from, std::size_t to) {
  std::string text;
  for (std::size_t i = from; i < to; ++i) text += (i > from ? ";" : "") + fields[i];
  return text;
}

// Text-mode colour order to ANSI's, for setf and setb.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Note cuts the first two characters off this text, so the "0x" must stay in front.
std::string Hex(unsigned char b) {
  char text[8];
  (void)std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace

// The 0 for an unknown letter makes the StreamReader constructor skip that acsc pair, so a byte
// drawn by no known letter is later reported as unmapped.
char32_t LineDrawingGlyph(char letter) {
  switch (letter) {
    case 'q': return U'\u2500';
    case 'x': return U'\u2502';
    case 'l': return U'\u250C';
    case 'k': return U'\u2510';
    case 'm': return U'\u2514';
    case 'j': return U'\u2518';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'w': return U'\u252C';
    case 'v': return U'\u2534';
    case 'n': return U'\u253C';
    case 'a': return U'\u2592';
    case 'h': return U'\u2591';
    case '0': return U'\u2588';
    case '+': return U'\u2192';
    case ',': return U'\u2190';
    case '-': return U'\u2191';
    case '.': return U'\u2193';
    case '`': return U'\u25C6';
    case 'f': return U'\u00B0';
    case 'g': return U'\u00B1';
    case 'y': return U'\u2264';
    case 'z': return U'\u2265';
    case '{': return U'\u03C0';
    case '|': return U'\u2260';
    case '}': return U'\u00A3';
    case '~': return U'\u00B7';
    case 'o': return U'\u23BA';
    case 'p': return U'\u23BB';
    case 'r': return U'\u23BC';
    case 's': return U'\u23BD';
    default: return 0;
  }
}

TerminalEntry::TerminalEntry(const std::string& term, int rows, int cols) : term_(term) {
  const int fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  int status = 0;
  // Given a status pointer, setupterm returns an error for an unknown terminal; with a null one it
  // would print a message and end the process.
  if (setupterm(term.c_str(), fd, &status) != OK) {
    close(fd);
    throw std::runtime_error("no terminfo entry for " + term);
  }
  close(fd);
  // strnames is curses' null-terminated list of the string capability names.
  for (int i = 0; strnames[i] != nullptr; ++i) {
    const char* value = RawString(strnames[i]);
    if (value != nullptr) strings_[strnames[i]] = WithoutPadding(value);
  }
  // The order of the three passes matters: Add keeps the first meaning given to the same bytes.
  // Capabilities the entry lacks come back as "" and are dropped there.
  for (const char* cap : kScreenCaps) Add(String(cap), {cap});
  AddParameterised(rows, cols);
  // The other output capabilities without parameters: modes the program or
  // curses may set (keys, which the terminal sends, are left out).
  for (const auto& [cap, value] : strings_)
    if (cap[0] != 'k' && value.find('%') == std::string::npos) Add(value, {cap});
  // RawString asks the current terminal, so this has to wait until AddParameterised is done.
  // CollectRenditions works on the copies in sequences_.
  del_curterm(cur_term);
  CollectRenditions();
}

// Each parameterised capability filled in for every value a screen of rows x
// cols can need.
void TerminalEntry::AddParameterised(int rows, int cols) {
  // The highest value of a parameter. Rows and columns count from 0, so 24 rows end at 23; a count
  // may reach the longer side of the screen.
  const auto top = [&](Range range) {
    switch (range) {
      case Range::kRow: return rows - 1;
      case Range::kCol: return cols - 1;
      case Range::kCount: return std::max(rows, cols);
      case Range::kColour: return 15;
    }
    return 0;
  };
  for (const ParamCap& p : kParamCaps) {
    const char* value = RawString(p.Cap);
    if (value == nullptr) continue;
    const int first_low = p.First == Range::kCount ? 1 : 0;
    // With no second parameter the inner loop runs once, with p2 as 0. For two it covers every
    // pair: cup on 24 x 80 gives 1920 strings.
    const int second_top = p.Second ? top(*p.Second) : 0;
    for (int p1 = first_low; p1 <= top(p.First); ++p1)
      for (int p2 = 0; p2 <= second_top; ++p2)
        if (const char* filled = tiparm(value, p1, p2))
          Add(WithoutPadding(filled), {p.Cap, p1, p2});
  }
}

// The renditions a sequence is or ends in (xterm's sgr0 is ESC ( B ESC [ m).
void TerminalEntry::CollectRenditions() {
  for (const auto& [bytes, meaning] : sequences_) {
    // The last ESC [ is the one to look at, and the rendition there must reach the end of the
    // bytes. In ESC ( B ESC [ m the tail is 3 and the rendition 3 long, which makes up all 6.
    const std::size_t tail = bytes.rfind("\x1b[");
    if (tail == std::string::npos) continue;
    const auto sgr = PlainRendition(bytes, tail);
    if (!sgr || tail + sgr->second != bytes.size()) continue;
    const std::vector<std::string> fields = Fields(sgr->first);
    // Going through Fields and Joined stores an empty parameter as "0", the form
    // SplitsIntoRenditions looks up.
    rendition_params_.insert(Joined(fields, 0, fields.size()));
  }
}

std::string TerminalEntry::String(const std::string& cap) const {
  const auto found = strings_.find(cap);
  return found == strings_.end() ? std::string() : found->second;
}

void TerminalEntry::Add(const std::string& bytes, EntrySequence meaning) {
  if (bytes.empty() || sequences_.contains(bytes)) return;
  sequences_.emplace(bytes, std::move(meaning));
  // Proper prefixes only: ESC [ H adds ESC and ESC [, not itself.
  for (std::size_t n = 1; n < bytes.size(); ++n) prefixes_.insert(bytes.substr(0, n));
  longest_ = std::max(longest_, bytes.size());
}

std::optional<std::pair<std::size_t, const EntrySequence*>> TerminalEntry::Match(
    std::string_view text, std::size_t at) const {
  // Precondition: at is no greater than text.size(), or the unsigned subtraction wraps.
  const std::size_t most = std::min(longest_, text.size() - at);
  // Longest first, so that a sequence which starts another does not win over it. The pointer
  // returned is into sequences_ and lives as long as the entry.
  for (std::size_t n = most; n >= 1; --n) {
    const auto found = sequences_.find(std::string(text.substr(at, n)));
    if (found != sequences_.end()) return std::make_pair(n, &found->second);
  }
  return std::nullopt;
}

bool TerminalEntry::Begins(std::string_view text) const {
  if (text.size() >= longest_) return false;
  // A complete sequence is found here too when a longer one starts with it, so the reader waits
  // before settling for the shorter.
  if (prefixes_.contains(std::string(text))) return true;
  // A rendition of several may still be coming: ESC [ and digits so far.
  if (text.size() < 2 || text[0] != '\x1b' || text[1] != '[') return text == "\x1b";
  for (std::size_t i = 2; i < text.size(); ++i)
    if (!((text[i] >= '0' && text[i] <= '9') || text[i] == ';')) return false;
  return true;
}

std::size_t TerminalEntry::CombinedRendition(std::string_view text, std::size_t at) const {
  const auto sgr = PlainRendition(text, at);
  if (!sgr) return 0;
  // All or nothing: one run of fields the entry does not have makes the whole rendition count as
  // 0.
  return SplitsIntoRenditions(Fields(sgr->first)) ? sgr->second : 0;
}

// Whether the fields, in order, are the parameters of the entry's renditions
// one after the other.
bool TerminalEntry::SplitsIntoRenditions(const std::vector<std::string>& fields) const {
  // reachable[i] says that the first i fields can be cut into renditions of the entry. With "1"
  // and "38;5;4" known, the fields 1, 38, 5, 4 reach 1 and from there 4, the end, although "38"
  // alone is unknown.
  std::vector<bool> reachable(fields.size() + 1, false);
  reachable[0] = true;
  for (std::size_t from = 0; from < fields.size(); ++from) {
    if (!reachable[from]) continue;
    for (std::size_t to = from + 1; to <= fields.size(); ++to)
      if (rendition_params_.contains(Joined(fields, from, to))) reachable[to] = true;
  }
  return reachable[fields.size()];
}

// entry_ is declared before smacs_ and rmacs_ and so is set first; they must read from it, as the
// parameter has been moved from by then.
StreamReader::StreamReader(std::shared_ptr<const TerminalEntry> entry, StreamCharset charset)
    : entry_(std::move(entry)),
      charset_(charset),
      smacs_(entry_->String("smacs")),
      rmacs_(entry_->String("rmacs")) {
  // Without smacs nothing turns alt_charset_ on, so line_glyphs_ is not needed.
  if (smacs_.empty()) return;
  // Where several letters are drawn by one byte (ansi draws three scan lines
  // with its single line), the box-drawing letter is what it shows.
  const std::string acsc = entry_->String("acsc");
  // acsc is a run of pairs, a letter and the byte that draws it. The first pass takes the
  // preferred letters, the second, with "", all of them; emplace leaves a byte already mapped as
  // it is.
  for (const std::string_view preferred : {"qxlkmjtuwvna0+,-.", ""})
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
      const char letter = acsc[i];
      const char drawn = acsc[i + 1];
      if (!preferred.empty() && preferred.find(letter) == std::string_view::npos) continue;
      // A control byte could not be found later, since Read gives those to Sequence and not to
      // Glyph.
      if (IsControl(static_cast<unsigned char>(drawn)) || LineDrawingGlyph(letter) == 0) continue;
      line_glyphs_.emplace(drawn, LineDrawingGlyph(letter));
    }
}

std::string StreamReader::Feed(std::string_view bytes) {
  pending_ += bytes;
  return Read(false);
}

std::string StreamReader::Finish() { return Read(true); }

void StreamReader::Note(std::size_t at, const std::string& what) {
  if (fault_) return;
  std::string around;
  // Shows up to 16 bytes before the fault, as far as pending_ still holds them, and the 15 after
  // it.
  for (std::size_t i = at < 16 ? 0 : at - 16; i < std::min(pending_.size(), at + 16); ++i) {
    const auto b = static_cast<unsigned char>(pending_[i]);
    around += b < 0x20 || b >= 0x7F ? "\\x" + Hex(b).substr(2) : std::string(1, pending_[i]);
  }
  fault_ = "at byte " + std::to_string(offset_ + at) + " (" +
           Hex(static_cast<unsigned char>(pending_[at])) + ", in \"" + around + "\") under " +
           entry_->Term() + ": " + what;
}

std::string StreamReader::Read(bool at_end) {
  std::string out;
  std::size_t i = 0;
  while (i < pending_.size()) {
    const auto b = static_cast<unsigned char>(pending_[i]);
    // A length is at least 1, faults included, so the loop always moves on. At the end of the
    // output neither function asks for more, so nothing stays behind.
    const auto length = IsControl(b) ? Sequence(i, at_end, out) : Glyph(i, at_end, out);
    if (!length) break;
    i += *length;
  }
  // Trimmed only after the loop: until then the positions in pending_ hold, and offset_ plus a
  // position is the place in the whole output that Note reports.
  pending_.erase(0, i);
  offset_ += i;
  return out;
}

// The sequence of the entry at pending_[at] into out, and its length; nothing
// when it may go on past the end and more may come.
std::optional<std::size_t> StreamReader::Sequence(std::size_t at, bool at_end, std::string& out) {
  // Tests everything from at to the end of pending_, so it waits only when the buffer itself stops
  // inside a sequence.
  if (!at_end && entry_->Begins(std::string_view(pending_).substr(at))) return std::nullopt;
  const auto match = entry_->Match(pending_, at);
  const std::size_t combined = entry_->CombinedRendition(pending_, at);
  // A combined rendition is taken only when longer than the entry's own match, which otherwise
  // keeps its meaning. It is ANSI already and goes out unchanged.
  if (combined > 0 && (!match || combined > match->first)) {
    out += pending_.substr(at, combined);
    return combined;
  }
  if (!match) {
    Note(at, "a control byte that is no sequence of the entry");
    return 1;
  }
  const std::string bytes = pending_.substr(at, match->first);
  // Searched for anywhere in the bytes, because another capability, such as sgr0, may contain the
  // switch back.
  if (!rmacs_.empty() && bytes.find(rmacs_) != std::string::npos) alt_charset_ = false;
  if (match->second->Cap == "smacs") alt_charset_ = true;
  // smacs and rmacs come out as nothing: Glyph has already put the line drawing into Unicode.
  out += Translate(*match->second);
  return match->first;
}

// The glyph at pending_[at] into out, and its length; nothing when it is cut
// off at the end and more may come.
std::optional<std::size_t> StreamReader::Glyph(std::size_t at, bool at_end, std::string& out) {
  const auto b = static_cast<unsigned char>(pending_[at]);
  // Tested before ASCII, because under the switch a plain letter such as q stands for a line.
  if (alt_charset_) {
    const auto found = line_glyphs_.find(static_cast<char>(b));
    if (found == line_glyphs_.end()) {
      Note(at, "after the line-drawing switch, a byte the entry's acsc does not map");
      return 1;
    }
    out += EncodeUtf8(found->second);
    return 1;
  }
  if (b < 0x80) {
    out += static_cast<char>(b);
    return 1;
  }
  if (charset_ == StreamCharset::kCp437) {
    out += EncodeUtf8(Cp437Glyph(b));
    return 1;
  }
  if (charset_ == StreamCharset::kAscii) {
    Note(at, "a byte above ASCII outside the line-drawing set");
    return 1;
  }
  // The lead byte gives the length: 0xE2 means 3. A stray continuation byte gets 1 and then fails
  // the glyph lookup.
  const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  if (at + length > pending_.size()) {
    if (!at_end) return std::nullopt;
    Note(at, "a UTF-8 character cut off");
    return pending_.size() - at;
  }
  const std::string character = pending_.substr(at, length);
  // Built on the first call and then shared. Looking up whole encoded characters also catches
  // malformed ones, as they match none.
  static const std::unordered_set<std::string> kGlyphs = [] {
    std::unordered_set<std::string> glyphs;
    for (int g = 0; g < 256; ++g)
      glyphs.insert(EncodeUtf8(Cp437Glyph(static_cast<std::uint8_t>(g))));
    return glyphs;
  }();
  if (!kGlyphs.contains(character)) {
    Note(at, "a UTF-8 character that is no code page 437 glyph");
    // Skips one byte, not length, so that a good character right behind a broken lead byte is
    // still read.
    return 1;
  }
  out += character;
  return length;
}

// A sequence of the entry in ANSI, as libvterm understands it: what moves,
// erases or sets the pen; modes that change nothing on the screen go.
std::string StreamReader::Translate(const EntrySequence& meaning) {
  const EntrySequence& s = meaning;
  const std::string& c = s.Cap;
  const auto n = [](int v) { return std::to_string(v); };
  // Terminfo positions count from 0 and ANSI's from 1: cup 4, 9 becomes ESC [ 5 ; 10 H. Counts, as
  // in cuf, stay as they are.
  if (c == "cup") return Csi(n(s.P1 + 1) + ";" + n(s.P2 + 1) + "H");
  if (c == "csr") return Csi(n(s.P1 + 1) + ";" + n(s.P2 + 1) + "r");
  if (c == "hpa") return Csi(n(s.P1 + 1) + "G");
  if (c == "vpa") return Csi(n(s.P1 + 1) + "d");
  if (c == "cuf") return Csi(n(s.P1) + "C");
  if (c == "cub") return Csi(n(s.P1) + "D");
  if (c == "cud") return Csi(n(s.P1) + "B");
  if (c == "cuu") return Csi(n(s.P1) + "A");
  if (c == "ech") return Csi(n(s.P1) + "X");
  if (c == "setaf") return Csi("38;5;" + n(s.P1) + "m");
  if (c == "setab") return Csi("48;5;" + n(s.P1) + "m");
  // The low three bits go through kAnsi and the bright 8 is put back: 12 is 4 plus 8, kAnsi[4] is
  // 1, so the colour is 9.
  if (c == "setf" || c == "setb")
    return Csi((c == "setf" ? "38;5;" : "48;5;") + n(kAnsi[s.P1 % 8] + (s.P1 >= 8 ? 8 : 0)) + "m");
  static const std::map<std::string, std::string> kFixed = {
      {"clear", Csi("H") + Csi("2J")},
      {"ed", Csi("J")},
      {"el", Csi("K")},
      {"el1", Csi("1K")},
      {"home", Csi("H")},
      {"cr", "\r"},
      {"ind", "\n"},
      {"nel", "\r\n"},
      {"cub1", "\b"},
      {"cuf1", Csi("C")},
      {"cud1", Csi("B")},
      {"cuu1", Csi("A")},
      {"ht", "\t"},
      {"bel", "\a"},
      {"sgr0", Csi("0m")},
      {"bold", Csi("1m")},
      {"blink", Csi("5m")},
      {"rev", Csi("7m")},
      {"smul", Csi("4m")},
      {"rmul", Csi("24m")},
      {"smso", Csi("7m")},
      {"rmso", Csi("27m")},
      {"dim", Csi("2m")},
      {"op", Csi("39;49m")},
      {"smcup", Csi("?1049h")},
      {"rmcup", Csi("?1049l")},
      {"cnorm", Csi("?25h")},
      {"cvvis", Csi("?25h")},
      {"civis", Csi("?25l")},
  };
  const auto fixed = kFixed.find(c);
  // Capabilities outside the table, such as enacs or a mode from the constructor's last pass, are
  // accepted and leave no output.
  return fixed == kFixed.end() ? std::string() : fixed->second;
}

}  // namespace filedesk::testing

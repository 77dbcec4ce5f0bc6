// A terminal description (terminfo entry) as the sequences a program may send
// that terminal, and a reader that takes a program's output apart into those
// sequences and the glyphs of one character set. The reader says where the
// first byte is that is neither, and gives the same screen to libvterm in ANSI
// and UTF-8: line drawing as the glyphs its letters name, code page 437 bytes
// as their glyphs, and an entry that speaks no ANSI at all (avatar) in ANSI.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace filedesk::testing {

// What the screen's glyphs go out as: UTF-8, code page 437 bytes, or printable
// ASCII with the terminal's line drawing.
enum class StreamCharset { kUtf8, kCp437, kAscii };

// One sequence of the entry: the capability it is and its parameters.
struct EntrySequence {
  std::string Cap;
  int P1 = 0;
  int P2 = 0;
};

class TerminalEntry {
 public:
  // Reads the entry of term, its moves expanded for a rows x cols terminal.
  // Throws std::runtime_error when the entry is not installed.
  TerminalEntry(const std::string& term, int rows, int cols);

  const std::string& Term() const { return term_; }
  // A capability's string without padding; "" when the entry lacks it.
  std::string String(const std::string& cap) const;
  bool Has(const std::string& cap) const { return !String(cap).empty(); }

  // The longest sequence of the entry at text[at]: its length and meaning.
  std::optional<std::pair<std::size_t, const EntrySequence*>> Match(std::string_view text,
                                                                    std::size_t at) const;
  // Some sequence of the entry begins with text (which is not one yet).
  bool Begins(std::string_view text) const;
  // A select graphic rendition (ESC [ ... m) whose parameters are those of the
  // entry's own renditions one after the other (a program may send several at
  // once): its length at text[at], or 0.
  std::size_t CombinedRendition(std::string_view text, std::size_t at) const;

 private:
  void Add(const std::string& bytes, EntrySequence meaning);
  void AddParameterised(int rows, int cols);
  void CollectRenditions();
  bool SplitsIntoRenditions(const std::vector<std::string>& fields) const;

  std::string term_;
  std::map<std::string, std::string> strings_;
  std::unordered_map<std::string, EntrySequence> sequences_;
  std::unordered_set<std::string> prefixes_;
  std::unordered_set<std::string> rendition_params_;
  std::size_t longest_ = 0;
};

class StreamReader {
 public:
  StreamReader(std::shared_ptr<const TerminalEntry> entry, StreamCharset charset);

  // Takes the next bytes of the program's output; returns the bytes for
  // libvterm (UTF-8 mode). A sequence cut off at the end waits for the rest.
  std::string Feed(std::string_view bytes);
  // The output has ended: what still waits is read as it is.
  std::string Finish();

  // The first byte of the output that is neither a sequence of the entry nor
  // a glyph of the character set (nor, after the line-drawing switch, a byte
  // the entry's acsc maps): where it is and what it is.
  const std::optional<std::string>& Fault() const { return fault_; }

 private:
  std::string Read(bool at_end);
  std::string Translate(const EntrySequence& meaning);
  std::optional<std::size_t> Sequence(std::size_t at, bool at_end, std::string& out);
  std::optional<std::size_t> Glyph(std::size_t at, bool at_end, std::string& out);
  void Note(std::size_t at, const std::string& what);

  std::shared_ptr<const TerminalEntry> entry_;
  StreamCharset charset_;
  std::string smacs_;
  std::string rmacs_;
  std::map<char, char32_t> line_glyphs_;  // by the byte that draws it
  std::string pending_;
  std::size_t offset_ = 0;  // of pending_'s first byte in the whole output
  bool alt_charset_ = false;
  std::optional<std::string> fault_;
};

// The Unicode glyph an acsc letter names, or 0.
char32_t LineDrawingGlyph(char letter);

}  // namespace filedesk::testing

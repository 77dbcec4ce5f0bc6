#include "tests/support/terminal_stream.h"

#include <cstdint>
#include <string>

#include "base/cp437.h"

namespace filedesk::testing {

namespace {

// The byte of out at k; 0 past its end.
std::uint8_t ByteAt(const std::string& out, std::size_t k) {
  return k < out.size() ? static_cast<std::uint8_t>(out[k]) : 0;
}

// Where the control sequence from the ESC at start ends: a CSI, an OSC (ended
// by BEL or ST), a charset designation or a two-byte escape; nothing when it
// is none of them or is cut short.
std::optional<std::size_t> SequenceEnd(const std::string& out, std::size_t start) {
  const std::uint8_t kind = ByteAt(out, start + 1);
  std::size_t i = start + 2;
  if (kind == '[') {
    while (ByteAt(out, i) >= 0x30 && ByteAt(out, i) <= 0x3F) ++i;
    while (ByteAt(out, i) >= 0x20 && ByteAt(out, i) <= 0x2F) ++i;
    if (ByteAt(out, i) < 0x40 || ByteAt(out, i) > 0x7E) return std::nullopt;
    return i + 1;
  }
  if (kind == ']') {
    while (i < out.size() && ByteAt(out, i) != 0x07 &&
           !(ByteAt(out, i) == 0x1B && ByteAt(out, i + 1) == '\\'))
      ++i;
    if (i >= out.size()) return std::nullopt;
    return i + (ByteAt(out, i) == 0x07 ? 1 : 2);
  }
  if (kind == '(' || kind == ')') {
    if (ByteAt(out, i) < 0x20 || ByteAt(out, i) > 0x7E) return std::nullopt;
    return i + 1;
  }
  if (kind >= 0x20 && kind <= 0x7E) return i;
  return std::nullopt;
}

// Where the UTF-8 character from start ends when it is one of glyphs; nothing
// when it is another or no well-formed character at all.
std::optional<std::size_t> GlyphEnd(const std::string& out, std::size_t start,
                                    const std::u32string& glyphs) {
  const std::uint8_t b = ByteAt(out, start);
  if (b < 0xC2) return std::nullopt;
  const int more = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;
  char32_t cp = b & (0x3F >> more);
  for (int k = 1; k <= more; ++k) {
    if ((ByteAt(out, start + k) & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (ByteAt(out, start + k) & 0x3F);
  }
  if (glyphs.find(cp) == std::u32string::npos) return std::nullopt;
  return start + 1 + more;
}

}  // namespace

std::optional<std::size_t> ForeignByte(const std::string& out, bool utf8) {
  std::u32string glyphs;
  for (int b = 0; b < 256; ++b) glyphs += Cp437Glyph(static_cast<std::uint8_t>(b));
  std::size_t i = 0;
  while (i < out.size()) {
    const std::uint8_t b = ByteAt(out, i);
    std::optional<std::size_t> end;
    if (b == 0x1B)
      end = SequenceEnd(out, i);
    else if (b == '\r' || b == '\n' || b == '\b' || b == '\t' || b == 0x07 ||
             (b >= 0x20 && b < 0x7F))
      end = i + 1;
    else if (utf8)
      end = GlyphEnd(out, i, glyphs);
    if (!end) return i;
    i = *end;
  }
  return std::nullopt;
}

}  // namespace filedesk::testing

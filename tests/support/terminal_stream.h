// What may reach the terminal from a run of the real binary: the program's
// own control sequences and the glyphs of its screens, nothing else.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace filedesk::testing {

// The first byte of the terminal stream that is neither part of a well-formed
// control sequence the program sends from the terminal's terminfo entry (CSI,
// OSC, a charset designation or a two-byte escape), nor CR, LF, BS, TAB or BEL,
// nor a character the glyph table holds (printable ASCII alone without UTF-8).
// Screen content gone wrong (a name's control byte or escape sequence, a byte
// that is no glyph) shows as such a byte.
std::optional<std::size_t> ForeignByte(const std::string& out, bool utf8);

// How often what stands in text: how often a run entered the alternate screen,
// for one.
inline std::size_t Count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace filedesk::testing

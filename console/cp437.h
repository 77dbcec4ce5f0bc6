// Code page 437: the glyph of every byte, and the turn between host names in
// UTF-8 and code page 437 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace filedesk {

// The Unicode code point of the glyph that byte shows on screen (0x00 blank).
char32_t Cp437Glyph(std::uint8_t byte);

// A stand-in for the glyph of byte that needs nothing beyond printable ASCII,
// for terminals without UTF-8.
char Cp437AsciiFallback(std::uint8_t byte);

// Code page 437 text as UTF-8. Bytes 0x20-0x7E stay as they are; the others
// become their glyphs.
std::string Cp437ToUtf8(std::string_view text);

// A host name (UTF-8) in code page 437: ASCII stays as it is, other characters
// take the byte 0x80-0xFF whose glyph they are. Nothing when the name is not
// valid UTF-8 or holds a character code page 437 does not have.
std::optional<std::string> Utf8ToCp437(std::string_view name);

// The turn back for every host call: bytes below 0x80 stay as they are, the
// others become their glyphs in UTF-8, so a name reaches the host exactly.
std::string Cp437NameToUtf8(std::string_view name);

// One code point as UTF-8.
std::string EncodeUtf8(char32_t cp);

}  // namespace filedesk

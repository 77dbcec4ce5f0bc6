// Code page 437: the glyph of every byte, and the turn between host names in
// UTF-8 and code page 437 text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace filedesk {

// The Unicode code point of the glyph that byte shows on screen (0x00 blank).
char32_t Cp437Glyph(std::uint8_t byte);

// Code page 437 text as UTF-8. Bytes 0x20-0x7E stay as they are; the others
// become their glyphs.
std::string Cp437ToUtf8(std::string_view text);

// A host name (UTF-8) in code page 437: ASCII stays as it is, other characters
// take the byte 0x80-0xFF whose glyph they are. Nothing when the name is not
// valid UTF-8 or holds a character code page 437 does not have.
std::optional<std::string> Utf8ToCp437(std::string_view name);

// The same, written to dest, which has room for name.size() bytes (the form
// is never longer than the name): the bytes written, or nothing when the name
// cannot be turned. A listing turns each name so straight into its block.
std::optional<std::size_t> TurnIntoCp437(std::string_view name, char* dest);

// The turn back for every host call: bytes below 0x80 stay as they are, the
// others become their glyphs in UTF-8, so a name reaches the host exactly.
std::string Cp437NameToUtf8(std::string_view name);

namespace cp437_detail {

// clang-format off
// Upper-case code page 437 letters and the lower case of each: A-Z, the
// accented capitals (Ç Ä Å É Æ Ö Ü Ñ) and the Greek capitals that have their
// small letter in the code page (Σ σ, Φ φ).
inline constexpr std::uint8_t kLetterPairs[][2] = {
    {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82}, {0x92, 0x91},
    {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}, {0xE4, 0xE5}, {0xE8, 0xED},
};
// clang-format on

constexpr std::array<std::uint8_t, 256> MakeFoldTable() {
  std::array<std::uint8_t, 256> fold{};
  for (int b = 0; b < 256; ++b) fold[b] = static_cast<std::uint8_t>(b);
  for (int b = 'A'; b <= 'Z'; ++b) fold[b] = static_cast<std::uint8_t>(b - 'A' + 'a');
  // pair is already a reference to a const array of two, not a pointer.
  // cppcheck-suppress constVariable
  for (const auto& pair : kLetterPairs) fold[pair[0]] = pair[1];
  return fold;
}

}  // namespace cp437_detail

// Each byte's lower-case letter where it is an upper-case letter of code page
// 437, else the byte itself: for ordering names without regard to case. An
// accented capital folds to its own small letter (Ä to ä), not to a plain one.
inline constexpr std::array<std::uint8_t, 256> kCp437FoldCase = cp437_detail::MakeFoldTable();

// One code point as UTF-8.
std::string EncodeUtf8(char32_t cp);

}  // namespace filedesk

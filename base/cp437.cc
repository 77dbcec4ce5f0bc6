#include "base/cp437.h"

#include <array>
#include <bit>
#include <cstring>

namespace filedesk {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> kGlyphs = {
    // 0x00-0x1F: the graphic glyphs the text screen shows for control bytes.
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20-0x7F
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80-0xFF
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

}  // namespace

char32_t Cp437Glyph(std::uint8_t byte) { return kGlyphs[byte]; }

std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

namespace {

// Bytes for which keep is true stay as they are; the others become their glyphs.
template <class Keep>
std::string GlyphsAsUtf8(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (keep(byte))
      out += c;
    else
      out += EncodeUtf8(kGlyphs[byte]);
  }
  return out;
}

}  // namespace

std::string Cp437ToUtf8(std::string_view text) {
  return GlyphsAsUtf8(text, [](std::uint8_t b) { return b >= 0x20 && b < 0x7F; });
}

std::string Cp437NameToUtf8(std::string_view name) {
  return GlyphsAsUtf8(name, [](std::uint8_t b) { return b < 0x80; });
}

namespace {

// The byte 0x80-0xFF of every glyph of the upper half, by its code point (0:
// the code point is no glyph). Every such glyph lies below U+2600, so a decoded
// character turns with one look-up, made for every character of every name a
// scan lists.
constexpr std::size_t kGlyphsEnd = 0x2600;

constexpr std::array<std::uint8_t, kGlyphsEnd> MakeByteOfGlyph() {
  std::array<std::uint8_t, kGlyphsEnd> table{};
  // at() throws, and so stops the compile, should a glyph lie past the end.
  for (std::size_t byte = 0x80; byte <= 0xFF; ++byte)
    table.at(kGlyphs[byte]) = static_cast<std::uint8_t>(byte);
  return table;
}

constexpr std::array<std::uint8_t, kGlyphsEnd> kByteOfGlyph = MakeByteOfGlyph();

std::uint32_t ByteAt(const char* at) { return static_cast<unsigned char>(*at); }

bool IsContinuation(const char* at) { return (ByteAt(at) & 0xC0) == 0x80; }

// The code page byte of the character whose UTF-8 sequence starts at in (its
// lead byte 0x80 or above), in moved past it; 0 when the sequence is malformed,
// cut short, overlong, a surrogate or no glyph of the code page. Only
// sequences of two and three bytes can be glyphs: a four-byte one encodes a
// code point past U+FFFF, far beyond the last glyph.
std::uint8_t HighByteAt(const char*& in, const char* end) {
  const std::uint32_t lead = ByteAt(in);
  if ((lead & 0xE0) == 0xC0) {
    if (end - in < 2 || !IsContinuation(in + 1)) return 0;
    const std::uint32_t cp = (lead & 0x1F) << 6 | (ByteAt(in + 1) & 0x3F);
    in += 2;
    return kByteOfGlyph[cp];  // an overlong form lands below U+0080, where no glyph is
  }
  if ((lead & 0xF0) == 0xE0) {
    if (end - in < 3 || !IsContinuation(in + 1) || !IsContinuation(in + 2)) return 0;
    const std::uint32_t cp =
        (lead & 0x0F) << 12 | (ByteAt(in + 1) & 0x3F) << 6 | (ByteAt(in + 2) & 0x3F);
    in += 3;
    // Below U+0800 the form is overlong; the surrogates lie past the glyphs.
    return cp >= 0x800 && cp < kGlyphsEnd ? kByteOfGlyph[cp] : 0;
  }
  return 0;
}

// How many of the eight bytes of word, taken in memory order, come before the
// first byte beyond ASCII (8 when there is none).
int AsciiBytesIn(std::uint64_t word) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  const std::uint64_t high = word & kHighBits;
  if (high == 0) return 8;
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(high) / 8;
  return std::countl_zero(high) / 8;
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view name) {
  std::string out(name.size(), '\0');
  const std::optional<std::size_t> turned = TurnIntoCp437(name, out.data());
  if (!turned) return std::nullopt;
  out.resize(*turned);
  return out;
}

// Every character takes one byte, so the form is never longer than the name.
// Runs of ASCII are copied eight bytes at a time.
std::optional<std::size_t> TurnIntoCp437(std::string_view name, char* dest) {
  const char* in = name.data();
  const char* const end = in + name.size();
  char* out = dest;
  while (in != end) {
    if (end - in >= 8) {
      // out never runs ahead of in, so eight bytes fit at out as they fit at in.
      std::uint64_t word;
      std::memcpy(&word, in, 8);
      std::memcpy(out, &word, 8);
      const int ascii = AsciiBytesIn(word);
      in += ascii;
      out += ascii;
      if (ascii == 8) continue;
    } else if (ByteAt(in) < 0x80) {
      *out++ = *in++;
      continue;
    }
    const std::uint8_t byte = HighByteAt(in, end);
    if (byte == 0) return std::nullopt;
    *out++ = static_cast<char>(byte);
  }
  return static_cast<std::size_t>(out - dest);
}

}  // namespace filedesk

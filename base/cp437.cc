#include "base/cp437.h"

#include <array>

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

// Decodes one UTF-8 sequence at text[i], advancing i; nothing when malformed
// (overlong forms and surrogates included).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<std::uint8_t>(text[i]);
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, cp = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, cp = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, cp = lead & 0x07, min = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + extra >= text.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<std::uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return cp;
}

// The byte 0x80-0xFF of every glyph of the upper half, by code point: a block
// of 256 code points per row, and for each block its row (0: none of its code
// points is a glyph). Every such glyph lies below U+2600, in seven blocks, so
// the turn of a character is two look-ups, made for every character of every
// name a scan lists.
constexpr std::size_t kBlocks = 0x26;
constexpr std::size_t kBlockRows = 8;  // row 0 and the seven blocks

struct HighByteTable {
  std::array<std::uint8_t, kBlocks> RowOf{};
  std::array<std::array<std::uint8_t, 256>, kBlockRows> Bytes{};  // 0: not a glyph
};

constexpr HighByteTable MakeHighByteTable() {
  HighByteTable table;
  std::uint8_t rows = 1;
  for (std::size_t byte = 0x80; byte <= 0xFF; ++byte) {
    const char32_t cp = kGlyphs[byte];
    std::uint8_t& row = table.RowOf.at(cp >> 8);  // throws at compile time past U+25FF
    if (row == 0) row = rows++;
    table.Bytes.at(row)[cp & 0xFF] = static_cast<std::uint8_t>(byte);
  }
  return table;
}

constexpr HighByteTable kHighBytes = MakeHighByteTable();

std::optional<std::uint8_t> HighByteOf(char32_t cp) {
  if ((cp >> 8) >= kBlocks) return std::nullopt;
  const std::uint8_t byte = kHighBytes.Bytes[kHighBytes.RowOf[cp >> 8]][cp & 0xFF];
  if (byte == 0) return std::nullopt;
  return byte;
}

}  // namespace

std::optional<std::string> Utf8ToCp437(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  if (!AppendUtf8AsCp437(name, out)) return std::nullopt;
  return out;
}

bool AppendUtf8AsCp437(std::string_view name, std::string& out) {
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < name.size();) {
    if (static_cast<std::uint8_t>(name[i]) < 0x80) {
      out += name[i++];
      continue;
    }
    const auto cp = DecodeUtf8(name, i);
    const auto byte = cp ? HighByteOf(*cp) : std::nullopt;
    if (!byte) {
      out.resize(start);
      return false;
    }
    out += static_cast<char>(*byte);
  }
  return true;
}

}  // namespace filedesk

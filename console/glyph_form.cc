#include "console/glyph_form.h"

#include <cctype>

#include "base/cp437.h"
#include "console/cp437_ascii.h"

namespace filedesk {

namespace {

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A byte a terminal takes as a control, not as a character to show.
bool IsControlByte(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

// clang-format off
// The glyphs that a line-drawing letter names exactly, by the letter's meaning
// in terminfo (acsc): the single lines and their corners and tees, the
// checker board, the solid block, the arrows and a few symbols. Double lines,
// the lighter and darker shades and the triangles have no letter of their own.
struct LetterOfGlyph {
  std::uint8_t Byte;
  char Letter;
};
constexpr LetterOfGlyph kLetters[] = {
    {0xC4, 'q'}, {0xB3, 'x'}, {0xDA, 'l'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xD9, 'j'},
    {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'}, {0xC5, 'n'},
    {0xB1, 'a'}, {0xDB, '0'},
    {0x1A, '+'}, {0x1B, ','}, {0x18, '-'}, {0x19, '.'},
    {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'}, {0xFA, '~'},
};
// clang-format on

}  // namespace

GlyphCharset ChooseGlyphCharset(const char* override_value, std::string_view codeset) {
  if (override_value != nullptr) {
    const std::string_view word(override_value);
    if (SameWord(word, "utf-8")) return GlyphCharset::kUtf8;
    if (SameWord(word, "cp437")) return GlyphCharset::kCp437;
    if (SameWord(word, "ascii")) return GlyphCharset::kAscii;
  }
  if (SameWord(codeset, "UTF-8")) return GlyphCharset::kUtf8;
  if (SameWord(codeset, "IBM437") || SameWord(codeset, "CP437")) return GlyphCharset::kCp437;
  return GlyphCharset::kAscii;
}

// acsc is pairs of a letter and the byte that draws it. A byte the terminal
// would take as a control (some PC entries map arrows to 0x18 or 0x1B) never
// goes out as a glyph: that letter counts as not mapped.
LineDrawing ParseLineDrawing(std::string_view acsc, bool has_switch) {
  LineDrawing drawing;
  if (!has_switch) return drawing;
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    const auto letter = static_cast<std::uint8_t>(acsc[i]);
    const auto drawn = static_cast<std::uint8_t>(acsc[i + 1]);
    if (letter >= 0x80 || IsControlByte(drawn)) continue;
    drawing.ByLetter[letter] = acsc[i + 1];
  }
  return drawing;
}

char LineDrawingLetter(std::uint8_t byte) {
  for (const LetterOfGlyph& entry : kLetters)
    if (entry.Byte == byte) return entry.Letter;
  return 0;
}

std::string PlainGlyphBytes(std::uint8_t byte, GlyphCharset charset) {
  switch (charset) {
    case GlyphCharset::kUtf8: return EncodeUtf8(Cp437Glyph(byte));
    case GlyphCharset::kCp437:
      if (!IsControlByte(byte)) return std::string(1, static_cast<char>(byte));
      break;
    case GlyphCharset::kAscii: break;
  }
  return std::string(1, Cp437AsciiFallback(byte));
}

GlyphBytes GlyphFormOf(std::uint8_t byte, GlyphCharset charset, const LineDrawing& drawing) {
  GlyphBytes out;
  const bool ascii_text = byte >= 0x20 && byte < 0x7F;
  if (charset == GlyphCharset::kAscii && !ascii_text) {
    const char letter = LineDrawingLetter(byte);
    const char drawn = letter != 0 ? drawing.ByLetter[static_cast<unsigned char>(letter)] : '\0';
    if (drawn != 0) {
      out.Bytes = std::string(1, drawn);
      out.AltCharset = true;
      return out;
    }
  }
  out.Bytes = PlainGlyphBytes(byte, charset);
  out.Blank = out.Bytes == " ";
  return out;
}

}  // namespace filedesk

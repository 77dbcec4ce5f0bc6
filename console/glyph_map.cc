#include "console/glyph_map.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include "base/cp437.h"
#include "console/cp437_ascii.h"

namespace filedesk {

namespace {

struct Glyph {
  wchar_t Wch = L' ';
  attr_t Attrs = 0;  // A_ALTCHARSET for line drawing from the terminal's own set
};

// Line drawing and block glyphs the terminal's alternate character set has, for
// locales without UTF-8.
// clang-format off
const cchar_t* AlternateGlyph(std::uint8_t byte) {
  switch (byte) {
    case 0xC4: return WACS_HLINE;
    case 0xB3: return WACS_VLINE;
    case 0xDA: return WACS_ULCORNER;
    case 0xBF: return WACS_URCORNER;
    case 0xC0: return WACS_LLCORNER;
    case 0xD9: return WACS_LRCORNER;
    case 0xC3: return WACS_LTEE;
    case 0xB4: return WACS_RTEE;
    case 0xC2: return WACS_TTEE;
    case 0xC1: return WACS_BTEE;
    case 0xC5: return WACS_PLUS;
    case 0xCD: return WACS_D_HLINE;
    case 0xBA: return WACS_D_VLINE;
    case 0xC9: return WACS_D_ULCORNER;
    case 0xBB: return WACS_D_URCORNER;
    case 0xC8: return WACS_D_LLCORNER;
    case 0xBC: return WACS_D_LRCORNER;
    case 0xCC: return WACS_D_LTEE;
    case 0xB9: return WACS_D_RTEE;
    case 0xCB: return WACS_D_TTEE;
    case 0xCA: return WACS_D_BTEE;
    case 0xCE: return WACS_D_PLUS;
    case 0xDB: return WACS_BLOCK;
    case 0xB0: case 0xB1: case 0xB2: return WACS_CKBOARD;
    case 0xF8: return WACS_DEGREE;
    case 0xF1: return WACS_PLMINUS;
    case 0xF3: return WACS_LEQUAL;
    case 0xF2: return WACS_GEQUAL;
    case 0xE3: return WACS_PI;
    case 0x9C: return WACS_STERLING;
    case 0x07: case 0xF9: case 0xFA: return WACS_BULLET;
    case 0x18: case 0x1E: return WACS_UARROW;
    case 0x19: case 0x1F: return WACS_DARROW;
    case 0x1A: case 0x10: return WACS_RARROW;
    case 0x1B: case 0x11: return WACS_LARROW;
    default: return nullptr;
  }
}
// clang-format on

Glyph GlyphOf(std::uint8_t byte, bool utf8) {
  if (utf8) return {static_cast<wchar_t>(Cp437Glyph(byte)), 0};
  if (const cchar_t* alt = AlternateGlyph(byte)) {
    wchar_t wch[CCHARW_MAX + 1] = {};
    attr_t attrs = 0;
    short pair = 0;
    getcchar(alt, wch, &attrs, &pair, nullptr);
    return {wch[0], attrs & A_ALTCHARSET};
  }
  return {static_cast<wchar_t>(Cp437AsciiFallback(byte)), 0};
}

}  // namespace

// How each byte goes out: its glyph in UTF-8, or the one byte of its stand-in
// (from the alternate character set when the stand-in is a line-drawing one).
GlyphBytes GlyphBytesOf(std::uint8_t byte, bool utf8) {
  GlyphBytes out;
  if (utf8) {
    const char32_t glyph = Cp437Glyph(byte);
    out.Bytes = EncodeUtf8(glyph);
    out.Blank = glyph == U' ';
    return out;
  }
  const Glyph glyph = GlyphOf(byte, false);
  out.AltCharset = glyph.Attrs != 0;
  out.Bytes =
      std::string(1, glyph.Wch >= 0 && glyph.Wch <= 0xFF ? static_cast<char>(glyph.Wch) : '?');
  out.Blank = !out.AltCharset && out.Bytes == " ";
  return out;
}

std::string PlainGlyphOf(std::uint8_t byte, bool utf8) {
  if (utf8) return EncodeUtf8(Cp437Glyph(byte));
  return std::string(1, Cp437AsciiFallback(byte));
}

}  // namespace filedesk

// How each code page 437 glyph goes out to the terminal: as UTF-8 text, as its
// own code page 437 byte, as the terminal's line-drawing character, or as the
// program's ASCII stand-in. Decided from the character set the terminal is
// taken to speak and from its terminfo line-drawing map (acsc), so that it can
// be tested without a terminal.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/screen_writer.h"

namespace filedesk {

enum class GlyphCharset {
  kUtf8,   // every glyph as its Unicode character
  kCp437,  // every glyph 0x20-0xFF but 0x7F as its own byte (a BBS terminal)
  kAscii,  // line drawing where the terminal maps it, ASCII stand-ins elsewhere
};

// The character set: FILEDESK_CHARSET's value when it names one (utf-8, cp437
// or ascii, in any case), else the locale's codeset (UTF-8, IBM437 or CP437;
// anything else is taken as ASCII).
GlyphCharset ChooseGlyphCharset(const char* override_value, std::string_view codeset);

// The terminal's line drawing: for each acsc letter it maps, the byte that draws
// it once the line-drawing set is switched on (0: not mapped). A terminal
// without that switch draws none.
struct LineDrawing {
  std::array<char, 128> ByLetter{};
};
LineDrawing ParseLineDrawing(std::string_view acsc, bool has_switch);

// The acsc letter that names byte's glyph exactly, or 0 when none does.
char LineDrawingLetter(std::uint8_t byte);

// How byte's glyph goes out in charset on a terminal with that line drawing.
GlyphBytes GlyphFormOf(std::uint8_t byte, GlyphCharset charset, const LineDrawing& drawing);

// The bytes of byte's glyph in charset without line drawing (text on the normal
// screen): UTF-8, the code page 437 byte, or the ASCII stand-in.
std::string PlainGlyphBytes(std::uint8_t byte, GlyphCharset charset);

}  // namespace filedesk

// The glyph map: which bytes each code page 437 glyph goes out as on this
// terminal. In a UTF-8 locale each glyph is its own character; otherwise the
// line-drawing and block glyphs come from the terminal's alternate character
// set and the rest from their ASCII stand-ins. The screen writer and the
// farewell ask only these two functions.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen_writer.h"

namespace filedesk {

// How byte goes out in a cell of the full-screen view. Needs the terminal
// library started on the terminal (its alternate character set).
GlyphBytes GlyphBytesOf(std::uint8_t byte, bool utf8);

// How byte goes out as plain text, where no alternate character set is
// switched on (the farewell on the normal screen).
std::string PlainGlyphOf(std::uint8_t byte, bool utf8);

}  // namespace filedesk

// The farewell as the terminal gets it on the normal screen.
#pragma once

#include <string>
#include <string_view>

#include "console/glyph_form.h"

namespace filedesk {

// Code page 437 text for the normal screen: its glyphs, with CR and LF kept.
// Each line's text is drawn with pen and followed by reset, so that the line
// ends, and what the shell writes next, have the terminal's own colours.
std::string FarewellText(std::string_view text, GlyphCharset charset, const std::string& pen,
                         const std::string& reset);

}  // namespace filedesk

/*
 * Converts the text byte by byte in one pass, a single flag remembering whether the pen is on.
 */
#include "console/farewell_text.h"

#include <cstdint>


namespace filedesk {

std::string FarewellText(std::string_view text, GlyphCharset charset, const std::string& pen,
                         const std::string& reset) {
  std::string out;
  bool in_line = false;
  for (char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    const bool line_end = byte == '\r' || byte == '\n';
    // For "A\r\n" the CR sends reset first; the LF then finds in_line false and goes out alone.
    if (line_end && in_line) out += reset;
    if (!line_end && !in_line) out += pen;
    in_line = !line_end;
    if (line_end)
      out += c;
    else
      out += PlainGlyphBytes(byte, charset);
  }
  // Text that ends without CR or LF still has the pen on here.
  if (in_line) out += reset;
  return out;
}

}  // namespace filedesk

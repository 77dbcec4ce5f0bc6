// The ASCII stand-ins of the code page 437 glyphs, for terminals without UTF-8.
#pragma once

#include <cstdint>

namespace filedesk {

// A stand-in for the glyph of byte that needs nothing beyond printable ASCII.
char Cp437AsciiFallback(std::uint8_t byte);

}  // namespace filedesk

#include "console/cp437_ascii.h"

#include <string_view>

namespace filedesk {

namespace {

// ASCII stand-ins: line drawing becomes + - |, shades and blocks #, letters
// with accents their base letter.
constexpr std::string_view kFallbackLow = " oo****.ooomfdd*><|!PS-|^v><L-^v";
constexpr std::string_view kFallbackHigh =
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    "###|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#####"
    "aBGpSsmtFTOd8pen"
    "=+><()/~o..vn2# ";
static_assert(kFallbackLow.size() == 0x20, "one stand-in for each byte 0x00-0x1F");
static_assert(kFallbackHigh.size() == 0x80, "one stand-in for each byte 0x80-0xFF");

}  // namespace

// The ranges in rising order, so that each table is indexed only by bytes of its own range.
char Cp437AsciiFallback(std::uint8_t byte) {
  if (byte < 0x20) return kFallbackLow[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x7F) return '^';
  return kFallbackHigh[byte - 0x80];
}

}  // namespace filedesk

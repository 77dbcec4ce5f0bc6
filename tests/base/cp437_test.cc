#include "base/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace filedesk {
namespace {

// Every glyph of the upper half turns into its own byte; a code point beside
// one, in the same block of 256 or with the same low byte in another block,
// turns into nothing.
TEST(Cp437Turn, GlyphsTurnIntoTheirBytesAndTheirNeighboursIntoNothing) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    EXPECT_EQ(Utf8ToCp437(EncodeUtf8(Cp437Glyph(byte))), std::string(1, static_cast<char>(byte)))
        << "byte " << b;
  }
  struct Case {
    char32_t cp;
    const char* why;
  };
  const Case not_glyphs[] = {
      {U'\u00C0', "Latin-1 letter the code page lacks, in a block with glyphs"},
      {U'\u01C7', "the low byte of Ç in the block of ƒ"},
      {U'\u0292', "the low byte of ƒ one block up"},
      {U'\u1E00', "a block without glyphs"},
      {U'\u2600', "the block after the last with glyphs"},
      {U'\u2691', "the low byte of ░ past the last block"},
      {U'\U0001F680', "beyond the basic plane"},
  };
  for (const Case& c : not_glyphs)
    EXPECT_EQ(Utf8ToCp437("a" + EncodeUtf8(c.cp)), std::nullopt) << c.why;
}

}  // namespace
}  // namespace filedesk

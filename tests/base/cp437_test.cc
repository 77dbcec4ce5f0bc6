#include "base/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The turn as it was first written: one character decoded at a time, its byte
// searched among the glyphs. The table-driven turn must give the same bytes
// for every name, and refuse exactly the names this refuses.
std::optional<char32_t> ReferenceDecode(std::string_view text, std::size_t& i) {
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
  if (i + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (next & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += static_cast<std::size_t>(extra) + 1;
  return cp;
}

std::optional<std::string> ReferenceTurn(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size();) {
    if (static_cast<std::uint8_t>(name[i]) < 0x80) {
      out += name[i++];
      continue;
    }
    const std::optional<char32_t> cp = ReferenceDecode(name, i);
    if (!cp) return std::nullopt;
    int byte = 0x80;
    while (byte <= 0xFF && Cp437Glyph(static_cast<std::uint8_t>(byte)) != *cp) ++byte;
    if (byte > 0xFF) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// What TurnIntoCp437 writes, as the reference turns the name, into room of
// exactly the name's size (so that a write past it is the sanitizer's to see).
void ExpectTurnLikeReference(std::string_view name) {
  const std::optional<std::string> expected = ReferenceTurn(name);
  const std::unique_ptr<char[]> room = std::make_unique<char[]>(name.size());
  const std::optional<std::size_t> turned = TurnIntoCp437(name, room.get());
  ASSERT_EQ(turned.has_value(), expected.has_value())
      << ::testing::PrintToString(std::string(name));
  if (turned) {
    ASSERT_EQ(std::string_view(room.get(), *turned), *expected)
        << ::testing::PrintToString(std::string(name));
  }
}

// Every sequence of one and two bytes, and every three-byte one from E0 up: the whole glyph set,
// the overlong forms (C0 and C1, E0 80-9F, F0 80-8F), the surrogates (ED A0-BF), sequences cut
// short and continuation bytes where a lead belongs.
TEST(Cp437Turn, EveryShortSequenceTurnsAsTheReferenceTurnsIt) {
  for (int a = 0; a < 256; ++a) {
    ExpectTurnLikeReference(Bytes({a}));
    for (int b = 0; b < 256; ++b) {
      ExpectTurnLikeReference(Bytes({a, b}));
      if (a < 0xE0) continue;
      for (int c = 0; c < 256; ++c) ExpectTurnLikeReference(Bytes({a, b, c}));
    }
  }
}

// Every code point in UTF-8, and sequences of four bytes from F0 up: those that
// encode a code point below U+10000 (overlong) or past U+10FFFF, and those led by
// F8 to FF, which lead no sequence.
TEST(Cp437Turn, EveryCodePointAndFourByteFormTurnsAsTheReferenceTurnsIt) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) ExpectTurnLikeReference(EncodeUtf8(cp));
  const int tails[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0xBF, 0xC0, 0xFF};
  for (int lead = 0xF0; lead <= 0xFF; ++lead)
    for (int b = 0x80; b <= 0xBF; ++b)
      for (int c : tails)
        for (int d : tails) ExpectTurnLikeReference(Bytes({lead, b, c, d}));
}

// Each sequence after 0 to 17 ASCII letters and before 0 to 9, so that it falls at each byte of an
// eight-byte step, and across the end of one, and at the very end of the name.
TEST(Cp437Turn, SequencesAmongAsciiTurnAsTheReferenceTurnsThem) {
  std::vector<std::string> sequences = {
      Bytes({0xC3}),
      Bytes({0xE2, 0x94}),
      Bytes({0xC0, 0x80}),
      Bytes({0xE0, 0x80, 0x80}),
      Bytes({0xED, 0xA0, 0x80}),
      Bytes({0xF0, 0x9F, 0x9A, 0x80}),
      Bytes({0x80}),
      Bytes({0xFF}),
      Bytes({0xC3, 0x41}),
      Bytes({0xE2, 0x94, 0x41}),
      EncodeUtf8(U'\u00C0'),
      EncodeUtf8(U'\u2600'),
  };
  for (int b = 0x80; b <= 0xFF; ++b)
    sequences.push_back(EncodeUtf8(Cp437Glyph(static_cast<std::uint8_t>(b))));
  for (const std::string& sequence : sequences)
    for (std::size_t before = 0; before <= 17; ++before)
      for (std::size_t after = 0; after <= 9; ++after) {
        const std::string name = std::string(before, 'a') + sequence + std::string(after, 'Z');
        ExpectTurnLikeReference(name);
        ExpectTurnLikeReference(std::string(sequence).append(name).append(sequence));
      }
}

}  // namespace
}  // namespace filedesk

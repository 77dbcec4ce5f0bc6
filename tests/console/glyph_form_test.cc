// How each glyph goes out in each character set: the choice of the set from
// FILEDESK_CHARSET and the locale, and for the ASCII set the terminal's line
// drawing only where its acsc maps that very glyph, over the acsc strings of
// real terminal descriptions.
#include "console/glyph_form.h"

#include <string>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "console/cp437_ascii.h"

namespace filedesk {
namespace {

// acsc as terminfo has it for xterm-256color, linux and ansi.
const std::string kXtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
const std::string kLinuxAcsc = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
const std::string kAnsiAcsc =
    "+\020,\021-\030.\0310\333`\004a\261f\370g\361h\260j\331k\277l\332m\300n\305o~p\304q\304r\304"
    "s_t\303u\264v\301w\302x\263y\363z\362{\343|\330}\234~\376";

// acsc holds the pair: letter drawn by the byte drawn.
bool AcscMaps(const std::string& acsc, char letter, char drawn) {
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2)
    if (acsc[i] == letter && acsc[i + 1] == drawn) return true;
  return false;
}

TEST(GlyphForm, TheCharsetComesFromTheOverrideElseTheLocale) {
  struct Case {
    const char* override_value;
    const char* codeset;
    GlyphCharset charset;
  };
  const Case cases[] = {
      {nullptr, "UTF-8", GlyphCharset::kUtf8},
      {nullptr, "ANSI_X3.4-1968", GlyphCharset::kAscii},  // the C locale
      {nullptr, "ISO-8859-1", GlyphCharset::kAscii},
      {nullptr, "IBM437", GlyphCharset::kCp437},
      {nullptr, "cp437", GlyphCharset::kCp437},
      {"cp437", "UTF-8", GlyphCharset::kCp437},
      {"CP437", "ANSI_X3.4-1968", GlyphCharset::kCp437},
      {"ascii", "UTF-8", GlyphCharset::kAscii},
      {"UTF-8", "ANSI_X3.4-1968", GlyphCharset::kUtf8},
      {"latin1", "IBM437", GlyphCharset::kCp437},  // a word it does not know: the locale
      {"", "UTF-8", GlyphCharset::kUtf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.override_value ? c.override_value : "(unset)") + " " + c.codeset);
    EXPECT_EQ(ChooseGlyphCharset(c.override_value, c.codeset), c.charset);
  }
}

// The forms of a few telling glyphs: a single line, a double line, the block,
// an arrow (a control byte's glyph), an accented letter, the last glyph.
TEST(GlyphForm, EachCharsetSendsItsForm) {
  const LineDrawing xterm = ParseLineDrawing(kXtermAcsc, true);
  const LineDrawing linux_console = ParseLineDrawing(kLinuxAcsc, true);
  const LineDrawing ansi = ParseLineDrawing(kAnsiAcsc, true);
  const LineDrawing no_switch = ParseLineDrawing(kAnsiAcsc, false);
  struct Case {
    const char* what;
    std::uint8_t byte;
    GlyphCharset charset;
    const LineDrawing* lines;
    GlyphBytes form;
  };
  const Case cases[] = {
      {"single line, UTF-8", 0xC4, GlyphCharset::kUtf8, &xterm, {"\u2500", false, false}},
      {"single line, xterm", 0xC4, GlyphCharset::kAscii, &xterm, {"q", true, false}},
      {"single line, ansi", 0xC4, GlyphCharset::kAscii, &ansi, {"\xC4", true, false}},
      {"single line, no switch", 0xC4, GlyphCharset::kAscii, &no_switch, {"-", false, false}},
      {"single line, cp437", 0xC4, GlyphCharset::kCp437, &xterm, {"\xC4", false, false}},
      {"double line, xterm", 0xCD, GlyphCharset::kAscii, &xterm, {"=", false, false}},
      {"block, xterm lacks it", 0xDB, GlyphCharset::kAscii, &xterm, {"#", false, false}},
      {"block, linux", 0xDB, GlyphCharset::kAscii, &linux_console, {"0", true, false}},
      {"up arrow, linux", 0x18, GlyphCharset::kAscii, &linux_console, {"-", true, false}},
      // ansi draws the arrows with control bytes: CAN would cancel a sequence.
      {"up arrow, ansi", 0x18, GlyphCharset::kAscii, &ansi, {"^", false, false}},
      {"up arrow, cp437", 0x18, GlyphCharset::kCp437, &ansi, {"^", false, false}},
      {"escape's glyph, cp437", 0x1B, GlyphCharset::kCp437, &ansi, {"<", false, false}},
      {"house, cp437", 0x7F, GlyphCharset::kCp437, &ansi, {"^", false, false}},
      {"A umlaut, cp437", 0x8E, GlyphCharset::kCp437, &ansi, {"\x8E", false, false}},
      {"A umlaut, xterm", 0x8E, GlyphCharset::kAscii, &xterm, {"A", false, false}},
      {"non-breaking blank, cp437", 0xFF, GlyphCharset::kCp437, &ansi, {"\xFF", false, false}},
      {"non-breaking blank, xterm", 0xFF, GlyphCharset::kAscii, &xterm, {" ", false, true}},
      {"byte 0, cp437", 0x00, GlyphCharset::kCp437, &ansi, {" ", false, true}},
      {"blank, UTF-8", 0x20, GlyphCharset::kUtf8, &xterm, {" ", false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GlyphBytes form = GlyphFormOf(c.byte, c.charset, *c.lines);
    EXPECT_EQ(testing::PrintToString(form.Bytes), testing::PrintToString(c.form.Bytes));
    EXPECT_EQ(form.AltCharset, c.form.AltCharset);
    EXPECT_EQ(form.Blank, c.form.Blank);
  }
}

// Over every byte and the line drawing of real terminals: in the ASCII set a
// glyph is either a byte the terminal's acsc maps, sent in its line-drawing
// set, or the program's own printable stand-in; in code page 437 nothing is a
// control byte. So no line-drawing switch is followed by an unmapped byte, and
// a glyph has the same stand-in wherever it is drawn.
TEST(GlyphForm, NoControlByteAndNoUnmappedLineDrawingInAnyForm) {
  for (const std::string* acsc : {&kXtermAcsc, &kLinuxAcsc, &kAnsiAcsc}) {
    const LineDrawing lines = ParseLineDrawing(*acsc, true);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      SCOPED_TRACE(std::to_string(b) + " under " + testing::PrintToString(*acsc));
      const GlyphBytes ascii = GlyphFormOf(byte, GlyphCharset::kAscii, lines);
      ASSERT_EQ(ascii.Bytes.size(), 1u);
      const auto sent = static_cast<std::uint8_t>(ascii.Bytes[0]);
      if (ascii.AltCharset) {
        const char letter = LineDrawingLetter(byte);
        ASSERT_NE(letter, 0);
        EXPECT_TRUE(AcscMaps(*acsc, letter, ascii.Bytes[0]));
        EXPECT_TRUE(sent >= 0x20 && sent != 0x7F);
      } else {
        EXPECT_EQ(ascii.Bytes[0], Cp437AsciiFallback(byte));
        EXPECT_TRUE(sent >= 0x20 && sent < 0x7F);
      }
      const GlyphBytes cp437 = GlyphFormOf(byte, GlyphCharset::kCp437, lines);
      ASSERT_EQ(cp437.Bytes.size(), 1u);
      EXPECT_FALSE(cp437.AltCharset);
      const auto own = static_cast<std::uint8_t>(cp437.Bytes[0]);
      EXPECT_TRUE(own >= 0x20 && own != 0x7F);
      if (b >= 0x20 && b != 0x7F) {
        EXPECT_EQ(own, byte);
      }
    }
  }
}

}  // namespace
}  // namespace filedesk

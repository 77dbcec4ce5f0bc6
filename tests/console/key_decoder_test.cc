/*
 * Byte strings go into a KeyDecoder with made-up millisecond times, and the codes that come out
 * are compared with PC keyboard codes: one number for a plain key, or 0 and then a second number
 * for an extended one. No clock is read; time is whatever Feed and Expire are told, so a test
 * feeds bytes at times that never go back, expires what is still pending if it needs to, and then
 * pops until HasKey is false. The key tables go through Decode, with all bytes at one moment. The
 * later tests drive a decoder themselves and spread the bytes out to check the timeouts, ending
 * with random string sequences.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "base/cp437.h"

namespace filedesk {
namespace {

using Codes = std::vector<int>;

// Feeds bytes all at one moment, then lets every pending Esc time out.
Codes Decode(std::string_view bytes) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c), 1000);
  // Nothing follows the last byte, so only this call can settle a lone Esc into 27 or drop a
  // sequence left open. Without it the "lone Esc" case would find no key at all.
  decoder.Expire(1000 + decoder.SequenceTimeout());
  Codes codes;
  while (decoder.HasKey()) codes.push_back(decoder.PopKey());
  return codes;
}

// One table row. An extended key takes two entries in codes, so Up is {0, 72}, and an empty list
// means that no key may come out. PrintTo makes GoogleTest show the name in its messages instead
// of the raw bytes, which are mostly control bytes.
struct KeyCase {
  const char* name;
  std::string bytes;
  Codes codes;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

// The case name as a test name: letters and digits, anything else an underscore.
std::string CaseName(const ::testing::TestParamInfo<KeyCase>& param_info) {
  // GoogleTest needs names that are valid and unique within one instantiation. "Home 1~" becomes
  // "Home_1_", so two cases whose names differ only in punctuation would collide. The cast in the
  // loop keeps isalnum from being given a negative value, which is undefined.
  std::string name = param_info.param.name;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Holds no state. The one test body below runs for each table instantiated on this fixture, and
// the table's prefix keeps equal case names apart.
class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToPcKeyCodes) {
  // The whole list is compared, so a stray extra key fails a case just as a missing one does.
  EXPECT_EQ(Decode(GetParam().bytes), GetParam().codes) << GetParam().name;
}

// The parameter after the semicolon is the modifier: 2 is Shift, 3 Alt, 5 Ctrl. For F1 to F10
// these add 25, 45 and 35 to the plain code, so F1 at 59 gives 84, 104 and 94. Alt with a letter
// gives 0 and the letter's scan code, whichever case was typed. Some literals are split because a
// hex escape swallows each hex digit after it: "\x1bD" would be read as one oversized character.
// Ctrl-@ needs the counted string constructor, since a plain literal would stop at its NUL.
INSTANTIATE_TEST_SUITE_P(
    HostKeys, KeyTable,
    ::testing::Values(
        KeyCase{"Enter", "\r", {13}}, KeyCase{"Space", " ", {32}}, KeyCase{"Tab", "\t", {9}},
        KeyCase{"Backspace as DEL", "\x7f", {8}}, KeyCase{"Backspace as BS", "\b", {8}},
        KeyCase{"letters", "Pp?", {'P', 'p', '?'}}, KeyCase{"lone Esc", "\x1b", {27}},
        KeyCase{"Up CSI", "\x1b[A", {0, 72}}, KeyCase{"Down CSI", "\x1b[B", {0, 80}},
        KeyCase{"Right CSI", "\x1b[C", {0, 77}}, KeyCase{"Left CSI", "\x1b[D", {0, 75}},
        KeyCase{"Up SS3", "\x1bOA", {0, 72}}, KeyCase{"Down SS3", "\x1bOB", {0, 80}},
        KeyCase{"Home CSI H", "\x1b[H", {0, 71}}, KeyCase{"End CSI F", "\x1b[F", {0, 79}},
        KeyCase{"Home SS3", "\x1bOH", {0, 71}}, KeyCase{"End SS3", "\x1bOF", {0, 79}},
        KeyCase{"Home 1~", "\x1b[1~", {0, 71}}, KeyCase{"End 4~", "\x1b[4~", {0, 79}},
        KeyCase{"Home 7~", "\x1b[7~", {0, 71}}, KeyCase{"End 8~", "\x1b[8~", {0, 79}},
        KeyCase{"PgUp", "\x1b[5~", {0, 73}}, KeyCase{"PgDn", "\x1b[6~", {0, 81}},
        KeyCase{"Insert", "\x1b[2~", {0, 82}}, KeyCase{"Delete", "\x1b[3~", {0, 83}},
        KeyCase{"F1 SS3", "\x1bOP", {0, 59}}, KeyCase{"F4 SS3", "\x1bOS", {0, 62}},
        KeyCase{"F1 11~", "\x1b[11~", {0, 59}}, KeyCase{"F5 15~", "\x1b[15~", {0, 63}},
        KeyCase{"F6", "\x1b[17~", {0, 64}}, KeyCase{"F10", "\x1b[21~", {0, 68}},
        KeyCase{"F11", "\x1b[23~", {0, 133}}, KeyCase{"F12", "\x1b[24~", {0, 134}},
        KeyCase{"F1 linux", "\x1b[[A", {0, 59}}, KeyCase{"F5 linux", "\x1b[[E", {0, 63}},
        KeyCase{"Shift-F1", "\x1b[1;2P", {0, 84}}, KeyCase{"Shift-F3", "\x1b[1;2R", {0, 86}},
        KeyCase{"Shift-F10", "\x1b[21;2~", {0, 93}}, KeyCase{"Ctrl-F1", "\x1b[1;5P", {0, 94}},
        KeyCase{"Ctrl-F7", "\x1b[18;5~", {0, 100}}, KeyCase{"Ctrl-F10", "\x1b[21;5~", {0, 103}},
        KeyCase{"Alt-F1", "\x1b[1;3P", {0, 104}}, KeyCase{"Alt-F10", "\x1b[21;3~", {0, 113}},
        KeyCase{"Ctrl-Left", "\x1b[1;5D", {0, 115}}, KeyCase{"Ctrl-Right", "\x1b[1;5C", {0, 116}},
        KeyCase{"Ctrl-End", "\x1b[1;5F", {0, 117}}, KeyCase{"Ctrl-Home", "\x1b[1;5H", {0, 119}},
        KeyCase{"Ctrl-PgDn", "\x1b[6;5~", {0, 118}}, KeyCase{"Ctrl-PgUp", "\x1b[5;5~", {0, 132}},
        KeyCase{"Shift-Up is Up", "\x1b[1;2A", {0, 72}}, KeyCase{"Alt-x", "\x1bx", {0, 45}},
        KeyCase{"Alt-D",
                "\x1b"
                "D",
                {0, 32}},
        KeyCase{"Alt-q", "\x1bq", {0, 16}}, KeyCase{"Alt-m", "\x1bm", {0, 50}},
        KeyCase{"keypad Enter", "\x1bOM", {13}}, KeyCase{"keypad 5", "\x1bOu", {'5'}},
        KeyCase{"UTF-8 e acute", "\xc3\xa9", {0x82}},
        KeyCase{"Ctrl-@", std::string(1, '\0'), {0, 3}},
        KeyCase{"keys after a sequence", "\x1b[Bx\x1b[A", {0, 80, 'x', 0, 72}}),
    CaseName);

// A sequence without a key code must vanish up to its last byte, not leak its tail as typed
// letters: in "\x1b[1;9Ax" the A closes the sequence and only x is a key. Modifier 7 is 1 + 2 + 4,
// Alt with Ctrl, which has no code here. An X10 mouse report has no closing byte; it is the three
// bytes after the M, here a blank and two exclamation marks.
INSTANTIATE_TEST_SUITE_P(
    UnknownSequencesDropWhole, KeyTable,
    ::testing::Values(KeyCase{"Ctrl-Alt-Up", "\x1b[1;7A", {}},
                      KeyCase{"Alt-Ctrl-Super", "\x1b[1;9A", {}},
                      KeyCase{"unknown tilde", "\x1b[99~", {}},
                      KeyCase{"paste start", "\x1b[200~", {}}, KeyCase{"focus in", "\x1b[I", {}},
                      KeyCase{"SGR mouse", "\x1b[<0;12;5M", {}},
                      KeyCase{"X10 mouse", "\x1b[M !!", {}}, KeyCase{"DA reply", "\x1b[?1;2c", {}},
                      KeyCase{"unknown SS3", "\x1bOz", {}}, KeyCase{"Alt-punctuation", "\x1b!", {}},
                      KeyCase{"sequence then key", "\x1b[1;9Ax", {'x'}},
                      KeyCase{"stray UTF-8 continuation", "\x80q", {'q'}},
                      KeyCase{"character outside code page 437", "\xe2\x82\xac", {}}),
    CaseName);

// The string sequences a terminal sends (window title and colour reports,
// status replies) are dropped whole up to their end, whatever they hold.
INSTANTIATE_TEST_SUITE_P(
    StringSequencesDropWhole, KeyTable,
    ::testing::Values(
        KeyCase{"OSC ended by BEL", "\x1b]0;PQMDV?\x07", {}},
        KeyCase{"OSC holding a CR", "\x1b]0;a\rb\x07", {}},
        KeyCase{"OSC ended by ESC backslash", "\x1b]2;x\x1b\\", {}},
        KeyCase{"DCS", "\x1bP1$r0m\x1b\\", {}}, KeyCase{"APC", "\x1b_Gi=1;OK\x1b\\", {}},
        KeyCase{"PM", "\x1b^note\x1b\\", {}}, KeyCase{"SOS", "\x1bXhello\x07", {}},
        KeyCase{"8-bit OSC and ST",
                "\x9d"
                "0;PQ\x9c",
                {}},
        KeyCase{"8-bit DCS", "\x90q\x9c", {}},
        KeyCase{"UTF-8 encoded OSC and ST",
                "\xc2\x9d"
                "0;P\xc2\x9c",
                {}},
        KeyCase{"OSC with UTF-8 text holding byte 9C", "\x1b]0;\xe2\x80\x9cP\xe2\x80\x9d\x07", {}},
        KeyCase{"Esc and another byte inside", "\x1b]0;\x1bP\x07", {}},
        KeyCase{"key after the string", "\x1b]0;x\x07P", {'P'}},
        KeyCase{"OSC begun but never ended", "\x1b]0;PQ", {}}),
    CaseName);

// Replies to the terminal's reports and mouse reports are no keys; only a key's
// own sequence is, with Alt when an Esc comes before it.
INSTANTIATE_TEST_SUITE_P(
    RepliesAndMouseDropWhole, KeyTable,
    ::testing::Values(KeyCase{"cursor position report", "\x1b[5;2R", {}},
                      KeyCase{"cursor position report at 24 80", "\x1b[24;80R", {}},
                      KeyCase{"cursor position report at 1 1", "\x1b[1;1R", {}},
                      KeyCase{"three parameters", "\x1b[1;2;3A", {}},
                      KeyCase{"window size report", "\x1b[8;25;80t", {}},
                      KeyCase{"overlong parameters", "\x1b[2" + std::string(40, ';') + "~", {}},
                      KeyCase{"bracketed paste is typed text", "\x1b[200~ab\x1b[201~", {'a', 'b'}},
                      KeyCase{"X10 mouse then a key", "\x1b[M !!x", {'x'}},
                      KeyCase{"X10 mouse UTF-8 coordinates", "\x1b[M \xc2\xa0Px", {'x'}},
                      KeyCase{"X10 mouse UTF-8 button", "\x1b[M\xc2\xa0!!x", {'x'}},
                      KeyCase{"X10 mouse raw high coordinate", "\x1b[M \xd0!x", {'x'}},
                      // xterm sends a coordinate past 223 as a NUL byte.
                      KeyCase{
                          "X10 mouse coordinate past 223", std::string("\x1b[M \0Px", 7), {'x'}},
                      KeyCase{"SGR mouse release", "\x1b[<0;12;5m", {}},
                      KeyCase{"urxvt mouse", "\x1b[32;12;5M", {}},
                      KeyCase{"rxvt Alt-Down", "\x1b\x1b[B", {0, 160}},
                      KeyCase{"rxvt Alt-PgDn", "\x1b\x1b[6~", {0, 161}},
                      KeyCase{"rxvt Alt-F1", "\x1b\x1bOP", {0, 104}},
                      KeyCase{"Alt on a modified key has no code", "\x1b\x1b[1;5A", {}},
                      KeyCase{"two lone Escs", "\x1b\x1b", {27, 27}},
                      KeyCase{"Esc then Alt-x", "\x1b\x1bx", {27, 0, 45}},
                      KeyCase{"Alt with a UTF-8 character", "\x1b\xc3\x9b[A", {'[', 'A'}},
                      KeyCase{"8-bit CSI",
                              "\x9b"
                              "B",
                              {0, 80}},
                      KeyCase{"8-bit SS3",
                              "\x8f"
                              "A",
                              {0, 72}},
                      KeyCase{"UTF-8 encoded CSI",
                              "\xc2\x9b"
                              "B",
                              {0, 80}},
                      KeyCase{"other C1 controls", "\x85\xc2\x85x", {'x'}}),
    CaseName);

// A control byte cannot be part of a key's sequence: it ends the sequence begun
// (which is dropped) and is then read as itself.
INSTANTIATE_TEST_SUITE_P(
    ControlByteEndsASequence, KeyTable,
    ::testing::Values(KeyCase{"Enter after Esc", "\x1b\r", {13}},
                      KeyCase{"Enter inside SS3", "\x1bO\r", {13}},
                      KeyCase{"Tab inside CSI", "\x1b[1\t", {9}},
                      KeyCase{"Enter inside a linux F-key", "\x1b[[\r", {13}},
                      KeyCase{"Enter inside a mouse report", "\x1b[M!\r", {13}},
                      KeyCase{"Esc inside SS3 begins a key", "\x1bO\x1b[A", {0, 72}}),
    CaseName);

// Ctrl-C is the break wherever it comes: alone, or cutting short whatever
// sequence was begun (Esc and Ctrl-C typed together are Alt-Ctrl-C).
struct BreakCase {
  const char* name;
  std::string bytes;
  Codes codes;  // the keys that still come out
  friend void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }
};

// Kept apart from KeyTable because these cases also ask the decoder for BreakSeen, and Decode
// returns only the codes.
class CtrlCTable : public ::testing::TestWithParam<BreakCase> {};

TEST_P(CtrlCTable, IsTheBreakAndNeverAKey) {
  KeyDecoder decoder;
  for (char c : GetParam().bytes) decoder.Feed(static_cast<std::uint8_t>(c), 1000);
  // Far enough past 1000 for the default delays, so an Esc that wrongly survived the Ctrl-C would
  // come out as 27 and fail the case.
  decoder.Expire(2000);
  Codes codes;
  while (decoder.HasKey()) codes.push_back(decoder.PopKey());
  // The break is a flag beside the key queue: it still reads true after the expiry and after the
  // keys have been popped.
  EXPECT_TRUE(decoder.BreakSeen());
  EXPECT_EQ(codes, GetParam().codes);
}

// The sequence cut short yields nothing: two Escs alone give 27 twice, but followed by byte 3 they
// give no key. A string sequence is the exception, for it stays open after the break: the b is
// still swallowed, byte 7 ends the string, and x is the first key. Keys completed before the break
// are not thrown away.
INSTANTIATE_TEST_SUITE_P(
    Breaks, CtrlCTable,
    ::testing::Values(BreakCase{"alone", "\x03", {}},
                      BreakCase{"after Esc, or Alt-Ctrl-C", "\x1b\x03", {}},
                      BreakCase{"after Esc Esc", "\x1b\x1b\x03", {}},
                      BreakCase{"inside SS3", "\x1bO\x03", {}},
                      BreakCase{"inside SS3 with a modifier", "\x1bO5\x03", {}},
                      BreakCase{"inside CSI", "\x1b[1;\x03", {}},
                      BreakCase{"inside a linux F-key", "\x1b[[\x03", {}},
                      BreakCase{"inside a mouse report", "\x1b[M \x03", {}},
                      BreakCase{"inside a UTF-8 character", "\xc3\x03", {}},
                      BreakCase{"inside an OSC string, which goes on",
                                "\x1b]0;a\x03"
                                "b\x07x",
                                {'x'}},
                      BreakCase{"keys before it stay", "x\x1b[B\x03", {'x', 0, 80}}),
    [](const ::testing::TestParamInfo<BreakCase>& param_info) {
      // The same rule as CaseName, which cannot serve here because it takes the parameter info of
      // a KeyCase.
      std::string name = param_info.param.name;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Empties the queue but leaves the decoder's other state to the caller, so a test can go on
// feeding it or look at its deadline.
Codes PopAll(KeyDecoder& decoder) {
  Codes codes;
  while (decoder.HasKey()) codes.push_back(decoder.PopKey());
  return codes;
}

TEST(KeyDecoder, EscapeDelayFollowsEscdelayInMilliseconds) {
  struct Setting {
    const char* value;
    KeyDecoder::Millis delay;
  };
  // Only a string made up wholly of digits counts, so "25ms", "-5" and " 25" fall back to the
  // default of 100, as an unset value does. A number is then held within 1 to 10000: "0" gives 1
  // and "10001" gives 10000. The 23-digit value would overflow a 64-bit integer, yet it must end
  // at the upper limit and not at the default.
  for (const Setting& setting :
       {Setting{nullptr, 100}, Setting{"", 100}, Setting{"25", 25}, Setting{"1000", 1000},
        Setting{"abc", 100}, Setting{"25ms", 100}, Setting{"-5", 100}, Setting{" 25", 100},
        Setting{"0", 1}, Setting{"10001", 10000}, Setting{"99999999999999999999999", 10000}}) {
    const char* value = setting.value;
    const KeyDecoder decoder(KeyDecoder::EscapeDelayFrom(value));
    // Streaming a null char pointer is undefined, hence the word for the unset case.
    EXPECT_EQ(decoder.EscapeDelay(), setting.delay) << (value ? value : "unset");
  }
}

TEST(KeyDecoder, LoneEscComesOutWhenTheEscapeDelayIsUp) {
  for (const KeyDecoder::Millis delay : {1, 25, 100, 1000}) {
    KeyDecoder decoder(delay);
    decoder.Feed(27, 1000);
    ASSERT_EQ(decoder.Deadline(), 1000 + delay);
    // The limit is exact. With a delay of 25 the Esc is still held at 1024 and comes out at 1025.
    decoder.Expire(1000 + delay - 1);
    EXPECT_FALSE(decoder.HasKey()) << delay;
    decoder.Expire(1000 + delay);
    EXPECT_EQ(PopAll(decoder), Codes{27}) << delay;
    // Once the Esc is out nothing is pending, so there is no longer a moment to wait for.
    EXPECT_FALSE(decoder.Deadline());
  }
}

// A remote login can split a key's bytes; within the escape delay (and, once
// the sequence has begun, at least the sequence timeout) they are one key.
TEST(KeyDecoder, SequenceSplitWithinTheEscapeDelayIsOneKey) {
  for (const KeyDecoder::Millis delay : {25, 100, 1000}) {
    KeyDecoder decoder(delay);
    // One millisecond short of the wait allowed inside a sequence, which is the escape delay but
    // at least 100. With a delay of 25 the gap is 99: Esc comes at 1000, the bracket at 1024 and B
    // at 1123. That is 123 after the Esc, so the wait must run anew from the latest byte.
    const KeyDecoder::Millis gap = std::max<KeyDecoder::Millis>(delay, 100) - 1;
    decoder.Feed(27, 1000);
    decoder.Feed('[', 1000 + delay - 1);
    // Expiring at the very moment of the next byte, as a reading loop might, must not give up the
    // sequence yet.
    decoder.Expire(1000 + delay - 1 + gap);
    decoder.Feed('B', 1000 + delay - 1 + gap);
    EXPECT_EQ(PopAll(decoder), (Codes{0, 80})) << delay;
  }
}

TEST(KeyDecoder, ArrowSplitBy45MsIsStillAnArrowByDefault) {
  KeyDecoder decoder;
  decoder.Feed(27, 1000);
  decoder.Feed('[', 1045);
  decoder.Feed('B', 1090);
  decoder.Expire(3000);
  EXPECT_EQ(PopAll(decoder), (Codes{0, 80}));
}

TEST(KeyDecoder, EscFollowedLateByABracketIsEscThenTheBracket) {
  KeyDecoder decoder;
  decoder.Feed(27, 1000);
  // No Expire comes between the two bytes, so Feed itself has to notice that the Esc is overdue,
  // here at 1105 against a deadline of 1100, and release it before it reads the bracket as a plain
  // key.
  decoder.Feed('[', 1000 + KeyDecoder::kDefaultEscapeDelay + 5);
  decoder.Expire(2000);
  std::vector<int> codes;
  while (decoder.HasKey()) codes.push_back(decoder.PopKey());
  EXPECT_EQ(codes, (std::vector<int>{27, '['}));
}

TEST(KeyDecoder, SequenceSplitAcrossReadsStillDecodes) {
  KeyDecoder decoder;
  decoder.Feed(27, 1000);
  decoder.Feed('[', 1010);
  decoder.Feed('6', 1040);
  // The tilde completes the key, which must be ready at once: this test never calls Expire.
  decoder.Feed('~', 1090);
  std::vector<int> codes;
  while (decoder.HasKey()) codes.push_back(decoder.PopKey());
  EXPECT_EQ(codes, (std::vector<int>{0, 81}));
}

TEST(KeyDecoder, SequenceCutShortIsDroppedWhole) {
  KeyDecoder decoder;
  decoder.Feed(27, 1000);
  decoder.Feed('[', 1000);
  decoder.Feed('1', 1000);
  decoder.Expire(1000 + decoder.SequenceTimeout());
  EXPECT_FALSE(decoder.HasKey());
  // Had the sequence stayed open, this A would have been taken as its final byte. Coming out as a
  // plain letter, it shows that the decoder is back at its starting state.
  decoder.Feed('A', 1200);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.PopKey(), 'A');
}

// A string never ended (a lost terminator, or Alt-Shift-P typed by hand, which
// sends ESC P) holds the keyboard only until the first pause.
TEST(KeyDecoder, StringNeverEndedEndsAtThePause) {
  KeyDecoder decoder;
  KeyDecoder::Millis now = 1000;
  decoder.Feed(27, now);
  // Each byte comes 50 after the one before, so the eight of them end at 1400, far longer than a
  // single wait. The string survives because every byte restarts the wait.
  for (char c : std::string("P0;PQMDV")) decoder.Feed(static_cast<std::uint8_t>(c), now += 50);
  // Feed must drop the overdue string first and only then read x, as no Expire is called.
  decoder.Feed('x', now + decoder.SequenceTimeout());
  EXPECT_EQ(PopAll(decoder), Codes{'x'});
}

// A random well-formed string: an introducer (7-bit, 8-bit or UTF-8 encoded
// C1), a body of text, UTF-8 characters and control bytes other than those
// that end it or break, and a terminator.
std::string RandomStringSequence(std::mt19937& random) {
  static const char* const kIntroducers[] = {"\x1b]", "\x1bP", "\x1b_",    "\x1b^",
                                             "\x1bX", "\x9d",  "\x90",     "\x9f",
                                             "\x9e",  "\x98",  "\xc2\x9d", "\xc2\x90"};
  static const char* const kTerminators[] = {"\x07", "\x1b\\", "\x9c", "\xc2\x9c"};
  // Gives 0 to n - 1. The calls for the two arrays pass their lengths, 12 and 4, as plain numbers,
  // which must change along with the arrays.
  auto pick = [&random](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  std::string text = kIntroducers[pick(12)];
  for (int length = pick(120); length > 0; --length) {
    switch (pick(3)) {
      case 0: text += static_cast<char>(0x20 + pick(0x60)); break;  // printable, or DEL
      case 1: {
        const int control = pick(32);
        // Byte 3 would set the break, 7 would end the string early and 27 could begin a
        // terminator. When one is drawn, the piece is simply left out.
        if (control != 3 && control != 7 && control != 27) text += static_cast<char>(control);
        break;
      }
      default: {
        // Starting at A0 keeps out the C1 controls, whose UTF-8 form C2 9C is itself a terminator.
        // A byte 9C can still occur inside a character, as in E2 80 9C, and must not end the
        // string.
        int code = 0xA0 + pick(0x10FFFF - 0xA0);
        // Surrogates have no valid UTF-8 form, so the replacement character stands in for them.
        if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
        text += EncodeUtf8(static_cast<char32_t>(code));
      }
    }
  }
  return text + kTerminators[pick(4)];
}

std::string Hex(std::string_view bytes) {
  std::string hex;
  for (char c : bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // The cast comes before the shift because a char may be negative, which would index outside
    // the digits. Byte 1B gives "1b ".
    hex += kDigits[static_cast<std::uint8_t>(c) >> 4];
    hex += kDigits[static_cast<std::uint8_t>(c) & 15];
    hex += ' ';
  }
  return hex;
}

TEST(KeyDecoder, WellFormedStringSequencesYieldNoKey) {
  std::mt19937 random(20240807);
  // One decoder serves all 3000 sequences, so state left behind by one would spoil the next. The
  // fixed seed makes a failure repeatable with the same standard library.
  KeyDecoder decoder;
  KeyDecoder::Millis now = 1000;
  for (int i = 0; i < 3000; ++i) {
    const std::string sequence = RandomStringSequence(random);
    for (char c : sequence) {
      // Gaps of at most 60 stay below the default escape delay of 100, so no sequence is ended by
      // a pause.
      now += std::uniform_int_distribution<int>(0, 60)(random);
      decoder.Feed(static_cast<std::uint8_t>(c), now);
    }
    // Sent at the same moment as the terminator, so no timeout can help: k comes out alone only if
    // the terminator closed the string and no byte of the body leaked as a key.
    decoder.Feed('k', now);
    ASSERT_EQ(PopAll(decoder), Codes{'k'}) << Hex(sequence);
  }
  EXPECT_FALSE(decoder.BreakSeen());
}

}  // namespace
}  // namespace filedesk

#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace filedesk {
namespace {

using Codes = std::vector<int>;

// Feeds bytes all at one moment, then lets every pending Esc time out.
Codes Decode(std::string_view bytes) {
  KeyDecoder decoder;
  for (char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c), 1000);
  decoder.Expire(1000 + KeyDecoder::kSequenceTimeout);
  Codes codes;
  while (decoder.HasKey()) codes.push_back(decoder.PopKey());
  return codes;
}

struct KeyCase {
  const char* name;
  std::string bytes;
  Codes codes;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

// The case name as a test name: letters and digits, anything else an underscore.
std::string CaseName(const ::testing::TestParamInfo<KeyCase>& param_info) {
  std::string name = param_info.param.name;
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class KeyTable : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTable, DecodesToPcKeyCodes) {
  EXPECT_EQ(Decode(GetParam().bytes), GetParam().codes) << GetParam().name;
}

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

class CtrlCTable : public ::testing::TestWithParam<BreakCase> {};

TEST_P(CtrlCTable, IsTheBreakAndNeverAKey) {
  KeyDecoder decoder;
  for (char c : GetParam().bytes) decoder.Feed(static_cast<std::uint8_t>(c), 1000);
  decoder.Expire(2000);
  Codes codes;
  while (decoder.HasKey()) codes.push_back(decoder.PopKey());
  EXPECT_TRUE(decoder.BreakSeen());
  EXPECT_EQ(codes, GetParam().codes);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, CtrlCTable,
    ::testing::Values(BreakCase{"alone", "\x03", {}},
                      BreakCase{"after Esc, or Alt-Ctrl-C", "\x1b\x03", {}},
                      BreakCase{"after Esc Esc", "\x1b\x1b\x03", {27}},
                      BreakCase{"inside SS3", "\x1bO\x03", {}},
                      BreakCase{"inside SS3 with a modifier", "\x1bO5\x03", {}},
                      BreakCase{"inside CSI", "\x1b[1;\x03", {}},
                      BreakCase{"inside a linux F-key", "\x1b[[\x03", {}},
                      BreakCase{"inside a mouse report", "\x1b[M \x03", {}},
                      BreakCase{"inside a UTF-8 character", "\xc3\x03", {}},
                      BreakCase{"keys before it stay", "x\x1b[B\x03", {'x', 0, 80}}),
    [](const ::testing::TestParamInfo<BreakCase>& param_info) {
      std::string name = param_info.param.name;
      for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(KeyDecoder, LoneEscWaitsForItsTimeout) {
  KeyDecoder decoder;
  decoder.Feed(27, 1000);
  ASSERT_EQ(decoder.Deadline(), 1000 + KeyDecoder::kEscTimeout);
  decoder.Expire(1000 + KeyDecoder::kEscTimeout - 1);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Expire(1000 + KeyDecoder::kEscTimeout);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.PopKey(), 27);
  EXPECT_FALSE(decoder.Deadline());
}

TEST(KeyDecoder, EscFollowedLateByABracketIsEscThenTheBracket) {
  KeyDecoder decoder;
  decoder.Feed(27, 1000);
  decoder.Feed('[', 1000 + KeyDecoder::kEscTimeout + 5);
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
  decoder.Expire(1000 + KeyDecoder::kSequenceTimeout);
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed('A', 1200);
  ASSERT_TRUE(decoder.HasKey());
  EXPECT_EQ(decoder.PopKey(), 'A');
}

TEST(KeyDecoder, DoubleEscGivesOneEscAndKeepsDecoding) {
  EXPECT_EQ(Decode("\x1b\x1b[A"), (Codes{27, 0, 72}));
}

}  // namespace
}  // namespace filedesk

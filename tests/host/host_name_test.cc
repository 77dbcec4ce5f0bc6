// Which host names the program shows, and as what.
#include "host/host_name.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>

namespace filedesk {
namespace {

// A host character and the code page 437 byte it is shown as.
struct Shown {
  const char* host;
  char cp437;
};

// Characters a name may hold, among them the bytes next to the refused ones
// (blank, '[' and ']' beside the backslash, 0x7F) and glyphs whose bytes are
// a refused byte with the top bit set: ▄ 0xDC is a backslash's, ƒ 0x9F and
// Ç 0x80 a control byte's.
constexpr Shown kFillers[] = {
    {"a", 'a'},           {" ", ' '},           {"[", '['},
    {"]", ']'},           {"\x7F", 0x7F},       {"\xE2\x96\x84", '\xDC'},
    {"\xC6\x92", '\x9F'}, {"\xC3\x87", '\x80'}, {"~", '~'},
    {"!", '!'},
};

// A name of length characters (the last a letter, since a trailing blank is
// refused), with refused in place of the character at bad unless bad is past
// the end; and what it is shown as when it is shown.
struct Name {
  std::string host;
  std::string cp437;
};

Name MakeName(std::size_t length, std::size_t bad, const char* refused) {
  Name name;
  for (std::size_t i = 0; i + 1 < length; ++i) {
    const Shown& filler = kFillers[i % std::size(kFillers)];
    name.host += i == bad ? refused : filler.host;
    name.cp437 += filler.cp437;
  }
  name.host += length - 1 == bad ? refused : "z";
  name.cp437 += 'z';
  return name;
}

// Every length up to 40 and every place in the name for each refused byte, so
// that it is found wherever it falls in a step over several bytes at once.
TEST(ShowableName, ControlBytesAndBackslashesAreRefusedAnywhere) {
  for (std::size_t length = 1; length <= 40; ++length) {
    const Name good = MakeName(length, length, "");
    EXPECT_EQ(ShowableName(good.host), good.cp437) << "length " << length;
    for (std::size_t bad = 0; bad < length; ++bad)
      for (const char* refused : {"\x01", "\x1F", "\t", "\\"})
        EXPECT_EQ(ShowableName(MakeName(length, bad, refused).host), std::nullopt)
            << "length " << length << ", byte " << static_cast<int>(refused[0]) << " at " << bad;
  }
}

TEST(ShowableName, ATrailingBlankIsRefused) {
  EXPECT_EQ(ShowableName("name "), std::nullopt);
  EXPECT_EQ(ShowableName("\xC3\x87 "), std::nullopt);
  EXPECT_EQ(ShowableName("caf\xC3\xA9 "), std::nullopt);
  EXPECT_EQ(ShowableName("caf\xC3\xA9"), "caf\x82");
}

}  // namespace
}  // namespace filedesk

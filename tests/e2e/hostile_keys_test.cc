// The real binary fed what a terminal, a remote line or a careless paste can
// send besides keys: mouse reports, replies to reports, unknown and overlong
// sequences, string sequences, megabytes of noise. None of it may act as a key:
// the browser goes on as if nothing came, its results are exactly those of the
// keys typed, and the terminal is given back.
#include <cctype>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_given_back.h"

namespace filedesk::testing {
namespace {

using std::chrono::milliseconds;
using namespace std::string_literals;

bool BarAt(const PtySession& s, int col, int row) {
  for (int c = col; c < col + 13; ++c)
    if (s.At(c, row).bg != 1) return false;
  return true;
}

// Drive C with four files (entries 2 to 5 below the root entry) and an
// exchange file whose viewer leaves a mark, so that a stray V shows.
struct HostileRun {
  TempTree tree;
  std::string exchange;
  std::string viewed;

  HostileRun() {
    for (const char* name : {"c/a.txt", "c/b.txt", "c/c.txt", "c/d.txt"}) tree.MakeFile(name, "x");
    exchange = tree.MakeFile("exchange", "touch VIEWED\r\n");
    viewed = tree.Path("c/VIEWED");
  }

  PtyOptions Options() const { return FiledeskOptions(tree.Path("c"), {"D", exchange}); }

  // With the cursor on a.txt: Space, then Esc; the results hold a.txt alone.
  void FlagAndLeave(PtySession& s) const {
    s.Send(" ");
    s.Send("\033");
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
    EXPECT_EQ(Contents(exchange), "C:\\a.txt        \r\n**\r\n");
    EXPECT_FALSE(Exists(viewed));
    ExpectTerminalGivenBack(s);
  }
};

// A stream that gives no key. Any key it let through shows in the results:
// a cursor key flags another file or the root entry, Space unflags, Esc ends
// before the flag, D or ? opens a dialog the Esc below does not end the run
// from, V leaves the viewer's mark.
struct Stream {
  const char* name;
  std::string bytes;
  friend void PrintTo(const Stream& s, std::ostream* os) { *os << s.name; }
};

class HostileStreams : public ::testing::TestWithParam<Stream> {};

TEST_P(HostileStreams, ActAsNoKey) {
  HostileRun run;
  PtySession s(run.Options());
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 3, 5); })) << s.ScreenText();
  s.Send("\033[B");  // Down: the cursor on a.txt
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 3, 6); })) << s.ScreenText();

  s.Send(GetParam().bytes);
  ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  EXPECT_TRUE(BarAt(s, 3, 6)) << s.ScreenText();
  run.FlagAndLeave(s);
}

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, HostileStreams,
    ::testing::Values(
        Stream{"bracketed paste markers", "\033[200~\033[201~\033[200~\033[201~"},
        Stream{"X10 mouse reports",
               "\033[M !!\033[M#PP\033[M \xc2\xa0P\033[M\xc2\xa0 P\033[M \0P\x9bM !!\xc2\x9bM#PV"s},
        Stream{"SGR and urxvt mouse reports",
               "\033[<0;12;5M\033[<0;12;5m\033[<64;3000;2000M\033[<35;1;1M\033[32;12;5M"
               "\033[35;80;25M"},
        Stream{"unknown CSI sequences",
               "\033[1;7A\033[1;9B\033[99~\033[200;5~\033[I\033[O\033[2 q\033[5$y\033[?1;2A"
               "\033[>1;2D\033[1:5B\033[57399u\033[13;2u"},
        Stream{"unknown SS3 sequences", "\033Oz\033O5z\033O2V\033\033Oz"},
        Stream{"replies to reports",
               "\033[5;2R\033[24;80R\033[1;1R\033[?1;2c\033[>0;276;0c\033[8;25;80t\033[?2004;2$y"
               "\033[0n\033[?6c"},
        Stream{"OSC strings",
               "\033]0;PQMDV? \007\033]11;rgb:0000/0000/0000\033\\\033]0;a\rb \007"
               "\x9d"
               "0;P \x9c\xc2\x9d"
               "0;P \xc2\x9c\033]0;\xe2\x80\x9cP\xe2\x80\x9d\007"},
        Stream{"DCS APC PM and SOS strings",
               "\033P1$r0m\033\\\033_Gi=1;OK\033\\\033^note \r\033\\\033XV D ?\007\x90q P\x9c"
               "\x98 x\x9c\x9e\r\x9c\x9f\x1b"
               "D\x07"},
        Stream{"very long parameter strings", "\033[" + Repeat("1;", 50000) + "B\033[" +
                                                  Repeat("9", 100000) + "~\033[<" +
                                                  Repeat("0;", 20000) + "M"},
        Stream{"a megabyte of OSC text", "\033]0;" + Repeat("PQMDV? \r", 131072) + "\007"},
        Stream{"rxvt Alt keys", "\033\033[B\033\033[6~\033\033OA"}),
    [](const ::testing::TestParamInfo<Stream>& param_info) {
      std::string name = param_info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// Random bytes, all but those that would leave the help screen or end the run
// (Ctrl-C, Enter, Esc and the 8-bit SS3 that begins keypad Enter), sent while
// the help screen waits for Enter: nothing of it acts, and the browser comes
// back with the keys typed after it.
TEST(HostileNoise, MegabytesOfRandomBytesOnTheHelpScreen) {
  HostileRun run;
  PtySession s(run.Options());
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 3, 5); })) << s.ScreenText();
  s.Send("?");
  ASSERT_TRUE(s.WaitForText("PRESS <RETURN> T0 C0NTiNUE")) << s.ScreenText();

  std::mt19937 random(20261223);
  std::string noise;
  noise.reserve(3 << 20);
  while (noise.size() < (3u << 20)) {
    const auto byte = static_cast<std::uint8_t>(random());
    if (byte != 0x03 && byte != '\r' && byte != 0x1B && byte != 0x8F)
      noise += static_cast<char>(byte);
  }
  s.Send(noise);
  // Any sequence the noise left unfinished ends at the pause.
  ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  EXPECT_NE(s.ScreenText().find("PRESS <RETURN> T0 C0NTiNUE"), std::string::npos);

  s.Send("\r");
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) {
    return BarAt(p, 3, 5) && p.RowText(6).substr(2, 13) == "a.txt        ";
  })) << s.ScreenText();
  s.Send("\033[B");
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 3, 6); })) << s.ScreenText();
  run.FlagAndLeave(s);
}

}  // namespace
}  // namespace filedesk::testing

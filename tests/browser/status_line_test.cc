// The status line in row 1: its pace in idle polls, its texts and colours, how
// it carries on across the browser's passes; and the speed calibration that
// sets its pace, on a scripted clock.
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "browser/browse_loop.h"
#include "browser/status_line.h"
#include "console/key_codes.h"
#include "tests/support/browser_rig.h"

namespace filedesk {
namespace {

using testing::AttrRuns;
using testing::BrowserRig;
using testing::BrowserTree;
using testing::MemoryTerminal;
using testing::OptionsWithDrives;
using testing::Padded;
using testing::RowBytes;
using testing::TempTree;

const std::string kDownloadTitle = "       FLAG FiLES T0 D0WNL0AD F0R USER   ";
const std::string kHelp = "  <?> HELP \xEC <SPACE> (UN)FLAG \xEC <ESC> FiNiSHED";
const std::string kBlank50(50, ' ');

std::string Status(const CellImage& s) { return RowBytes(s, 1, 1, 50); }
std::string Fill50(std::string text) {
  text.resize(50, ' ');
  return text;
}

class StatusLineTest : public ::testing::Test, protected BrowserTree {};

// With Threshold 6 the line changes on calls 7, 14, 21...: first to the
// title, then to the key help, then back.
TEST_F(StatusLineTest, ChangesOnEveryCallPastTheThreshold) {
  Browser& b = StartFresh().b;
  RescanPass(b);
  b.Threshold = 6;
  const std::vector<std::string> texts = {Fill50(kDownloadTitle), Fill50(kHelp),
                                          Fill50(kDownloadTitle)};
  for (int change = 0; change < 3; ++change) {
    const CellImage before = rig->Screen();
    for (int call = 1; call <= 6; ++call) {
      StatusTick(b);
      ASSERT_EQ(rig->Screen(), before) << "call " << call << " drew something";
    }
    StatusTick(b);
    EXPECT_EQ(Status(rig->Screen()), texts[change]) << "change " << change + 1;
    EXPECT_EQ(RowBytes(rig->Screen(), 1, 51), RowBytes(before, 1, 51)) << "the title part stays";
  }
}

struct TextCase {
  RunMode mode;
  std::string title;
};

// Each text on background 0, whatever background was set before; the title
// in colour 13 with a line end, the key help in colour 10 without one.
TEST_F(StatusLineTest, TitlesOfTheModesAndTheKeyHelp) {
  const TextCase cases[] = {
      {ModeView, "   FLAG TEXT/ANSi/RiP F0R ViEWiNG T0 USER"},
      {ModeDownload, kDownloadTitle},
      {ModeUpload, "         FLAG FiLES F0R L0CAL UPL0AD     "},
      {ModeNone, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.mode);
    Browser& b = StartFresh("", c.mode).b;
    RescanPass(b);
    b.Threshold = 0;
    b.con.SetBg(1);  // as the cursor highlight leaves it
    StatusTick(b);
    EXPECT_EQ(Status(rig->Screen()), Fill50(c.title));
    if (!c.title.empty()) {
      EXPECT_EQ(AttrRuns(rig->Screen(), 1).substr(0, 8), "1-41:0D ");
    }
    for (int col = 1; col <= 50; ++col) ASSERT_EQ(rig->Screen().Attr(col, 1) & 0x70, 0) << col;
    EXPECT_EQ(rig->con.TextAttr(), 0x0D);
    EXPECT_EQ(rig->con.CursorCol(), 1);
    EXPECT_EQ(rig->con.CursorRow(), 2);

    b.con.SetBg(1);
    StatusTick(b);
    EXPECT_EQ(Status(rig->Screen()), Fill50(kHelp));
    EXPECT_EQ(AttrRuns(rig->Screen(), 1).substr(0, 8), "1-46:0A ");
    for (int col = 1; col <= 50; ++col) ASSERT_EQ(rig->Screen().Attr(col, 1) & 0x70, 0) << col;
    EXPECT_EQ(rig->con.TextAttr(), 0x0A);
    EXPECT_EQ(rig->con.CursorCol(), 47);
    EXPECT_EQ(rig->con.CursorRow(), 1);
  }
}

// Every key wait polls at least once, even with a key already waiting; the
// count runs on across a new reading of the directory, which blanks the line
// until the next change shows the text after the one shown last.
TEST_F(StatusLineTest, PaceRunsOnAcrossKeysAndRescans) {
  const std::string upload_title = Fill50("         FLAG FiLES F0R L0CAL UPL0AD     ");
  // Threshold 2: every third poll changes the line. One poll for each of the
  // three keys: the title. Enter on the root entry reads the directory again
  // (poll 1 after the change); one idle poll; the poll that finds the Esc
  // changes the line to the key help.
  BrowserRig& f = StartFresh("", ModeUpload);
  f.b.Threshold = 2;
  f.keys.Keys("xxx\r");
  f.keys.Idle(1);
  f.keys.Key(kKeyEsc);
  ASSERT_TRUE(f.Browse());
  EXPECT_EQ(Status(f.Screen()), Fill50(kHelp));
  // It changed on that last poll: two more leave it, the third changes it.
  StatusTick(f.b);
  StatusTick(f.b);
  EXPECT_EQ(Status(f.Screen()), Fill50(kHelp));
  StatusTick(f.b);
  EXPECT_EQ(Status(f.Screen()), upload_title);

  // Without the idle poll the Esc comes one poll short: the new reading's
  // blanks stay until the next change, which shows the key help.
  BrowserTree run;
  BrowserRig& g = run.StartFresh("", ModeUpload);
  g.b.Threshold = 2;
  g.keys.Keys("xxx\r\x1b");
  ASSERT_TRUE(g.Browse());
  EXPECT_EQ(Status(g.Screen()), kBlank50);
  EXPECT_EQ(RowBytes(g.Screen(), 1, 51, 53), "\xBA\xF0[");
  StatusTick(g.b);
  EXPECT_EQ(Status(g.Screen()), Fill50(kHelp));
  StatusTick(g.b);
  StatusTick(g.b);
  StatusTick(g.b);
  EXPECT_EQ(Status(g.Screen()), upload_title);
}

struct IdleCase {
  std::string name;
  std::function<void(MemoryTerminal&)> script;
  // Each key wait as it began: the idle polls used up before it, and the
  // status line then shown.
  std::vector<std::pair<int, std::string>> waits;
};

// A key wait sleeps through every idle poll up to the line's next change in
// one wait, and counts them: the line changes after the same idle polls as if
// each poll were a wait of its own (with Threshold 6: after polls 6, 13 and
// 20), a key in the middle of a wait keeps the count, and each change costs
// one wait, not one per poll.
TEST_F(StatusLineTest, OneWaitCoversTheIdlePollsUpToTheNextChange) {
  const std::string title = Fill50(kDownloadTitle);
  const std::string help = Fill50(kHelp);
  const IdleCase cases[] = {
      {"twenty idle polls, then Esc",
       [](MemoryTerminal& t) {
         t.Idle(20);
         t.Key(kKeyEsc);
       },
       {{0, kBlank50}, {6, title}, {13, help}, {20, title}}},
      // The first wait ends with the x after three polls; the next covers the
      // two left before the change.
      {"a key after three idle polls",
       [](MemoryTerminal& t) {
         t.Idle(3);
         t.Keys("x");
         t.Idle(10);
         t.Key(kKeyEsc);
       },
       {{0, kBlank50}, {3, kBlank50}, {5, title}, {12, help}}},
  };
  for (const IdleCase& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserRig& f = StartFresh();
    f.b.Threshold = 6;
    c.script(f.keys);
    std::vector<std::pair<int, std::string>> waits;
    f.keys.on_poll = [&] { waits.emplace_back(f.keys.idle_quanta, Status(f.keys.shown)); };
    ASSERT_TRUE(f.Browse());
    EXPECT_EQ(waits, c.waits);
    EXPECT_TRUE(f.keys.ScriptDone());
  }
}

class CalibrationTest : public ::testing::Test {
 protected:
  CalibrationTest() : fx(OptionsWithDrives({{'C', tree.Root()}})) {
    fx.p.session.Mode = ModeDownload;
  }

  // The pace the calibration gives the status line, as the operator sees it:
  // how many polls of a key wait leave the line as it is before the next one
  // changes it. -1: none of the first thousand does.
  int PollsTheStatusLineStays() {
    for (int polls = 0; polls < 1000; ++polls) {
      const CellImage before = fx.Screen();
      StatusTick(fx.b);
      if (fx.Screen() != before) return polls;
    }
    return -1;
  }

  TempTree tree;
  BrowserRig fx;
};

TimeOfDay At(std::uint16_t second, std::uint16_t hundredths = 0, std::uint16_t minute = 30,
             std::uint16_t hour = 12) {
  return TimeOfDay{hour, minute, second, hundredths};
}

// The status line stays for three seconds' worth of polls, one poll taking as
// long as a read of the clock. The first pass runs to the next change of the
// seconds and is dropped; the second counts the reads over one whole second, the
// one that sees the new second included. Only the seconds count.
TEST_F(CalibrationTest, StatusLineStaysForThreeSecondsOfClockReads) {
  fx.host.ScriptTimes({At(10, 40), At(10, 70), At(10, 99), At(11, 0),  // dropped
                       At(11, 1), At(11, 30, 31, 13), At(11, 60, 0, 0), At(11, 99), At(12, 0),
                       At(13, 0)});
  CalibrateSpeed(fx.b);
  ASSERT_EQ(fx.host.times.size(), 1u) << "the clock was read more or less often than needed";
  EXPECT_EQ(PollsTheStatusLineStays(), 12);
  EXPECT_EQ(Status(fx.Screen()), Fill50(kDownloadTitle));
  EXPECT_EQ(PollsTheStatusLineStays(), 12);
  EXPECT_EQ(Status(fx.Screen()), Fill50(kHelp));
}

TEST_F(CalibrationTest, SecondPassingFromFiftyNineToZeroEndsAPass) {
  fx.host.ScriptTimes({At(58, 90), At(59, 0), At(59, 1), At(59, 50), At(0, 0, 31)});
  CalibrateSpeed(fx.b);
  EXPECT_TRUE(fx.host.times.empty());
  EXPECT_EQ(PollsTheStatusLineStays(), 6);
}

// Each clock read comes one idle quantum after the last, as each idle key poll
// does, so the count is of idle polls in one second. The quantum comes first:
// the script that runs out on the second read has seen two quanta, and the
// text was shown before the first.
TEST_F(CalibrationTest, EveryClockReadWaitsOneQuantumFirst) {
  fx.host.ScriptTimes({At(1), At(2), At(2), At(2), At(3)});
  CalibrateSpeed(fx.b);
  EXPECT_TRUE(fx.host.times.empty());
  EXPECT_EQ(fx.keys.quanta, 5);
  EXPECT_EQ(fx.b.Threshold, 6);

  TempTree other;
  BrowserRig short_clock(OptionsWithDrives({{'C', other.Root()}}));
  short_clock.host.ScriptTimes({At(1)});
  EXPECT_THROW(CalibrateSpeed(short_clock.b), std::runtime_error);
  EXPECT_EQ(short_clock.keys.quanta, 2);
  EXPECT_EQ(RowBytes(short_clock.keys.shown, 1), Padded("CALCULATiNG ACTUAL SPEED..."));
}

// The texts on the cleared screen in the attribute the console starts with.
TEST_F(CalibrationTest, ShowsItsTextsOnTheClearedScreen) {
  fx.con.GotoCell(5, 10);
  fx.con.PutText("left over");
  fx.host.ScriptTimes({At(1), At(2), At(2), At(3)});
  CalibrateSpeed(fx.b);
  EXPECT_EQ(RowBytes(fx.Screen(), 1), Padded("CALCULATiNG ACTUAL SPEED......."));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(RowBytes(fx.Screen(), row), Padded("")) << row;
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(AttrRuns(fx.Screen(), row), "1-80:07") << row;
  EXPECT_EQ(fx.con.CursorCol(), 32);
  EXPECT_EQ(fx.con.CursorRow(), 1);
  EXPECT_TRUE(fx.host.times.empty());
  EXPECT_EQ(PollsTheStatusLineStays(), 3);
}

// With a failure pending nothing is shown, and both passes read the clock all
// the same.
TEST_F(CalibrationTest, PendingFailureSilencesTheTexts) {
  fx.io.Code = 2;
  fx.host.ScriptTimes({At(1), At(2), At(2), At(2), At(3)});
  CalibrateSpeed(fx.b);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowBytes(fx.Screen(), row), Padded("")) << row;
  EXPECT_TRUE(fx.host.times.empty());
}

}  // namespace
}  // namespace filedesk

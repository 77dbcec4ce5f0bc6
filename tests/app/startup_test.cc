// Start-up and the ways out, headless: which mode a mode word starts, what the
// other parameters change, the disk-error stop and a browser started on an
// exchange file that cannot be read. Real files in temporary trees, a scripted
// clock and scripted keys.
#include "app/startup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "frame/disk_error.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_tree.h"

namespace filedesk {
namespace {

using testing::AttrRuns;
using testing::Contents;
using testing::Exists;
using testing::OptionsWithDrives;
using testing::Padded;
using testing::ProgramFixture;
using testing::RowBytes;
using testing::ScriptCalibration;
using testing::TempTree;
using testing::TestHost;

constexpr char kHaltFirst[] = "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!";
constexpr char kHaltSecond[] = "HALTiNG!!!!";
constexpr char kHaltFarewell[] = "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!\r\n\r\nHALTiNG!!!!\r\n";

struct FileStamp {
  ino_t inode = 0;
  timespec mtime{};
  bool operator==(const FileStamp& o) const {
    return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return {st.st_ino, st.st_mtim};
}

// Every cell blank, all in attr (by default, in the attribute of the first cell).
bool ImageIsBlank(const CellImage& image, std::optional<std::uint8_t> expected = std::nullopt) {
  const std::uint8_t attr = expected.value_or(image.Attr(1, 1));
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col)
      if (image.Char(col, row) != ' ' || image.Attr(col, row) != attr) return false;
  return true;
}

enum class Way { kBrowser, kMenu, kNothing };

struct ModeCase {
  std::vector<std::string> params;  // "EX" stands for the exchange file
  Way way;
  RunMode mode = ModeNone;
  std::string error = {};  // the line for standard error of a wrong call
};

constexpr char kSeeHelp[] = "; see filedesk --help for the usage";

std::string Describe(const std::vector<std::string>& params) {
  std::string text = "params:";
  for (const std::string& p : params) text += " [" + p + "]";
  return text;
}

// The mode word's first character alone picks the way; a third and further
// parameters change nothing. The browser leaves with Esc, the menu with Enter.
// A word that picks no mode, or none at all, is a wrong call: exit code 2 and
// one line saying what was given, with nothing drawn and nothing written.
TEST(StartUp, ModeWordPicksTheWay) {
  const ModeCase cases[] = {
      {{"v", "EX"}, Way::kBrowser, ModeView},
      {{"view", "EX"}, Way::kBrowser, ModeView},
      {{"Upload", "EX"}, Way::kBrowser, ModeUpload},
      {{"d1", "EX"}, Way::kBrowser, ModeDownload},
      {{"D", "EX", "U", "S"}, Way::kBrowser, ModeDownload},
      {{"s", "EX"}, Way::kMenu},
      {{"SYSOP", "EX"}, Way::kMenu},
      {{"S", "EX", "V"}, Way::kMenu},
      {{"x", "EX"},
       Way::kNothing,
       ModeNone,
       "filedesk: the mode word \"x\" picks no mode: its first letter must be S, V, D or U"},
      {{"", "EX"},
       Way::kNothing,
       ModeNone,
       "filedesk: the mode word \"\" picks no mode: its first letter must be S, V, D or U"},
      {{"x", "EX", "V", "S"},
       Way::kNothing,
       ModeNone,
       "filedesk: the mode word \"x\" picks no mode: its first letter must be S, V, D or U"},
      {{"1\tV", "EX"},
       Way::kNothing,
       ModeNone,
       "filedesk: the mode word \"1?V\" picks no mode: its first letter must be S, V, D or U"},
      {{"-v", "EX"}, Way::kNothing, ModeNone, "filedesk: unknown option \"-v\""},
      {{"--verison", "EX", "V"}, Way::kNothing, ModeNone, "filedesk: unknown option \"--verison\""},
      {{},
       Way::kNothing,
       ModeNone,
       "filedesk: no mode given: the first parameter must be S, V, D or U"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(Describe(c.params));
    TempTree tree;
    tree.MakeDir("c");
    const std::string ex = tree.MakeFile("board/ex.txt", "viewer\r\nold results\r\n");
    const FileStamp before = StampOf(ex);
    ProgramFixture f(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
    std::vector<std::string> params = c.params;
    for (std::string& p : params)
      if (p == "EX") p = ex;
    if (c.way == Way::kBrowser) {
      ScriptCalibration(f.host);
      f.term.Key(kKeyEsc);
    } else if (c.way == Way::kMenu) {
      f.term.Key(kKeyEnter);
    }

    const ProgramExit exit = RunProgram(f.p, params);

    const bool wrong_call = c.way == Way::kNothing;
    EXPECT_EQ(exit.Code, wrong_call ? 2 : 0);
    EXPECT_EQ(exit.Farewell, "");
    EXPECT_EQ(exit.Error, wrong_call ? c.error + kSeeHelp : "");
    EXPECT_TRUE(f.term.ScriptDone());
    EXPECT_TRUE(f.host.times.empty());
    switch (c.way) {
      case Way::kBrowser:
        EXPECT_EQ(f.p.session.Mode, c.mode);
        EXPECT_EQ(f.p.session.ViewerCommand, "viewer");
        EXPECT_EQ(Contents(ex), c.mode == ModeUpload ? "**\r\n0\r\n" : "**\r\n");
        EXPECT_TRUE(ImageIsBlank(f.Screen())) << "the screen is cleared at the end";
        break;
      case Way::kMenu:
        EXPECT_EQ(Contents(ex), "**VIEW\r\n");
        EXPECT_GT(f.term.shows, 0);
        break;
      case Way::kNothing:
        EXPECT_EQ(f.term.shows, 0) << "nothing reaches the terminal";
        EXPECT_EQ(f.term.polls, 0);
        EXPECT_TRUE(ImageIsBlank(f.Screen(), 0x07));
        EXPECT_EQ(Contents(ex), "viewer\r\nold results\r\n");
        EXPECT_TRUE(StampOf(ex) == before) << "the exchange file is not rewritten";
        break;
    }
  }
}

// Light red on the background in force, on a screen cleared in that colour; the
// message is also the farewell for the normal screen, no results exist, and
// the line for standard error tells of the failure that was pending.
TEST(DiskErrorHalt, ShowsTheMessageInLightRedAndEndsWithCode1) {
  TempTree tree;
  ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
  f.host.ChangeDir("MISSING");
  f.host.TakeIoError();
  f.con.SetFg(130);  // blinking green: the blink goes too
  f.con.SetBg(1);
  f.con.GotoCell(40, 20);
  f.con.PutText("left over");

  const auto exit = f.RunToExit([&] { DiskErrorHalt(f.con, f.host); });

  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->Code, 1);
  EXPECT_EQ(exit->Farewell, kHaltFarewell);
  EXPECT_EQ(exit->Error,
            "filedesk: cannot enter " + tree.Path("MISSING") +
                ": No such file or directory; check that it is there and that the board's user "
                "may enter and read it");
  const CellImage& s = f.Screen();
  EXPECT_EQ(RowBytes(s, 1), Padded(kHaltFirst));
  EXPECT_EQ(RowBytes(s, 2), Padded(""));
  EXPECT_EQ(RowBytes(s, 3), Padded(kHaltSecond));
  for (int row = 1; row <= kScreenRows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(AttrRuns(s, row), "1-80:1C");
    if (row > 3) {
      EXPECT_EQ(RowBytes(s, row), Padded(""));
    }
  }
  EXPECT_EQ(f.con.CursorCol(), 1);
  EXPECT_EQ(f.con.CursorRow(), 4);
}

// A host whose clock notes the screen at every read: what the operator sees
// while the calibration counts.
class ScreenAtClockHost : public TestHost {
 public:
  using TestHost::TestHost;
  const Console* con = nullptr;
  std::vector<CellImage> seen;

  TimeOfDay ClockNow() override {
    if (con != nullptr) seen.push_back(con->Image());
    return TestHost::ClockNow();
  }
};

// The exchange file cannot be read: the error stays pending, the calibration
// runs on a blank screen without its texts, and the first rescan stops with
// only the disk-error message. Nothing is written or created.
TEST(StartUp, UnreadableExchangeFileStopsAtTheFirstScreen) {
  TempTree tree;
  tree.MakeFile("c/README.TXT", "x");
  const std::string ex = tree.Path("board/ex.txt");
  tree.MakeDir("board");
  testing::MemoryTerminal term;
  IoError io;
  Console con(term, [&io] { return io.Pending(); });
  ScreenAtClockHost host(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")), io);
  host.con = &con;
  ScriptCalibration(host);
  Program p{con, host, {}};

  const ProgramExit exit = RunProgram(p, {"V", ex});

  EXPECT_EQ(exit.Code, 1);
  EXPECT_EQ(exit.Farewell, kHaltFarewell);
  EXPECT_EQ(exit.Error,
            "filedesk: cannot read the exchange file " + ex +
                ": No such file or directory; the board writes it before the call, with the "
                "viewer command as its first line, where the board's user may read it");
  EXPECT_TRUE(host.times.empty()) << "the calibration ran";
  ASSERT_EQ(host.seen.size(), 4u);
  for (const CellImage& image : host.seen) EXPECT_TRUE(ImageIsBlank(image, 0x07));
  EXPECT_EQ(RowBytes(con.Image(), 1), Padded(kHaltFirst));
  EXPECT_EQ(RowBytes(con.Image(), 3), Padded(kHaltSecond));
  for (int row = 1; row <= kScreenRows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(AttrRuns(con.Image(), row), "1-80:0C");
    if (row != 1 && row != 3) {
      EXPECT_EQ(RowBytes(con.Image(), row), Padded(""));
    }
  }
  EXPECT_EQ(term.keys_read, 0);
  EXPECT_FALSE(Exists(ex));
  EXPECT_EQ(p.session.ViewerCommand, "");
}

// A stop in the middle of a browse: the flags are lost and the exchange file
// keeps its old content. The viewer removes a listed directory, and Enter on it
// then fails.
TEST(StartUp, DiskErrorDuringABrowseKeepsTheOldExchangeFile) {
  TempTree tree;
  tree.MakeDir("c/GONE");
  tree.MakeFile("c/FILE.TXT", "12345");
  const std::string ex = tree.MakeFile("board/ex.txt", "rmdir GONE; :\r\nold\r\n");
  ProgramFixture f(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  f.host.run_real_shell = true;
  ScriptCalibration(f.host);
  // Root entry, GONE, FILE.TXT: flag the file, view it, then enter GONE.
  f.term.Extended(kScanDown);
  f.term.Extended(kScanDown);
  f.term.Keys(" V");
  f.term.Extended(kScanUp);
  f.term.Keys("\r");

  const ProgramExit exit = RunProgram(f.p, {"D", ex});

  const std::vector<TestHost::CommandRun> viewed = {{"rmdir GONE; : \"$1\"", "FILE.TXT"}};
  EXPECT_EQ(f.host.commands, viewed);
  EXPECT_EQ(exit.Code, 1);
  EXPECT_EQ(exit.Farewell, kHaltFarewell);
  EXPECT_EQ(f.p.session.Flags.Count(), 1) << "the flag was set before the stop";
  EXPECT_EQ(RowBytes(f.Screen(), 1), Padded(kHaltFirst));
  EXPECT_EQ(Contents(ex), "rmdir GONE; :\r\nold\r\n");
  EXPECT_TRUE(f.term.ScriptDone());
}

// Ctrl-C in the browser, after a file was flagged: the caret and C stay for
// the operator, the exit code is 255 and the exchange file keeps its content.
TEST(StartUp, BreakEndsTheRunWith255AndLeavesTheExchangeFile) {
  TempTree tree;
  tree.MakeFile("c/FILE.TXT", "12345");
  const std::string ex = tree.MakeFile("board/ex.txt", "view\r\nold\r\n");
  ProgramFixture f(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  ScriptCalibration(f.host);
  f.term.Extended(kScanDown);
  f.term.Keys(" x");  // the break shows at the first output after x
  f.term.Break();

  const ProgramExit exit = RunProgram(f.p, {"U", ex});

  EXPECT_EQ(exit.Code, 255);
  EXPECT_EQ(exit.Farewell, "^C\r\n");
  // In the colours the screen drew it in, as the normal screen then shows it.
  EXPECT_EQ(exit.FarewellAttr, std::optional<std::uint8_t>(f.con.TextAttr()));
  EXPECT_EQ(exit.Error, "");
  EXPECT_EQ(f.p.session.Flags.Count(), 1);
  EXPECT_EQ(Contents(ex), "view\r\nold\r\n");
}

}  // namespace
}  // namespace filedesk

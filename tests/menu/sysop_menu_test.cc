// The sysop menu of mode S, run headless from start-up: the screen it draws
// over the title picture, the keys that move the bar, the choice written to a
// real exchange file, and the ways the run ends.
#include "menu/sysop_menu.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "console/key_codes.h"
#include "menu/title_picture.h"
#include "tests/support/child_process.h"
#include "tests/support/key_script.h"
#include "tests/support/menu_run.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_tree.h"

namespace filedesk {
namespace {

using testing::AttrRuns;
using testing::ContentsIfReadable;
using testing::ExtendedBytes;
using testing::MenuRun;
using testing::OptionsWithDrives;
using testing::ProgramFixture;
using testing::RowBytes;
using testing::TempTree;

// The items as the operator reads them, 37 characters each, and what they write.
// clang-format off
constexpr std::array<const char*, 5> kItemTexts = {
    "FLAG TXT/ANSi/RiP F0R ViEWiNG T0 USER",
    "   FLAG FiLES T0 D0WNL0AD F0R USER   ",
    "    FLAG FiLES F0R A L0CAL UPL0AD    ",
    "            EDiT THE USER            ",
    "                EXiT!                ",
};
// clang-format on
constexpr std::array<const char*, 5> kKeywords = {"**VIEW", "**DL", "**UL", "**EDIT", "**!"};

int ItemRow(int item) { return 12 + item; }

const std::string kDown = ExtendedBytes({kScanDown});
const std::string kUp = ExtendedBytes({kScanUp});

std::string Times(int n, const std::string& keys) {
  std::string all;
  for (int i = 0; i < n; ++i) all += keys;
  return all;
}

// "col,row" of every cell outside the menu's rectangle that differs from the picture.
std::string CellsOffThePicture(const CellImage& screen) {
  const CellImage& picture = TitleScreen();
  std::string cells;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      if (row >= 13 && row <= 17 && col >= 11 && col <= 49) continue;
      if (screen.Char(col, row) != picture.Char(col, row) ||
          screen.Attr(col, row) != picture.Attr(col, row))
        cells += std::to_string(col) + "," + std::to_string(row) + " ";
    }
  }
  return cells;
}

TEST(SysopMenuScreen, ShowsTheItemsOverThePictureWithTheBarOnTheFirst) {
  MenuRun run;
  ASSERT_FALSE(run.Run(""));
  const CellImage& screen = run.Screen();

  EXPECT_EQ(CellsOffThePicture(screen), "");
  for (int item = 1; item <= 5; ++item) {
    SCOPED_TRACE("item " + std::to_string(item));
    const int row = ItemRow(item);
    ASSERT_EQ(std::strlen(kItemTexts[item - 1]), 37u);
    EXPECT_EQ(RowBytes(screen, row, 12, 48), kItemTexts[item - 1]);
    if (item == 1) continue;
    // Cyan on the start attribute's black; the picture's blanks either side.
    EXPECT_EQ(AttrRuns(screen, row, 11, 49), "11-11:02 12-48:03 49-49:02");
    EXPECT_EQ(RowBytes(screen, row, 11, 11) + RowBytes(screen, row, 49, 49), "  ");
  }
  // The bar: white left half-block, black text, dark grey right half-block,
  // all on light grey.
  EXPECT_EQ(screen.Char(11, 13), 0xDD);
  EXPECT_EQ(screen.Char(49, 13), 0xDE);
  EXPECT_EQ(AttrRuns(screen, 13, 11, 49), "11-11:7F 12-48:70 49-49:78");
  EXPECT_EQ(run.f.con.CursorCol(), 50);
  EXPECT_EQ(run.f.con.CursorRow(), 13);

  // The terminal shows all of it, cursor included, while the menu waits.
  EXPECT_TRUE(run.f.term.shown == screen);
  EXPECT_EQ(run.f.term.shown_col, 50);
  EXPECT_EQ(run.f.term.shown_row, 13);
  EXPECT_FALSE(ContentsIfReadable(run.exchange)) << "written before a choice";
}

// Key bytes are compared raw, one at a time: an arrow key is a 0 that does
// nothing and a scan code that moves; the capital letters with the scan codes'
// values move too. Each script is checked twice: where the bar stands after it,
// and what Enter then writes.
TEST(SysopMenuKeys, MoveTheBarAndEnterWritesTheItemUnderIt) {
  struct Case {
    const char* what;
    std::string keys;
    int item;
  };
  const std::vector<Case> cases = {
      {"Enter first", "", 1},
      {"Down", kDown, 2},
      {"Down twice", Times(2, kDown), 3},
      {"Down three times", Times(3, kDown), 4},
      {"Down four times", Times(4, kDown), 5},
      {"Down past item 5 wraps to 1", Times(5, kDown), 1},
      {"Up from item 1 wraps to 5", kUp, 5},
      {"Up twice", Times(2, kUp), 4},
      {"Down then Up", kDown + kUp, 1},
      {"capital P moves down", "P", 2},
      {"capital P twice", "PP", 3},
      {"capital H moves up", "H", 5},
      {"lower-case p and h do nothing", "phph", 1},
      {"a lone 0 does nothing", std::string(1, '\0'), 1},
      {"Esc does nothing", "\x1b\x1b", 1},
      {"other keys do nothing", "\n x0KMGOIQR\x7f", 1},
      {"Down with the top bit set does nothing", "\xd0", 1},
      {"Left, Right, PgDn and End do nothing",
       ExtendedBytes({kScanLeft, kScanRight, kScanPgDn, kScanEnd}), 1},
      {"other keys keep a moved bar where it is", kDown + "\x1b\n x" + ExtendedBytes({kScanLeft}),
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      MenuRun waiting;
      ASSERT_FALSE(waiting.Run(c.keys));
      EXPECT_EQ(waiting.BarItem(), c.item);
      EXPECT_EQ(RowBytes(waiting.Screen(), ItemRow(c.item), 12, 48), kItemTexts[c.item - 1]);
      EXPECT_EQ(waiting.f.con.CursorCol(), 50);
      EXPECT_EQ(waiting.f.con.CursorRow(), ItemRow(c.item));
    }
    MenuRun chosen;
    const auto exit = chosen.Run(c.keys + "\r");
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->Code, 0);
    EXPECT_EQ(ContentsIfReadable(chosen.exchange), std::string(kKeywords[c.item - 1]) + "\r\n");
  }
}

TEST(SysopMenuKeys, OnlyEnterLeavesTheMenu) {
  // Every byte but Enter, twice over, and the extended keys among them.
  std::string keys;
  for (int pass = 0; pass < 2; ++pass) {
    for (int byte = 0; byte < 256; ++byte) {
      if (byte != kKeyEnter) keys += static_cast<char>(byte);
    }
  }
  keys += kDown + kUp + ExtendedBytes({kScanHome, kScanPgUp, kScanPgDn, kScanLeft, kScanRight});
  MenuRun run;
  ASSERT_FALSE(run.Run(keys)) << "the menu ended without Enter";
  EXPECT_EQ(run.f.term.keys_read, static_cast<int>(keys.size()));
  // Up and Down came equally often.
  EXPECT_EQ(run.BarItem(), 1);
  EXPECT_FALSE(ContentsIfReadable(run.exchange));
}

TEST(SysopMenuKeys, LoneZeroRedrawsTheBarInPlace) {
  MenuRun start;
  ASSERT_FALSE(start.Run(""));
  MenuRun zero;
  ASSERT_FALSE(zero.Run(std::string(1, '\0')));
  EXPECT_TRUE(zero.Screen() == start.Screen());
  EXPECT_EQ(zero.f.con.CursorRow(), 13);
}

// The menu draws its items in whatever background the console attribute holds
// when it starts; the bar leaves cyan on black behind it.
TEST(SysopMenuScreen, ItemsTheBarLeftAreCyanOnBlackOthersKeepTheStartBackground) {
  struct Case {
    const char* what;
    int start_bg;  // -1: the console as it starts
    int start_fg;
    const char* unvisited;
  };
  const Case cases[] = {
      {"console as it starts", -1, 0, "11-11:02 12-48:03 49-49:02"},
      {"blinking yellow on blue", 1, 142, "11-11:02 12-48:13 49-49:02"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuRun run;
    if (c.start_bg >= 0) {
      run.f.con.SetBg(c.start_bg);
      run.f.con.SetFg(c.start_fg);
    }
    ASSERT_FALSE(run.Run(Times(3, kDown)));
    const CellImage& screen = run.Screen();
    for (int row = 13; row <= 15; ++row) {
      EXPECT_EQ(AttrRuns(screen, row, 11, 49), "11-49:03") << "row " << row;
      EXPECT_EQ(RowBytes(screen, row, 11, 49), std::string(" ") + kItemTexts[row - 13] + " ");
    }
    EXPECT_EQ(AttrRuns(screen, 16, 11, 49), "11-11:7F 12-48:70 49-49:78");
    EXPECT_EQ(AttrRuns(screen, 17, 11, 49), c.unvisited);
    EXPECT_EQ(CellsOffThePicture(screen), "");
  }
  // Once the bar comes round again, every item it left is cyan on black.
  MenuRun round;
  round.f.con.SetBg(1);
  ASSERT_FALSE(round.Run(Times(5, kDown)));
  for (int row = 14; row <= 17; ++row)
    EXPECT_EQ(AttrRuns(round.Screen(), row, 11, 49), "11-49:03") << "row " << row;
  EXPECT_EQ(AttrRuns(round.Screen(), 13, 11, 49), "11-11:7F 12-48:70 49-49:78");
}

TEST(SysopMenuExit, LeavesAClearedCyanScreenAndTheKeywordAsTheFilesOnlyLine) {
  for (int start_bg : {0, 1}) {
    SCOPED_TRACE("start background " + std::to_string(start_bg));
    MenuRun run;
    run.f.con.SetBg(start_bg);
    const auto exit = run.Run("\r");
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->Code, 0);
    EXPECT_EQ(exit->Error, "");
    EXPECT_EQ(exit->Farewell, "");

    std::string bad_cells;
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col)
        if (run.Screen().Char(col, row) != 0x20 || run.Screen().Attr(col, row) != 0x03)
          bad_cells += std::to_string(col) + "," + std::to_string(row) + " ";
    EXPECT_EQ(bad_cells, "");
    EXPECT_EQ(run.f.con.CursorCol(), 1);
    EXPECT_EQ(run.f.con.CursorRow(), 1);
    EXPECT_EQ(ContentsIfReadable(run.exchange), "**VIEW\r\n");
  }
}

TEST(SysopMenuExit, ReplacesALongerExchangeFileWhole) {
  MenuRun run;
  run.tree.MakeFile("choice.ex", "C:\\GAMES\\FROG.ZIP     \r\n**\r\n950\r\nleft over\x1a");
  const auto exit = run.Run(kDown + "\r");
  ASSERT_TRUE(exit);
  EXPECT_EQ(exit->Code, 0);
  EXPECT_EQ(ContentsIfReadable(run.exchange), "**DL\r\n");
}

// Without an exchange-file name the keyword goes to standard output; the
// child's standard output is a file here, so nothing is held back for a terminal.
TEST(SysopMenuExit, WithoutAnExchangeFileNameWritesTheKeywordToStandardOutput) {
  for (const std::vector<std::string>& params :
       {std::vector<std::string>{"S"}, std::vector<std::string>{"S", ""}}) {
    SCOPED_TRACE(params.size() == 1 ? "no second parameter" : "empty second parameter");
    TempTree tree;
    const std::string out = tree.Path("stdout.txt");
    const testing::ChildReport report = testing::RunInChild([&] {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) return std::string("redirect failed");
      close(fd);
      ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}, tree.Root()));
      f.term.Keys(Times(2, kDown) + "\r");
      const ProgramExit exit = RunProgram(f.p, params);
      return std::to_string(exit.Code) + "|" + exit.Error + "|" + f.host.TakeDeferredStdout();
    });
    ASSERT_TRUE(report.Ok()) << report.output;
    EXPECT_EQ(report.output, "0||");
    EXPECT_EQ(ContentsIfReadable(out), "**UL\r\n");
  }
}

// The line of a run whose choice could not be written to name, for reason.
std::string ResultsNotWrittenLine(const std::string& name, const std::string& reason) {
  return "filedesk: cannot write the results to " + name + ": " + reason +
         "; nothing was written: check that the board's user may write the file and its "
         "directory, and the free space";
}

// A choice that cannot be written is not reported as done: exit code 1, one
// line naming the file and the reason, and whatever was there stays as it was.
// Run as an ordinary user, so that permissions apply.
TEST(SysopMenuExit, AnExchangeFileThatCannotBeWrittenEndsWithCodeOneAndTheReason) {
  struct Case {
    const char* what;
    std::string name;  // below the tree
    const char* reason;
  };
  const Case cases[] = {
      {"directory missing", "no/such/choice.ex", "No such file or directory"},
      {"name of a directory", "adir", "Is a directory"},
      {"read-only file", "open/choice.ex", "Permission denied"},
      {"new name in a read-only directory", "shut/new.ex", "@shut: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    tree.MakeDir("adir");
    tree.MakeFile("open/choice.ex", "OLD\r\n");
    tree.SetMode("open", 0777);
    tree.SetMode("open/choice.ex", 0444);
    tree.MakeFile("shut/choice.ex", "OLD\r\n");
    tree.SetMode("shut/choice.ex", 0666);
    tree.SetMode("shut", 0555);
    const std::string name = tree.Path(c.name);
    const testing::ChildReport report = testing::RunUnprivileged([&] {
      ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}, tree.Root()));
      f.term.Keys("\r");
      const ProgramExit exit = RunProgram(f.p, {"S", name});
      return std::to_string(exit.Code) + "\n" + exit.Error;
    });
    ASSERT_TRUE(report.Ok()) << report.output;
    // A reason that begins with "@" is the directory's, which the line names.
    const std::string reason = c.reason[0] == '@'
                                   ? "cannot make a new file in its directory " +
                                         tree.Path(std::string(c.reason + 1, 4)) + (c.reason + 5)
                                   : c.reason;
    EXPECT_EQ(report.output, "1\n" + ResultsNotWrittenLine(name, reason));
    EXPECT_EQ(ContentsIfReadable(tree.Path("open/choice.ex")), "OLD\r\n");
    EXPECT_EQ(ContentsIfReadable(tree.Path("shut/choice.ex")), "OLD\r\n");
    EXPECT_FALSE(std::filesystem::exists(tree.Path("no")));
    EXPECT_TRUE(std::filesystem::is_directory(tree.Path("adir")));
    // No half-written file is left beside the old one.
    for (const char* dir : {"open", "shut", "adir"}) {
      std::set<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(tree.Path(dir)))
        names.insert(entry.path().filename().string());
      EXPECT_EQ(names, (std::string(dir) == "adir" ? std::set<std::string>{}
                                                   : std::set<std::string>{"choice.ex"}))
          << dir;
    }
  }
}

}  // namespace
}  // namespace filedesk

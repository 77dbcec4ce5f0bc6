// Flagging with Space: the flag list's order, paths and running byte total, the
// limit of 40 files with its message, what is never flagged, marks that follow
// the list across directories and drives, and the exchange file written at the
// end of a whole run.
#include "browser/toggle_flag.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "browser/browse_loop.h"
#include "console/key_codes.h"
#include "frame/exchange_file.h"
#include "tests/support/browser_rig.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_tree.h"

namespace filedesk {
namespace {

using testing::BrowserRig;
using testing::BrowserTree;
using testing::Contents;
using testing::OptionsWithDrives;
using testing::Padded;
using testing::RowBytes;
using testing::TempTree;
using testing::Visible;

// A listed name: filled out with blanks to 13 characters.
std::string Listed(std::string name) {
  name.resize(13, ' ');
  return name;
}

// Whether each entry of the table is marked, the root entry first.
std::vector<bool> Marks(const DirTable& t) {
  std::vector<bool> marks;
  for (int e = 1; e < t.EntryEnd(); ++e) marks.push_back(t.At(e).Marked);
  return marks;
}

// The flag counters as rows 24 and 25 show them from column 41 to 78.
std::string FilesCounter(const CellImage& screen) { return RowBytes(screen, 24, 41, 78); }
std::string KbCounter(const CellImage& screen) { return RowBytes(screen, 25, 41, 78); }
std::string Field(std::string text) {
  text.resize(38, ' ');
  return text;
}

class ToggleFlagTest : public ::testing::Test, protected BrowserTree {
 protected:
  // Space on the listed name; outcome is what it asked of the browse loop.
  void Space(std::string_view name) {
    ASSERT_TRUE(rig->CursorOn(name)) << name;
    outcome = ToggleFlag(rig->b);
  }

  KeyOutcome outcome = KeyOutcome::Nothing;

  const FlagList& flags() const { return rig->p.session.Flags; }
};

TEST_F(ToggleFlagTest, KeepsTheOrderOfFlaggingAndClosesTheGapOfAnUnflaggedPath) {
  tree.MakeFile("c/GAMES/NEW/A.TXT", std::string(10, 'a'));
  tree.MakeFile("c/GAMES/NEW/B.TXT", std::string(200, 'b'));
  tree.MakeFile("c/GAMES/NEW/C.TXT", std::string(3000, 'c'));
  BrowserRig& r = Start("GAMES/NEW");

  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) Space(name);
  ASSERT_EQ(flags().Count(), 3);
  EXPECT_EQ(flags().Paths()[1], "C:\\GAMES\\NEW\\" + Listed("B.TXT"));
  EXPECT_EQ(flags().Bytes(), 3210);
  EXPECT_TRUE(r.b.Table.At(r.Entry("B.TXT")).Marked);

  Space("B.TXT");
  EXPECT_EQ(flags().Count(), 2);
  EXPECT_EQ(flags().Paths(), (std::vector<std::string>{"C:\\GAMES\\NEW\\" + Listed("A.TXT"),
                                                       "C:\\GAMES\\NEW\\" + Listed("C.TXT")}));
  EXPECT_EQ(flags().Bytes(), 3010);
  EXPECT_FALSE(r.b.Table.At(r.Entry("B.TXT")).Marked);
  EXPECT_TRUE(r.b.Table.At(r.Entry("C.TXT")).Marked);
  // The counters follow at once; the grid is left to the next inner pass.
  EXPECT_EQ(FilesCounter(r.Screen()), Field("FiLES FLAGGED : 2"));
  EXPECT_EQ(KbCounter(r.Screen()), Field("KB    FLAGGED : 2 K"));
  EXPECT_EQ(outcome, KeyOutcome::Nothing);
}

TEST_F(ToggleFlagTest, RootPathKeepsThePadBlanksAndTheKilobytesTruncate) {
  tree.MakeFile("c/A.B", std::string(1023, 'x'));
  BrowserRig& r = Start();

  Space("A.B");
  ASSERT_EQ(flags().Count(), 1);
  EXPECT_EQ(flags().Paths()[0], "C:\\A.B" + std::string(10, ' '));
  EXPECT_EQ(flags().Bytes(), 1023);
  EXPECT_EQ(FilesCounter(r.Screen()), Field("FiLES FLAGGED : 1"));
  EXPECT_EQ(KbCounter(r.Screen()), Field("KB    FLAGGED : 0 K"));
}

// Space on an entry whose attribute byte is exactly 0x10 changes nothing but
// draws the counters again.
TEST_F(ToggleFlagTest, DirectoriesAndTheRootEntryAreNotFlagged) {
  tree.MakeDir("c/SUB/DEEP");
  tree.MakeFile("c/SUB/file", "x");
  BrowserRig& r = Start("SUB");
  const CellImage listing = r.Screen();

  for (const char* name : {"C:\\", ".", "..", "DEEP"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(r.CursorOn(name));
    ASSERT_EQ(r.b.Table.At(r.b.CursorEntry()).Attr, 0x10);
    r.con.GotoCell(41, 24);
    r.con.PutText("stale counters");
    r.con.GotoCell(41, 25);
    r.con.PutText("stale counters");
    EXPECT_EQ(ToggleFlag(r.b), KeyOutcome::Nothing);
    EXPECT_EQ(flags().Count(), 0);
    EXPECT_EQ(flags().Bytes(), 0);
    EXPECT_FALSE(r.b.Table.At(r.b.CursorEntry()).Marked);
    EXPECT_EQ(r.Screen(), listing);
    EXPECT_TRUE(r.keys.sleeps.empty());
  }
}

// 0x10 with further bits is a file everywhere: its path and size are taken.
TEST_F(ToggleFlagTest, DirectoriesWithFurtherAttributeBitsAreFlaggedLikeFiles) {
  tree.MakeDir("c/SUB/.hid");
  tree.MakeDir("c/SUB/RO");
  tree.MakeDir("c/SUB/ARC");
  BrowserRig& r = Start("SUB");
  ASSERT_EQ(r.b.Table.At(r.Entry(".hid")).Attr, 0x12);  // as the host lists it
  // Bits the host does not give a directory, set in the table.
  r.b.Table.At(r.Entry("RO")).Attr = 0x11;
  r.b.Table.At(r.Entry("ARC")).Attr = 0x30;
  r.b.Table.At(r.Entry("RO")).Size = 5000;
  r.b.Table.At(r.Entry("ARC")).Size = 70000;
  const std::int64_t hidden_size = r.b.Table.At(r.Entry(".hid")).Size;

  for (const char* name : {".hid", "RO", "ARC"}) Space(name);
  ASSERT_EQ(flags().Count(), 3);
  EXPECT_EQ(flags().Paths()[0], "C:\\SUB\\" + Listed(".hid"));
  EXPECT_EQ(flags().Paths()[1], "C:\\SUB\\" + Listed("RO"));
  EXPECT_EQ(flags().Paths()[2], "C:\\SUB\\" + Listed("ARC"));
  EXPECT_EQ(flags().Bytes(), hidden_size + 75000);
  for (const char* name : {".hid", "RO", "ARC"})
    EXPECT_TRUE(r.b.Table.At(r.Entry(name)).Marked) << name;
}

// Each flag keeps the size its file had when it was flagged, and unflagging
// subtracts that size: the total is always the sum over the flagged paths, even
// when a file has grown or shrunk since and a rescan has read its new size.
TEST_F(ToggleFlagTest, UnflaggingSubtractsTheSizeTheFileWasFlaggedWith) {
  tree.MakeFile("c/X", std::string(100, 'x'));
  tree.MakeFile("c/Y", std::string(50, 'y'));
  tree.MakeFile("c/Z", std::string(7, 'z'));
  BrowserRig& r = Start();

  Space("X");
  Space("Y");
  Space("Z");
  Space("Z");
  EXPECT_EQ(flags().Bytes(), 150);
  EXPECT_EQ(flags().Count(), 2);

  tree.MakeFile("c/X", std::string(3000, 'x'));
  tree.MakeFile("c/Y", std::string(2, 'y'));
  r.Rescan();
  ASSERT_TRUE(r.b.Table.At(r.Entry("X")).Marked);
  ASSERT_EQ(r.b.Table.At(r.Entry("X")).Size, 3000);
  EXPECT_EQ(flags().Bytes(), 150) << "a rescan leaves the flagged sizes alone";
  Space("X");
  EXPECT_EQ(flags().Count(), 1);
  EXPECT_EQ(flags().Paths()[0], "C:\\" + Listed("Y"));
  EXPECT_EQ(flags().Bytes(), 50);
  Space("Y");
  EXPECT_EQ(flags().Bytes(), 0);
  EXPECT_EQ(KbCounter(r.Screen()), Field("KB    FLAGGED : 0 K"));
  // Flagged again, a file counts with the size it has now.
  Space("X");
  EXPECT_EQ(flags().Bytes(), 3000);
}

// A whole upload run: a 100-byte file is flagged, grows to 5,000,000 bytes
// while the viewer runs, the directory is read again and the file unflagged.
// Nothing is flagged, so the footer and the exchange file say 0.
TEST(FlagResults, UploadTotalOfAFileThatGrewWhileFlaggedIsZeroOnceUnflagged) {
  TempTree tree;
  const std::string file = tree.MakeFile("c/UP.BIN", std::string(100, 'u'));
  const std::string exchange = tree.MakeFile("exchange.txt", "view\r\n");
  BrowserRig r(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  r.host.ScriptTimes({{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}});
  r.host.viewer = [&](std::string_view, std::string_view) {
    tree.MakeSparseFile("c/UP.BIN", 5'000'000);
  };
  r.keys.Keys("P ");   // flag UP.BIN (100 bytes)
  r.keys.Keys("v");    // the viewer runs meanwhile: the file grows
  r.keys.Keys("G\r");  // Enter on the root entry: the directory is read again
  r.keys.Keys("P ");   // unflag UP.BIN (5,000,000 bytes now)
  r.keys.Key(kKeyEsc);

  const ProgramExit exit = RunProgram(r.p, {"U", exchange});
  EXPECT_EQ(exit.Code, 0) << exit.Error;
  ASSERT_TRUE(r.keys.ScriptDone());
  ASSERT_EQ(r.host.commands.size(), 1u);
  ASSERT_FALSE(r.term.at_key.empty());
  EXPECT_EQ(KbCounter(r.term.at_key.back()), Field("KB    FLAGGED : 0 K"));
  EXPECT_EQ(FilesCounter(r.term.at_key.back()), Field("FiLES FLAGGED : 0"));
  EXPECT_EQ(Contents(exchange), "**\r\n0\r\n");
}

TEST_F(ToggleFlagTest, ByteTotalGoesPastTwoGigabytes) {
  constexpr std::int64_t kGiB = std::int64_t{1} << 30;
  tree.MakeSparseFile("c/BIG2.ISO", 2 * kGiB);
  tree.MakeSparseFile("c/BIG3.ISO", 3 * kGiB);
  BrowserRig& r = Start();
  r.p.session.Mode = ModeUpload;

  Space("BIG2.ISO");
  Space("BIG3.ISO");
  EXPECT_EQ(flags().Bytes(), 5 * kGiB);
  EXPECT_EQ(KbCounter(r.Screen()), Field("KB    FLAGGED : 5242880 K"));
  EXPECT_EQ(BrowserResultLines(r.p.session).back(), "5368709120");
  Space("BIG3.ISO");
  EXPECT_EQ(flags().Bytes(), 2 * kGiB);
  EXPECT_EQ(KbCounter(r.Screen()), Field("KB    FLAGGED : 2097152 K"));
}

class FlagLimitTest : public ToggleFlagTest {
 protected:
  // F01 to F41 of 1 to 41 bytes and a directory DIR at the root.
  FlagLimitTest() {
    tree.MakeDir("c/DIR");
    for (int i = 1; i <= 41; ++i) {
      char name[16];
      (void)std::snprintf(name, sizeof name, "F%02d", i);
      tree.MakeFile(std::string("c/") + name, std::string(i, 'f'));
    }
  }

  void FlagFirst(int n) {
    for (int i = 1; i <= n; ++i) {
      char name[16];
      (void)std::snprintf(name, sizeof name, "F%02d", i);
      Space(name);
    }
  }
};

TEST_F(FlagLimitTest, FortiethFileIsStillFlagged) {
  BrowserRig& r = Start();
  FlagFirst(39);
  ASSERT_EQ(flags().Count(), 39);
  Space("F40");
  EXPECT_EQ(flags().Count(), 40);
  EXPECT_EQ(flags().Paths()[39], "C:\\" + Listed("F40"));
  EXPECT_EQ(flags().Bytes(), 40 * 41 / 2);
  EXPECT_EQ(outcome, KeyOutcome::Nothing);
  EXPECT_TRUE(r.keys.sleeps.empty());
  EXPECT_EQ(FilesCounter(r.Screen()), Field("FiLES FLAGGED : 40"));
}

// With 40 flagged the limit test comes first: every entry gets the message, a
// flagged file (which thus cannot be unflagged) and a directory included.
TEST_F(FlagLimitTest, WithFortyFlaggedEverySpaceShowsTheLimitMessage) {
  BrowserRig& r = Start();
  FlagFirst(40);
  const FlagList full = flags();
  const std::vector<bool> marks = Marks(r.b.Table);
  const std::string message = "MAXiMUM NUMBER 0F FLAGGED FiLES iS 40 !";

  for (const char* name : {"F41", "F01", "F40", "DIR", "C:\\"}) {
    SCOPED_TRACE(name);
    outcome = KeyOutcome::Nothing;
    r.keys.sleeps.clear();
    Space(name);
    EXPECT_EQ(flags().Paths(), full.Paths());
    EXPECT_EQ(flags().Count(), 40);
    EXPECT_EQ(flags().Bytes(), full.Bytes());
    EXPECT_EQ(Marks(r.b.Table), marks);
    EXPECT_EQ(outcome, KeyOutcome::Rescan);
    EXPECT_EQ(r.keys.sleeps, std::vector<unsigned>{2000});

    // The message was on screen during the pause: the work area cleared, the
    // text at column 25 of row 13 in light red.
    ASSERT_FALSE(r.term.at_pause.empty());
    const CellImage& shown = r.term.at_pause.back();
    for (int row = 5; row <= 22; ++row) {
      const std::string expected = row == 13 ? Padded(std::string(24, ' ') + message) : Padded("");
      EXPECT_EQ(RowBytes(shown, row), expected) << "row " << row;
      for (int col = 1; col <= 80; ++col) {
        const bool in_message = row == 13 && col >= 25 && col < 25 + int(message.size());
        if (in_message)
          EXPECT_EQ(shown.Attr(col, row), 0x0C) << col;
        else
          EXPECT_EQ(shown.Attr(col, row) & 0x70, 0) << "background at " << col << "," << row;
      }
    }
    // The counters are drawn after the message.
    EXPECT_EQ(FilesCounter(r.Screen()), Field("FiLES FLAGGED : 40"));
  }
}

// After the message the whole screen is built again and the cursor is back on
// the top-left cell: the screen reads as when the browser came up.
TEST_F(FlagLimitTest, LimitMessageStartsANewPassAtTheTopLeft) {
  BrowserRig& r = Start();
  FlagFirst(40);
  r.keys.Keys("PPP ");  // Space on F02, three cells down
  r.keys.Key(kKeyEsc);
  BrowseLoop(r.b);

  ASSERT_TRUE(r.keys.ScriptDone());
  ASSERT_EQ(r.term.at_key.size(), 5u);
  EXPECT_EQ(r.keys.sleeps, std::vector<unsigned>{2000});
  EXPECT_EQ(Visible(r.term.at_key[4]), Visible(r.term.at_key[0]));
  EXPECT_EQ(r.b.Row, 0);
  EXPECT_EQ(r.b.Col, 0);
  EXPECT_EQ(flags().Count(), 40);
}

// Marks are computed from the list at every scan: a file flagged in GAMES shows
// marked again after a trip to the root and to drive D, and its namesake at the
// root does not.
TEST(FlagMarks, FollowTheListAcrossDirectoriesAndDrives) {
  TempTree tree;
  tree.MakeFile("c/GAMES/FROG.ZIP", "frog");
  tree.MakeFile("c/FROG.ZIP", "other frog");
  tree.MakeFile("d/elsewhere", "d");
  BrowserRig r(
      OptionsWithDrives({{'C', tree.Path("c")}, {'D', tree.Path("d")}}, tree.Path("c/GAMES")));
  // GAMES lists the root entry, ".", ".." and FROG.ZIP.
  r.keys.Keys("PPP H\r");  // flag FROG.ZIP, then ".."           keys 0-5
  r.keys.Keys("dMMM\r");   // the root of C; the dialog to D     keys 6-10
  r.keys.Keys("dMM\r");    // the root of D; the dialog to C     keys 11-14
  r.keys.Keys("P\r");      // the root of C; into GAMES          keys 15-16
  r.keys.Key(kKeyEsc);     // GAMES again                        key 17
  BrowseLoop(r.b);
  ASSERT_TRUE(r.keys.ScriptDone());
  ASSERT_EQ(r.term.at_key.size(), 18u);

  const CellImage& root = r.term.at_key[6];
  ASSERT_EQ(RowBytes(root, 7, 3, 15), Listed("FROG.ZIP"));
  EXPECT_EQ(root.Attr(3, 7), 0x07);
  EXPECT_EQ(RowBytes(r.term.at_key[11], 3, 1, 9), "DRiVE [D]");
  const CellImage& games = r.term.at_key[17];
  ASSERT_EQ(RowBytes(games, 8, 3, 15), Listed("FROG.ZIP"));
  EXPECT_EQ(games.Attr(3, 8), 0x82);  // blinking green
  EXPECT_TRUE(r.b.Table.At(4).Marked);
  EXPECT_EQ(r.p.session.Flags.Count(), 1);
  EXPECT_EQ(r.p.session.Flags.Paths()[0], "C:\\GAMES\\" + Listed("FROG.ZIP"));
}

// A whole run in each browser mode: flag FROG.ZIP in C:\GAMES\NEW and then
// READ.ME at the root, and leave with Esc.
TEST(FlagResults, ExchangeFileHoldsTheFlaggedPathsInEachMode) {
  const std::pair<const char*, const char*> cases[] = {
      {"V", "C:\\GAMES\\NEW\\FROG.ZIP     \r\nC:\\READ.ME      \r\n**\r\n"},
      {"d", "C:\\GAMES\\NEW\\FROG.ZIP     \r\nC:\\READ.ME      \r\n**\r\n"},
      {"Upload", "C:\\GAMES\\NEW\\FROG.ZIP     \r\nC:\\READ.ME      \r\n**\r\n950\r\n"},
  };
  for (const auto& [mode, expected] : cases) {
    SCOPED_TRACE(mode);
    TempTree tree;
    tree.MakeFile("c/GAMES/NEW/FROG.ZIP", std::string(700, 'f'));
    tree.MakeFile("c/READ.ME", std::string(250, 'r'));
    const std::string exchange = tree.MakeFile("exchange.txt", "view\r\nold results\r\n");
    BrowserRig r(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
    r.host.ScriptTimes({{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}});
    r.keys.Keys("P\r");    // GAMES
    r.keys.Keys("PPP\r");  // NEW
    r.keys.Keys("PPP ");   // FROG.ZIP
    r.keys.Keys("G\r");    // the root entry
    r.keys.Keys("PP ");    // READ.ME
    r.keys.Key(kKeyEsc);

    const ProgramExit exit = RunProgram(r.p, {mode, exchange});
    EXPECT_EQ(exit.Code, 0) << exit.Error;
    EXPECT_TRUE(r.keys.ScriptDone());
    EXPECT_EQ(Contents(exchange), expected);
  }
}

}  // namespace
}  // namespace filedesk

// The directory table: the current drive and directory read back, the scan into
// entries of padded name, attribute, mark and size, and the full paths of listed names;
// on real temporary trees through the headless console.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/browse_loop.h"
#include "browser/dir_table.h"
#include "browser/screen_frame.h"
#include "browser/toggle_flag.h"
#include "tests/support/browser_rig.h"
#include "tests/support/child_process.h"

namespace filedesk {
namespace {

using testing::BrowserRig;
using testing::BrowserTree;
using testing::EntryFileName;
using testing::OptionsWithDrives;
using testing::RowBytes;
using testing::TempTree;

// One entry as "name|attr|mark|size", attr in hex; the name with its blanks.
std::string Slot(const Browser& b, int e) {
  const DirEntry& entry = b.Table.At(e);
  char attr[8];
  (void)std::snprintf(attr, sizeof attr, "%02x", entry.Attr);
  return ListedName(b, e) + "|" + attr + "|" + std::to_string(int{entry.Marked}) + "|" +
         std::to_string(entry.Size);
}

// Entries 1 to EntryEnd - 1: the whole table.
std::vector<std::string> Listing(const Browser& b) {
  std::vector<std::string> slots;
  for (int e = 1; e < b.Table.EntryEnd(); ++e) slots.push_back(Slot(b, e));
  return slots;
}

void Scan(Browser& b) {
  ReadCurrentDir(b);
  ScanDirectory(b);
}

class DirTableTest : public ::testing::Test, protected BrowserTree {};

TEST_F(DirTableTest, RootListingInDeliveredOrderWithPaddedNames) {
  tree.MakeDir("c/SUB");
  tree.MakeDir("c/.hdir");
  tree.MakeFile("c/.hid", "abc");
  tree.MakeFile("c/a", "1");
  tree.MakeFile("c/abcdefgh.txt", "12");
  tree.MakeFile("c/a-long-name-of-25-chars!", "1234");
  tree.MakeSparseFile("c/big.bin", 5LL << 30);
  ASSERT_EQ(mkfifo(tree.Path("c/pipe").c_str(), 0644), 0);  // a system entry: not asked for
  Scan(StartFresh().b);
  const DirTable& t = rig->b.Table;
  EXPECT_EQ(Listing(rig->b), (std::vector<std::string>{
                                 "C:\\          |10|0|0",
                                 ".hdir        |12|0|0",
                                 "SUB          |10|0|0",
                                 ".hid         |22|0|3",
                                 "a            |20|0|1",
                                 "a-long-name-of-25-chars! |20|0|4",
                                 "abcdefgh.txt |20|0|2",
                                 "big.bin      |20|0|5368709120",
                             }));
  EXPECT_EQ(t.EntryEnd(), 9);
}

TEST_F(DirTableTest, DotEntriesComeFirstBelowTheRoot) {
  tree.MakeDir("c/GAMES/NEW");
  tree.MakeFile("c/GAMES/DOOM.EXE", "doom");
  tree.MakeDir("c/EMPTY");
  Scan(StartFresh("GAMES").b);
  EXPECT_EQ(Listing(rig->b), (std::vector<std::string>{
                                 "C:\\          |10|0|0",
                                 ".            |10|0|0",
                                 "..           |10|0|0",
                                 "NEW          |10|0|0",
                                 "DOOM.EXE     |20|0|4",
                             }));
  EXPECT_EQ(rig->b.CurDir, "GAMES");

  rig->host.ChangeDir("\\EMPTY");
  Scan(rig->b);
  // Nothing of the longer listing before stays behind.
  EXPECT_EQ(rig->b.Table.EntryEnd(), 4);
  EXPECT_EQ(Listing(rig->b), (std::vector<std::string>{
                                 "C:\\          |10|0|0",
                                 ".            |10|0|0",
                                 "..           |10|0|0",
                             }));
}

TEST_F(DirTableTest, EmptyRootHoldsTheRootEntryAlone) {
  Scan(StartFresh().b);
  EXPECT_EQ(Listing(rig->b), (std::vector<std::string>{"C:\\          |10|0|0"}));
  EXPECT_EQ(rig->b.Table.EntryEnd(), 2);
}

TEST(DirTableDrives, RootEntryNamesTheCurrentDrive) {
  TempTree tree;
  tree.MakeDir("c");
  tree.MakeFile("d/x");
  BrowserRig rig(OptionsWithDrives({{'C', tree.Path("c")}, {'D', tree.Path("d")}}, tree.Path("d")));
  Scan(rig.b);
  EXPECT_EQ(rig.b.Drive, 'D');
  EXPECT_EQ(Slot(rig.b, 1), "D:\\          |10|0|0");
}

// No file carries the read-only bit, whether the user may write it or not:
// nothing depends on it, and asking would cost a call per file.
TEST(DirTableUnprivileged, FilesCarryNoReadOnlyBit) {
  TempTree tree;
  tree.MakeFile("c/locked", "l");
  tree.MakeFile("c/open", "o");
  tree.SetMode("c/locked", 0444);
  tree.SetMode("c/open", 0666);
  const testing::ChildReport report = testing::RunUnprivileged([&] {
    BrowserRig rig(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
    Scan(rig.b);
    return Slot(rig.b, 2) + "\n" + Slot(rig.b, 3);
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "locked       |20|0|1\nopen         |20|0|1");
}

TEST(DirTableFlagPath, RootAndBelow) {
  struct Case {
    char drive;
    const char* cur_dir;
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {'C', "", "A.B          ", "C:\\A.B          "},
      {'A', "", "README.TXT   ", "A:\\README.TXT   "},
      {'C', "GAMES", "DOOM.EXE     ", "C:\\GAMES\\DOOM.EXE     "},
      {'C', "GAMES\\NEW", "X            ", "C:\\GAMES\\NEW\\X            "},
      {'D', "src", "a-long-name.cc ", "D:\\src\\a-long-name.cc "},
  };
  TempTree tree;
  BrowserRig rig(OptionsWithDrives({{'C', tree.Root()}}));
  Browser& b = rig.b;
  for (const Case& c : cases) {
    b.Drive = c.drive;
    b.CurDir = c.cur_dir;
    EXPECT_EQ(FlagPath(b, c.name), c.path) << c.drive << ":" << c.cur_dir << " " << c.name;
  }
}

// Marks come from the flag list in every scan, by the whole path byte for byte.
TEST_F(DirTableTest, MarksFollowTheFlagListAcrossDirectories) {
  tree.MakeFile("c/GAMES/DOOM.EXE", "doom");
  tree.MakeFile("c/GAMES/zork.bat", "x");
  tree.MakeFile("c/GAMES/QUAKE.EXE", "quake");
  tree.MakeFile("c/DOOM.EXE", "root copy");
  Browser& b = StartFresh("GAMES").b;
  Scan(b);
  // Entries: root, ".", "..", DOOM.EXE, QUAKE.EXE, zork.bat.
  ASSERT_EQ(ListedName(b, 4), "DOOM.EXE     ");
  b.Row = 3;
  ToggleFlag(b);
  ASSERT_EQ(b.session.Flags.Paths()[0], "C:\\GAMES\\DOOM.EXE     ");
  // Paths that differ only in case or in the pad blanks name no listed entry.
  b.session.Flags.Add("C:\\GAMES\\QUAKE.exe    ", 0);
  b.session.Flags.Add("C:\\GAMES\\zork.bat", 0);

  b.host.ChangeDir("\\");
  Scan(b);
  ASSERT_EQ(ListedName(b, 3), "DOOM.EXE     ");
  EXPECT_FALSE(b.Table.At(3).Marked) << "a file of the same name at the root";

  b.host.ChangeDir("GAMES");
  Scan(b);
  std::vector<int> marks;
  for (int e = 1; e < b.Table.EntryEnd(); ++e) marks.push_back(b.Table.At(e).Marked);
  EXPECT_EQ(marks, (std::vector<int>{0, 0, 0, 1, 0, 0}));

  // With no file flagged, nothing is marked.
  b.session.Flags.Clear();
  Scan(b);
  for (int e = 1; e < b.Table.EntryEnd(); ++e) EXPECT_FALSE(b.Table.At(e).Marked) << e;
}

// An entry is marked exactly when its FlagPath is a flagged path, byte for
// byte, wherever the flags were made: checked for every entry against the list
// itself, with the flags of other directories, other drives, another case, a
// long name's one blank and wrong pad blanks among them.
TEST_F(DirTableTest, MarkedExactlyWhenTheFlagPathIsFlagged) {
  tree.MakeFile("c/DOOM.EXE", "root copy");
  tree.MakeFile("c/GAMES/DOOM.EXE", "doom");
  tree.MakeFile("c/GAMES/X", "x");
  tree.MakeFile("c/GAMES/a-long-name-of-25-chars!", "long");
  tree.MakeFile("c/GAMES/DOOM.EX", "near");
  tree.MakeDir("c/GAMES/.hdir");
  tree.MakeFile("c/GAMES/NEW/X", "deeper");
  Browser& b = StartFresh().b;
  for (const char* path : {
           "C:\\GAMES\\DOOM.EXE     ",
           "C:\\GAMES\\a-long-name-of-25-chars! ",
           "C:\\GAMES\\a-long-name-of-25-chars!",  // without its blank
           "C:\\GAMES\\.hdir        ",             // hidden: flagged like a file
           "C:\\GAMES\\NEW\\X            ",        // X of the directory below
           "C:\\GAMES\\X           ",              // one pad blank short
           "C:\\GAMES\\X             ",            // one pad blank too many
           "C:\\games\\DOOM.EX      ",             // the directory in another case
           "D:\\GAMES\\DOOM.EX      ",             // another drive
           "C:\\DOOM.EXE     ",
       })
    b.session.Flags.Add(path, 1);
  struct Case {
    const char* dir;  // changed into from the root
    std::vector<std::string> marked;
  };
  const Case cases[] = {
      {"\\", {"DOOM.EXE"}},
      {"\\GAMES", {".hdir", "a-long-name-of-25-chars!", "DOOM.EXE"}},
      {"\\GAMES\\NEW", {"X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    b.host.ChangeDir(c.dir);
    Scan(b);
    std::vector<std::string> marked;
    for (int e = 1; e < b.Table.EntryEnd(); ++e) {
      const bool flagged = b.session.Flags.Contains(FlagPath(b, ListedName(b, e)));
      EXPECT_EQ(b.Table.At(e).Marked, flagged) << ListedName(b, e);
      if (b.Table.At(e).Marked) marked.emplace_back(b.Table.Name(e));
    }
    EXPECT_EQ(marked, c.marked);
  }
}

// Forty flags, the most there can be, on names of one length that differ only
// in their last characters: each flagged entry is marked, none of its
// neighbours is.
TEST_F(DirTableTest, FortyFlagsOnNamesOfOneLengthMarkExactlyTheirEntries) {
  std::vector<std::string> names;
  names.reserve(100);
  for (int i = 0; i < 100; ++i)
    names.push_back("BULLETIN-ISSUE-" + std::to_string(100 + i) + ".ZIP");
  for (const std::string& name : names) tree.MakeFile("c/NEWS/" + name);
  Browser& b = StartFresh("NEWS").b;
  std::vector<std::string> flagged;
  for (std::size_t i = 0; i < names.size() && flagged.size() < 40; i += 2) {
    flagged.push_back(names[i]);
    b.session.Flags.Add("C:\\NEWS\\" + names[i] + " ", 0);
  }
  Scan(b);
  ASSERT_EQ(b.Table.EntryEnd(), 4 + 100);
  std::vector<std::string> marked;
  for (int e = 1; e < b.Table.EntryEnd(); ++e)
    if (b.Table.At(e).Marked) marked.emplace_back(b.Table.Name(e));
  EXPECT_EQ(marked, flagged);
}

// Pairs of names alike but for one byte, at the start, in the middle or at
// the end, of lengths on either side of eight and sixteen bytes: one of each
// pair flagged, and only that one marked.
TEST_F(DirTableTest, NamesAlikeButForOneByteAreMarkedApart) {
  std::set<std::string> flagged;
  std::set<std::string> listed;
  for (const std::size_t length : {1, 2, 7, 8, 9, 15, 16, 17, 24}) {
    for (const std::size_t at : std::set<std::size_t>{0, length / 2, length - 1}) {
      std::string yes = std::string("abcdefghijklmnopqrstuvwx").substr(0, length);
      std::string no = yes;
      yes[at] = flagged.size() % 2 == 0 ? 'Y' : 'Z';
      no[at] = flagged.size() % 2 == 0 ? 'Z' : 'Y';
      flagged.insert(yes);
      listed.insert({yes, no});
    }
  }
  ASSERT_LE(flagged.size(), 40U);
  for (const std::string& name : listed) tree.MakeFile("c/NEAR/" + name);
  Browser& b = StartFresh("NEAR").b;
  for (const std::string& name : flagged) b.session.Flags.Add("C:\\NEAR\\" + PaddedName(name), 0);
  Scan(b);
  ASSERT_EQ(b.Table.EntryEnd(), 4 + static_cast<int>(listed.size()));
  std::set<std::string> marked;
  for (int e = 1; e < b.Table.EntryEnd(); ++e)
    if (b.Table.At(e).Marked) marked.emplace(b.Table.Name(e));
  EXPECT_EQ(marked, flagged);
}

// The table has no fixed size (not the 1000 slots of the original): every entry
// is listed, counted and reachable with the cursor keys.
TEST_F(DirTableTest, LargeDirectoryIsListedWholeAndEveryEntryReachable) {
  constexpr int kFiles = 1500;
  MakeEntryFiles("BIG", 4, kFiles + 3);  // after the root entry, "." and ".."
  BrowserRig& r = StartFresh("BIG");
  testing::ScriptKeys(r.keys, std::to_string(kFiles + 2) + "d" + "d");
  EXPECT_FALSE(r.Browse());
  const DirTable& t = r.b.Table;
  EXPECT_EQ(t.EntryEnd(), kFiles + 4);
  for (int e = 4; e < t.EntryEnd(); ++e)
    ASSERT_EQ(ListedName(r.b, e), EntryFileName(e) + "        ") << e;
  EXPECT_EQ(RowBytes(r.Screen(), 24, 24, 38), "FiLES : 1500   ");
  // The cursor has walked to the last entry, and the last Down did nothing.
  EXPECT_EQ(r.b.CursorEntry(), kFiles + 3);
  EXPECT_EQ(r.b.Top, kFiles + 3 - 90);
  EXPECT_EQ(testing::Bars(r.Screen()),
            (std::vector<testing::Bar>{{63, 22, 13, EntryFileName(kFiles + 3) + "        "}}));
}

TEST_F(DirTableTest, ReadCurrentDirSplitsDriveAndPath) {
  tree.MakeDir("c/GAMES/DOOM");
  Browser& b = StartFresh("GAMES/DOOM").b;
  ReadCurrentDir(b);
  EXPECT_EQ(b.Drive, 'C');
  EXPECT_EQ(b.CurDir, "GAMES\\DOOM");
  b.host.ChangeDir("\\");
  ReadCurrentDir(b);
  EXPECT_EQ(b.CurDir, "");
}

void ExpectDiskErrorScreen(const CellImage& screen) {
  EXPECT_EQ(RowBytes(screen, 1), testing::Padded("DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!"));
  EXPECT_EQ(RowBytes(screen, 2), testing::Padded(""));
  EXPECT_EQ(RowBytes(screen, 3), testing::Padded("HALTiNG!!!!"));
  EXPECT_EQ(testing::AttrRuns(screen, 1), "1-80:0C");
}

// A failure left pending by any earlier operation stops the next reading of
// the current directory.
TEST_F(DirTableTest, PendingFailureStopsReadCurrentDir) {
  Browser& b = StartFresh().b;
  b.host.ChangeDir("Missing");
  const auto exit = rig->RunToExit([&] { ReadCurrentDir(b); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->Code, 1);
  EXPECT_EQ(exit->Farewell, "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!\r\n\r\nHALTiNG!!!!\r\n");
  ExpectDiskErrorScreen(rig->Screen());
}

// A directory removed while it is shown: the next pass cannot enter it, lists
// nothing and draws no text; the pass after it stops with the disk error.
TEST_F(DirTableTest, VanishedDirectoryStopsTheRescanAfterNext) {
  tree.MakeFile("c/GAMES/DOOM.EXE");
  Browser& b = StartFresh("GAMES").b;
  RescanPass(b);
  ASSERT_EQ(b.Table.EntryEnd(), 5);
  ASSERT_EQ(unlink(tree.Path("c/GAMES/DOOM.EXE").c_str()), 0);
  ASSERT_EQ(rmdir(tree.Path("c/GAMES").c_str()), 0);

  ASSERT_FALSE(rig->RunToExit([&] { RescanPass(b); }).has_value());
  EXPECT_NE(rig->io.Code, 0);
  EXPECT_EQ(b.Table.EntryEnd(), 2);
  EXPECT_EQ(RowBytes(rig->Screen(), 24, 24, 38), std::string(15, ' '))
      << "the file count is silenced";

  const auto exit = rig->RunToExit([&] { RescanPass(b); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->Code, 1);
  ExpectDiskErrorScreen(rig->Screen());
}

// A drive whose root is missing: the first pass shows the frame and 0 K, finds
// nothing, and any rescan then stops.
// A start on a mapped drive whose directory is missing (a typo, a file area
// not mounted) stops at the first reading of the current directory: an empty
// listing would let Esc write "no files flagged" with exit code 0.
TEST(DirTableDrives, MissingDriveRootStopsAtTheFirstRescan) {
  TempTree tree;
  BrowserRig rig(OptionsWithDrives({{'C', tree.Path("missing")}}, tree.Path("")));
  const auto exit = rig.RunToExit([&] { RescanPass(rig.b); });
  ASSERT_TRUE(exit.has_value()) << "the first rescan listed " << rig.b.Table.EntryEnd() - 1
                                << " entries and went on";
  EXPECT_EQ(exit->Code, 1);
  EXPECT_EQ(exit->Error,
            "filedesk: drive C does not exist: " + tree.Path("missing") +
                ": No such file or directory; set FILEDESK_DRIVE_C to a directory that is there");
  ExpectDiskErrorScreen(rig.Screen());
}

}  // namespace
}  // namespace filedesk

// Going to another directory with Enter and to another drive with the drive
// dialog: which entries are entered, the disk-error stop after a change that
// failed, the probe of the drives, the dialog's box and keys, and the cursor
// back on the top-left cell after every change.
#include "browser/dir_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "browser/browse_loop.h"
#include "console/key_codes.h"
#include "tests/support/browser_rig.h"
#include "tests/support/child_process.h"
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
using testing::RunUnprivileged;
using testing::TempTree;
using testing::Visible;

constexpr std::string_view kDiskError = "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!";
constexpr std::size_t kDiskErrorSize = kDiskError.size();

// The grid cells with the cursor bar (background blue) on a screen.
std::vector<std::pair<int, int>> HighlightedCells(const CellImage& screen) {
  std::vector<std::pair<int, int>> cells;
  for (int row = 5; row <= 22; ++row)
    for (int col = 1; col <= 80; ++col)
      if ((screen.Attr(col, row) & 0x70) == 0x10) cells.emplace_back(col, row);
  return cells;
}

// The 13 cells of the top-left grid cell, and only they, carry the cursor bar.
bool CursorTopLeft(const CellImage& screen) {
  std::vector<std::pair<int, int>> expected;
  for (int col = 3; col <= 15; ++col) expected.emplace_back(col, 5);
  return HighlightedCells(screen) == expected;
}

class EnterDirectoryTest : public ::testing::Test, protected BrowserTree {
 protected:
  EnterDirectoryTest() {
    tree.MakeDir("c/SUB/DEEP");
    tree.MakeDir("c/SUB/LongDirectoryName");
    tree.MakeDir("c/SUB/.hid");
    tree.MakeDir("c/SUB/..x");
    tree.MakeFile("c/SUB/f.txt", "f");
    tree.MakeFile("c/top.txt", "t");
  }
};

// The tests run in order and the first that holds decides.
TEST_F(EnterDirectoryTest, EntersWhatTheEntryNames) {
  struct Case {
    const char* start;
    const char* name;
    int attr;  // set in the table; -1 leaves the listed byte
    const char* after;
    bool rescan;  // the outcome Rescan; else Nothing
  };
  const Case cases[] = {
      {"SUB", ".", -1, "C:\\SUB", false},
      {"SUB/DEEP", "C:\\", -1, "C:\\", true},
      {"", "C:\\", -1, "C:\\", true},  // already at the root: entered again
      {"SUB/DEEP", "..", -1, "C:\\SUB", true},
      {"SUB", "DEEP", -1, "C:\\SUB\\DEEP", true},  // by its name, without pad blanks
      {"SUB", "LongDirectoryName", -1, "C:\\SUB\\LongDirectoryName", true},
      {"SUB", "f.txt", -1, "C:\\SUB", false},
      {"", "top.txt", -1, "C:\\", false},
      {"SUB", ".hid", -1, "C:\\SUB", false},  // 0x12 counts as a file
      {"SUB", "DEEP", 0x11, "C:\\SUB", false},
      {"SUB", "DEEP", 0x30, "C:\\SUB", false},
      {"SUB", "..x", -1, "C:\\SUB", false},
      // Only ".." itself is the parent; a directory named "..x" is entered.
      {"SUB", "..x", 0x10, "C:\\SUB\\..x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " | " + c.name + " | " + std::to_string(c.attr));
    BrowserRig& r = Start(c.start);
    ASSERT_TRUE(r.CursorOn(c.name));
    if (c.attr >= 0) r.b.Table.At(r.b.CursorEntry()).Attr = static_cast<std::uint8_t>(c.attr);
    const KeyOutcome outcome = EnterDirectory(r.b);
    EXPECT_EQ(r.host.GetCurrentDir(), c.after);
    EXPECT_EQ(r.host.TakeIoError(), 0);
    EXPECT_EQ(outcome, c.rescan ? KeyOutcome::Rescan : KeyOutcome::Nothing);
  }
}

TEST(EnterDirectoryLoop, CursorIsOnTheTopLeftCellAfterEveryChange) {
  TempTree tree;
  tree.MakeDir("c/A/B");
  tree.MakeFile("c/A/file", "x");
  BrowserRig r(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  r.keys.Keys("P\r");    // A                      keys 0-1
  r.keys.Keys("PPP\r");  // B                      keys 2-5
  r.keys.Keys("PP\r");   // ".." back to A         keys 6-8
  r.keys.Keys("PPPP");   // down to file           keys 9-12
  r.keys.Keys("\rG\r");  // a file: nothing; then the root entry    keys 13-15
  r.keys.Key(kKeyEsc);   //                        key 16
  BrowseLoop(r.b);
  ASSERT_TRUE(r.keys.ScriptDone());
  ASSERT_EQ(r.term.at_key.size(), 17u);

  const std::pair<int, const char*> changes[] = {
      {2, " A "}, {6, " A\\B "}, {9, " A "}, {16, " C:\\ "}};
  for (const auto& [key, path] : changes) {
    SCOPED_TRACE(key);
    const CellImage& shown = r.term.at_key[key];
    EXPECT_TRUE(CursorTopLeft(shown));
    EXPECT_EQ(RowBytes(shown, 3, 18, 17 + static_cast<int>(std::string(path).size())), path);
  }
  // Enter on the file left the cursor where it was, on the fifth entry.
  EXPECT_EQ(RowBytes(r.term.at_key[14], 3, 18, 20), " A ");
  EXPECT_EQ(r.term.at_key[14].Attr(3, 9) & 0x70, 0x10);
}

// A directory removed after the scan: Enter asks for the rescan, whose reading
// of the current directory finds the failure and stops the run; the results
// are not written.
TEST(EnterDirectoryFailure, RemovedDirectoryStopsTheRunWithTheDiskError) {
  TempTree tree;
  tree.MakeDir("c/GONE");
  tree.MakeFile("c/file", "x");
  const std::string exchange = tree.MakeFile("exchange.txt", "view\r\nold\r\n");
  BrowserRig r(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  r.host.ScriptTimes({{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 1, 0}, {0, 0, 2, 0}});
  // The viewer takes the directory away while the browser still lists it.
  r.host.viewer = [&](std::string_view, std::string_view) { rmdir(tree.Path("c/GONE").c_str()); };
  r.keys.Keys("PP Hv\r");  // file flagged, then GONE viewed and entered
  r.keys.Key(kKeyEsc);

  const ProgramExit exit = RunProgram(r.p, {"D", exchange});
  EXPECT_EQ(exit.Code, 1);
  EXPECT_NE(exit.Farewell.find(kDiskError), std::string::npos) << exit.Farewell;
  EXPECT_EQ(Contents(exchange), "view\r\nold\r\n");
  EXPECT_EQ(RowBytes(r.Screen(), 1), Padded(std::string(kDiskError)));
  EXPECT_EQ(r.Screen().Attr(1, 1), 0x0C);
  EXPECT_FALSE(r.keys.ScriptDone());  // Esc never read
}

// A directory its user may no longer enter: the same stop, with the access
// denied that only an unprivileged user meets.
TEST(EnterDirectoryFailure, DirectoryThatCannotBeEnteredStopsTheRun) {
  TempTree tree;
  const std::string locked = tree.MakeDir("c/LOCKED");
  ASSERT_EQ(chown(locked.c_str(), testing::kUnprivilegedId, testing::kUnprivilegedId), 0);
  const testing::ChildReport report = RunUnprivileged([&] {
    BrowserRig r(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
    r.Rescan();
    if (!r.CursorOn("LOCKED")) return std::string("LOCKED not listed");
    const int attr = r.b.Table.At(r.b.CursorEntry()).Attr;
    chmod(locked.c_str(), 0);
    const bool rescan = EnterDirectory(r.b) == KeyOutcome::Rescan;
    const auto exit = r.RunToExit([&] { RescanPass(r.b); });
    return "attr " + std::to_string(attr) + ", rescan " + std::to_string(rescan) + ", exit " +
           (exit ? std::to_string(exit->Code) + " " + exit->Farewell.substr(0, kDiskErrorSize)
                 : "none");
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "attr 16, rescan 1, exit 1 " + std::string(kDiskError));
}

// The three rows of the dialog's drive letters with the box around one, as
// bytes, and the attribute each cell of the box and the letters must have.
struct DialogRows {
  std::string rows[3];
  std::vector<std::pair<int, std::uint8_t>> attrs[3];  // (column, attribute)
};

DialogRows ExpectedDialog(int left, int max_drive, int selection) {
  DialogRows d;
  for (std::string& row : d.rows) row = Padded("");
  for (int i = 0; i <= max_drive; ++i) {
    d.rows[1][left + 3 * i - 1] = static_cast<char>('A' + i);
    if (i != selection) d.attrs[1].emplace_back(left + 3 * i, 0x03);
  }
  const int x = left + 3 * selection - 2;
  d.rows[0].replace(x - 1, 5, "\xDE\xDF\xDF\xDF\xDD");
  d.rows[2].replace(x - 1, 5, "\xDE\xDC\xDC\xDC\xDD");
  d.rows[1][x - 1] = '\xDE';
  d.rows[1][x + 3] = '\xDD';
  for (int col = x; col < x + 5; ++col) {
    d.attrs[0].emplace_back(col, 0x03);
    d.attrs[1].emplace_back(col, col == x + 2 ? 0x0F : 0x03);
    d.attrs[2].emplace_back(col, 0x03);
  }
  return d;
}

void ExpectDialog(const CellImage& shown, int left, int max_drive, int selection) {
  const DialogRows d = ExpectedDialog(left, max_drive, selection);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(RowBytes(shown, 8 + i), d.rows[i]) << "row " << 8 + i;
    for (const auto& [col, attr] : d.attrs[i])
      EXPECT_EQ(shown.Attr(col, 8 + i), attr) << "col " << col << " row " << 8 + i;
  }
}

// The drives named by letters, each over a directory of its own with
// sub/deeper in it, starting in start below drive C's root.
std::unique_ptr<BrowserRig> StartOn(const TempTree& tree, std::string_view letters,
                                    const std::string& start = "") {
  HostOptions options;
  for (char letter : letters) {
    const std::string root = tree.Path(std::string(1, letter));
    mkdir(root.c_str(), 0755);
    mkdir((root + "/sub").c_str(), 0755);
    mkdir((root + "/sub/deeper").c_str(), 0755);
    options.Drives.Roots.at(letter - 'A') = root;
  }
  options.StartDir = tree.Path("C/" + start);
  auto rig = std::make_unique<BrowserRig>(std::move(options));
  rig->Rescan();
  return rig;
}

class DriveSelectTest : public ::testing::Test {
 protected:
  BrowserRig& Start(std::string_view letters, const std::string& start = "") {
    rig = StartOn(tree, letters, start);
    return *rig;
  }

  TempTree tree;
  std::unique_ptr<BrowserRig> rig;
};

// The probe starts at D and ends at the first drive that does not answer; A, B
// and C are always offered. With Y or Z as the last drive the row starts at
// column 3, so that every letter and the box stay on the screen.
TEST(DriveSelectProbe, ProbesFromDAndOffersTheDrivesUpToTheFirstGap) {
  struct Case {
    const char* drives;
    int dots;
    int max_drive;
    int left;
  };
  const Case cases[] = {
      {"C", 1, 2, 34},
      {"CD", 2, 3, 33},
      {"CDF", 2, 3, 33},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", 22, 23, 3},
      {"ABCDEFGHIJKLMNOPQRSTUVWXY", 23, 24, 3},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 24, 25, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drives);
    TempTree tree;
    const auto rig = StartOn(tree, c.drives);
    BrowserRig& r = *rig;
    // Right once more than there are letters after A: the box stops at the last.
    r.keys.Keys(std::string(c.max_drive + 1, 'M'));
    r.keys.Key(kKeyEsc);
    DriveSelect(r.b);

    EXPECT_EQ(r.keys.sleeps, std::vector<unsigned>(c.dots, 250));
    ASSERT_EQ(r.term.at_pause.size(), std::size_t(c.dots));
    const CellImage& probing = r.term.at_pause.back();
    const std::string probe_text = "SCANNiNG DRiVES..." + std::string(c.dots, '.');
    EXPECT_EQ(RowBytes(probing, 6), Padded(probe_text));
    for (int col = 1; col <= int(probe_text.size()); ++col) EXPECT_EQ(probing.Attr(col, 6), 0x02);
    for (int row = 5; row <= 22; ++row)
      if (row != 6) {
        EXPECT_EQ(RowBytes(probing, row), Padded("")) << row;
      }

    ASSERT_EQ(r.term.at_key.size(), std::size_t(c.max_drive + 2));
    const CellImage& first = r.term.at_key.front();
    EXPECT_EQ(RowBytes(first, 6),
              Padded(std::string(12, ' ') + "SELECT DRiVE WiTH <CURS0R LEFT/RiGHT> AND <ENTER>"));
    EXPECT_EQ(first.Attr(13, 6), 0x02);
    ExpectDialog(first, c.left, c.max_drive, 0);
    ExpectDialog(r.term.at_key.back(), c.left, c.max_drive, c.max_drive);
    for (int row : {5, 7, 11, 22}) EXPECT_EQ(RowBytes(first, row), Padded("")) << row;
  }
}

// Key bytes are compared raw: K and M move like Left and Right, an arrow's
// leading 0 only draws the box again.
TEST_F(DriveSelectTest, BoxMovesWithLeftAndRightWithinTheOfferedDrives) {
  BrowserRig& r = Start("CD", "sub/deeper");
  r.keys.Extended(kScanLeft);  // on A
  r.keys.Keys("M");
  r.keys.Extended(kScanRight);
  r.keys.Keys("MMK");
  r.keys.Key(kKeyEsc);
  const KeyOutcome outcome = DriveSelect(r.b);

  const int expected[] = {0, 0, 0, 1, 1, 2, 3, 3, 2};  // before each key is read
  ASSERT_EQ(r.term.at_key.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    ExpectDialog(r.term.at_key[i], 33, 3, expected[i]);
  }
  // Esc: the old drive and directory, and a rescan.
  EXPECT_EQ(outcome, KeyOutcome::Rescan);
  EXPECT_EQ(r.b.Drive, 'C');
  EXPECT_EQ(r.host.GetCurrentDir(), "C:\\sub\\deeper");
  EXPECT_EQ(r.host.TakeIoError(), 0);
}

TEST_F(DriveSelectTest, EnterChangesToTheRootOfTheChosenDrive) {
  BrowserRig& r = Start("CD", "sub");
  r.keys.Keys("MMM\r");
  EXPECT_EQ(DriveSelect(r.b), KeyOutcome::Rescan);
  EXPECT_EQ(r.b.Drive, 'D');
  EXPECT_EQ(r.host.GetCurrentDir(), "D:\\");

  r.Rescan();
  r.keys.Keys("MM\r");  // back to C: its root, not the directory it was in
  DriveSelect(r.b);
  EXPECT_EQ(r.host.GetCurrentDir(), "C:\\");
  EXPECT_EQ(r.host.TakeIoError(), 0);
}

// Esc goes back to the drive and directory the dialog was opened in, also to a
// drive behind the gap that the dialog does not offer.
TEST(DriveSelectEsc, ReturnsToADriveTheDialogDoesNotOffer) {
  TempTree tree;
  for (const char* dir : {"C", "D", "F/sub/deeper"}) tree.MakeDir(dir);
  BrowserRig r(
      OptionsWithDrives({{'C', tree.Path("C")}, {'D', tree.Path("D")}, {'F', tree.Path("F")}},
                        tree.Path("F/sub/deeper")));
  r.Rescan();
  r.keys.Keys("MMM");
  r.keys.Key(kKeyEsc);
  DriveSelect(r.b);
  // A to D offered, the box stopped at D.
  ASSERT_EQ(r.term.at_key.size(), 4u);
  ExpectDialog(r.term.at_key.back(), 33, 3, 3);
  EXPECT_EQ(r.host.GetCurrentDir(), "F:\\sub\\deeper");
  EXPECT_EQ(r.host.TakeIoError(), 0);
}

// Esc when the old directory has gone meanwhile: the change back fails unseen,
// and the rescan that follows stops the run.
TEST_F(DriveSelectTest, EscAfterTheDirectoryWentStopsAtTheRescan) {
  BrowserRig& r = Start("CD", "sub/deeper");
  ASSERT_EQ(rmdir(tree.Path("C/sub/deeper").c_str()), 0);
  r.keys.Key(kKeyEsc);
  EXPECT_EQ(DriveSelect(r.b), KeyOutcome::Rescan);
  const auto exit = r.RunToExit([&] { RescanPass(r.b); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->Code, 1);
  EXPECT_EQ(RowBytes(r.Screen(), 1), Padded(std::string(kDiskError)));
}

// A, B and C are offered without a probe. Enter on one that has no drive (A
// not mapped, B mapped to a directory that is missing) changes nothing: the
// dialog stays open with the box where it was, and the flags stay with it.
TEST_F(DriveSelectTest, EnterOnALetterWithoutADriveLeavesTheDialogOpen) {
  tree.MakeDir("C");
  BrowserRig r(
      OptionsWithDrives({{'B', tree.Path("missing")}, {'C', tree.Path("C")}}, tree.Path("C")));
  r.Rescan();
  r.keys.Keys("\rM\rM\r");
  const auto exit = r.RunToExit([&] { DriveSelect(r.b); });
  ASSERT_FALSE(exit.has_value()) << exit->Error;
  EXPECT_TRUE(r.keys.ScriptDone());
  const int box_before_each_key[] = {0, 0, 1, 1, 2};
  ASSERT_EQ(r.term.at_key.size(), std::size(box_before_each_key));
  for (std::size_t i = 0; i < std::size(box_before_each_key); ++i) {
    SCOPED_TRACE(i);
    ExpectDialog(r.term.at_key[i], 34, 2, box_before_each_key[i]);
  }
  EXPECT_EQ(r.b.Drive, 'C');
  EXPECT_EQ(r.host.GetCurrentDir(), "C:\\");
  EXPECT_EQ(r.host.TakeIoError(), 0);
}

// D in either case and the second bytes of F10 and Ctrl-F7 open the dialog; its
// Esc does not end the browser, which lists the directory afresh (the screen
// reads as before the dialog) and ends only at the next Esc.
TEST_F(DriveSelectTest, DialogOpensForDAndItsKeysAndItsEscKeepsTheBrowser) {
  const std::vector<std::uint8_t> openers[] = {{'D'},
                                               {'d'},
                                               {kExtendedPrefix, kScanF10},
                                               {kExtendedPrefix, FunctionKeyScan(kScanCtrlF1, 7)}};
  for (const auto& opener : openers) {
    SCOPED_TRACE(opener.back());
    BrowserRig& r = Start("CD", "sub");
    r.keys.Keys("P");
    for (std::uint8_t byte : opener) r.keys.Key(byte);
    r.keys.Key(kKeyEsc);
    r.keys.Key(kKeyEsc);
    BrowseLoop(r.b);
    EXPECT_TRUE(r.keys.ScriptDone());
    EXPECT_EQ(r.keys.sleeps.size(), 2u);
    EXPECT_EQ(r.b.CurDir, "sub");
    ASSERT_GE(r.term.at_key.size(), 2u);
    EXPECT_EQ(Visible(r.term.at_key.back()), Visible(r.term.at_key.front()));
  }
}

}  // namespace
}  // namespace filedesk

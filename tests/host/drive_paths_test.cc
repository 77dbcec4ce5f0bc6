// Drive letters, per-drive current directories, directory changes and drive sizes
// of the Linux host, on real temporary trees.
#include <sys/statvfs.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <utility>

#include <gtest/gtest.h>

#include "host/drive_map.h"
#include "host/linux_host.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_host.h"

namespace filedesk {
namespace {

using testing::LinuxHostTree;
using testing::OptionsWithDrives;
using testing::ScopedEnv;
using testing::TempTree;

class DrivesTest : public ::testing::Test, protected LinuxHostTree {
 protected:
  DrivesTest() {
    tree.MakeDir("c/GAMES/NEW");
    tree.MakeDir("c/Docs");
    tree.MakeFile("c/file.txt", "x");
    tree.MakeDir("d/src/lib");
  }

  LinuxHost& StartCD(std::string start_dir = {}) {
    return Start(
        OptionsWithDrives({{'C', tree.Path("c")}, {'D', tree.Path("d")}}, std::move(start_dir)));
  }
};

struct Step {
  const char* path;
  std::uint16_t code;
  const char* shown;  // GetCurrentDir afterwards
  const char* host;   // CurrentHostDir afterwards, below the tree
};

// One session across two drives, each step checked against the one before.
TEST_F(DrivesTest, ChangeDirKeepsADirectoryPerDrive) {
  const Step steps[] = {
      {"GAMES", 0, "C:\\GAMES", "c/GAMES"},
      {"NEW", 0, "C:\\GAMES\\NEW", "c/GAMES/NEW"},
      {"..", 0, "C:\\GAMES", "c/GAMES"},
      {".", 0, "C:\\GAMES", "c/GAMES"},
      {"\\Docs", 0, "C:\\Docs", "c/Docs"},
      {"\\GAMES\\\\NEW\\..\\.\\NEW\\", 0, "C:\\GAMES\\NEW", "c/GAMES/NEW"},
      {"/GAMES/NEW/..", 0, "C:\\GAMES", "c/GAMES"},
      {"\\", 0, "C:\\", "c"},
      {"games", 3, "C:\\", "c"},  // names are case-sensitive
      {"Missing", 3, "C:\\", "c"},
      {"GAMES\\Missing", 3, "C:\\", "c"},  // no half-walked path stays
      {"file.txt", 3, "C:\\", "c"},
      {"..", 3, "C:\\", "c"},
      {"GAMES\\..\\..", 3, "C:\\", "c"},
      {"", 3, "C:\\", "c"},
      {"   ", 3, "C:\\", "c"},
      {"GAMES", 0, "C:\\GAMES", "c/GAMES"},
      {"D:", 0, "D:\\", "d"},
      {"src", 0, "D:\\src", "d/src"},
      {"c:", 0, "C:\\GAMES", "c/GAMES"},          // C kept its directory
      {"d:lib", 0, "D:\\src\\lib", "d/src/lib"},  // relative to D's directory
      {"C:\\Docs", 0, "C:\\Docs", "c/Docs"},
      {"E:", 15, "C:\\Docs", "c/Docs"},
      {"E:\\x", 15, "C:\\Docs", "c/Docs"},
      {"1:", 15, "C:\\Docs", "c/Docs"},
      {"D:nothere", 3, "D:\\src\\lib", "d/src/lib"},  // the drive change stays
      {"C:   ", 3, "C:\\Docs", "c/Docs"},             // blanks are a name's own: none is dropped
  };
  LinuxHost& h = StartCD();
  ASSERT_EQ(h.GetCurrentDir(), "C:\\");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.path);
    h.ChangeDir(step.path);
    EXPECT_EQ(h.TakeIoError(), step.code);
    EXPECT_EQ(h.GetCurrentDir(), step.shown);
    EXPECT_EQ(h.CurrentHostDir(), tree.Path(step.host));
  }
}

TEST_F(DrivesTest, FailureGivesAReasonAndGetCurrentDirLeavesTheCodeAlone) {
  LinuxHost& h = StartCD();
  h.ChangeDir("Missing");
  EXPECT_EQ(h.IoErrorText(), "No such file or directory");
  h.GetCurrentDir();
  EXPECT_EQ(io.Code, 3);
  h.ChangeDir("Z:");
  EXPECT_EQ(io.Code, 15);  // a later failure overwrites the code
  EXPECT_FALSE(h.IoErrorText().empty());
}

// The walk is what is shown, whatever the links point at; ".." goes back by
// name and never leaves the root.
TEST_F(DrivesTest, SymlinkedDirectoryIsShownByTheWalkedName) {
  tree.MakeSymlink("c/link", "GAMES/NEW");
  tree.MakeSymlink("c/out", tree.Path("d/src"));
  tree.MakeSymlink("c/tofile", "file.txt");
  tree.MakeSymlink("c/broken", "nowhere");
  LinuxHost& h = StartCD();
  h.ChangeDir("link");
  EXPECT_EQ(h.GetCurrentDir(), "C:\\link");
  EXPECT_EQ(h.CurrentHostDir(), tree.Path("c/link"));
  h.ChangeDir("..");
  EXPECT_EQ(h.GetCurrentDir(), "C:\\");
  h.ChangeDir("out\\lib\\..\\..");
  EXPECT_EQ(h.GetCurrentDir(), "C:\\");
  h.ChangeDir("out\\lib");
  EXPECT_EQ(h.GetCurrentDir(), "C:\\out\\lib");
  EXPECT_EQ(h.TakeIoError(), 0);
  h.ChangeDir("\\tofile");
  EXPECT_EQ(h.TakeIoError(), 3);
  h.ChangeDir("\\broken");
  EXPECT_EQ(h.TakeIoError(), 3);
  EXPECT_EQ(h.GetCurrentDir(), "C:\\out\\lib");
}

TEST_F(DrivesTest, CodePage437NameEntersTheUtf8Directory) {
  tree.MakeDir("c/caf\xC3\xA9/\xCE\xA9mega");  // café/Ωmega
  LinuxHost& h = StartCD();
  h.ChangeDir("caf\x82\\\xEAmega");
  EXPECT_EQ(h.TakeIoError(), 0);
  EXPECT_EQ(h.GetCurrentDir(), "C:\\caf\x82\\\xEAmega");
  EXPECT_EQ(h.CurrentHostDir(), tree.Path("c/caf\xC3\xA9/\xCE\xA9mega"));
}

TEST_F(DrivesTest, PathsAreNotCut) {
  const std::string name(200, 'n');
  std::string rel = "c";
  for (int i = 0; i < 5; ++i) rel += "/" + name;
  tree.MakeDir(rel);
  LinuxHost& h = StartCD();
  std::string path;
  for (int i = 0; i < 5; ++i) path += "\\" + name;
  h.ChangeDir(path);
  EXPECT_EQ(h.TakeIoError(), 0);
  EXPECT_EQ(h.GetCurrentDir(), "C:" + path);
}

// A directory the user may not enter is access denied, also on the way to
// another one. Run as a user whom permissions stop.
TEST_F(DrivesTest, LockedDirectoryIsAccessDenied) {
  tree.MakeDir("c/locked/inner");
  tree.SetMode("c/locked", 0);
  const auto report = testing::RunUnprivileged([&] {
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Path("c")}}), error);
    std::string out;
    for (const char* path : {"locked", "locked\\inner", "GAMES"}) {
      h.ChangeDir(path);
      out += std::to_string(h.TakeIoError()) + " ";
    }
    return out + h.GetCurrentDir();
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "5 5 0 C:\\GAMES");
}

// "/" and a root written with a trailing slash join names without a double slash.
TEST_F(DrivesTest, HostRootAndTrailingSlashRoots) {
  LinuxHost& h =
      Start(OptionsWithDrives({{'C', "/"}, {'D', tree.Path("d") + "/"}}, tree.Path("c/GAMES")));
  std::string shown = "C:" + tree.Path("c/GAMES");
  for (char& c : shown)
    if (c == '/') c = '\\';
  EXPECT_EQ(h.GetCurrentDir(), shown);
  EXPECT_EQ(h.CurrentHostDir(), tree.Path("c/GAMES"));
  h.ChangeDir("D:src");
  EXPECT_EQ(h.CurrentHostDir(), tree.Path("d/src"));
  h.ChangeDir("\\");
  EXPECT_EQ(h.CurrentHostDir(), tree.Path("d"));
  EXPECT_EQ(h.TakeIoError(), 0);
}

struct StartCase {
  const char* name;
  std::vector<std::pair<char, const char*>> drives;  // roots below the tree
  const char* start;                                 // below the tree
  const char* shown;
  std::uint16_t code = 0;  // pending once the current directory has been read
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }
};

class StartDriveTest : public DrivesTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartDriveTest, PicksTheDeepestRootHoldingTheStartDirectory) {
  tree.MakeSymlink("linkc", "c");
  tree.MakeDir("c/bad\x01name/sub");
  tree.MakeDir("c/GAMES/trail ");
  const StartCase& c = GetParam();
  HostOptions options;
  for (const auto& [letter, root] : c.drives) options.Drives.Roots[letter - 'A'] = tree.Path(root);
  options.StartDir = tree.Path(c.start);
  LinuxHost& h = Start(std::move(options));
  EXPECT_EQ(h.GetCurrentDir(), c.shown);
  EXPECT_EQ(io.Code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartDriveTest,
    ::testing::Values(
        StartCase{"Below", {{'C', "c"}, {'D', "d"}}, "c/GAMES/NEW", "C:\\GAMES\\NEW"},
        StartCase{"AtRoot", {{'C', "c"}, {'D', "d"}}, "d", "D:\\"},
        StartCase{"Deepest", {{'C', "c"}, {'E', "c/GAMES"}}, "c/GAMES/NEW", "E:\\NEW"},
        StartCase{
            "DeepestWhateverTheLetter", {{'C', "c/GAMES"}, {'F', "c"}}, "c/GAMES/NEW", "C:\\NEW"},
        StartCase{"SameRootFirstLetter", {{'F', "c"}, {'C', "c"}}, "c/GAMES", "C:\\GAMES"},
        StartCase{"SymlinkedRoot", {{'C', "linkc"}}, "c/GAMES", "C:\\GAMES"},
        StartCase{"SymlinkedStart", {{'C', "c"}}, "linkc/GAMES/NEW", "C:\\GAMES\\NEW"},
        StartCase{"NoRootHolds", {{'E', "d"}, {'C', "c"}}, "", "C:\\"},
        StartCase{"FirstMappedEvenIfMissing", {{'D', "missing"}, {'E', "d"}}, "c", "D:\\", 15},
        StartCase{"UnshowableComponent", {{'C', "c"}}, "c/bad\x01name/sub", "C:\\"},
        StartCase{"TrailingBlankComponent", {{'C', "c"}}, "c/GAMES/trail ", "C:\\"}),
    [](const auto& param_info) { return param_info.param.name; });

// The first mapped drive is current though its directory is missing: the
// first look at the current directory says so, so that the browser stops
// before it shows anything; every change on it fails, and nothing is listed.
TEST_F(DrivesTest, MissingStartDriveFailsEveryChange) {
  LinuxHost& h = Start(OptionsWithDrives({{'D', tree.Path("missing")}, {'E', tree.Path("d")}}));
  EXPECT_EQ(h.GetCurrentDir(), "D:\\");
  EXPECT_EQ(h.TakeIoError(), 15);
  EXPECT_EQ(h.LastFailure().Path, tree.Path("missing"));
  EXPECT_EQ(h.LastFailure().Reason, "No such file or directory");
  for (const char* path : {"\\", ".", "src", "..", "D:"}) {
    SCOPED_TRACE(path);
    h.ChangeDir(path);
    EXPECT_EQ(h.TakeIoError(), 15);
  }
  ScanEntry entry;
  EXPECT_EQ(h.ScanFirst("*.*", 0x33, entry), 3);
  EXPECT_EQ(h.TakeIoError(), 0);
  EXPECT_EQ(h.DriveSize(0), -1);
  h.ChangeDir("E:src");
  EXPECT_EQ(h.GetCurrentDir(), "E:\\src");
  EXPECT_EQ(h.TakeIoError(), 0);
}

// A drive's root is the directory that was there at start: once another one
// stands at its path (the file area put aside, or a lazy unmount uncovering
// the mount point), the drive does not exist, for changes, listings and
// sizes alike, until the directory of the start is back.
TEST_F(DrivesTest, RootReplacedSinceStartIsADriveThatDoesNotExist) {
  LinuxHost& h = StartCD(tree.Path("c/GAMES"));
  ASSERT_EQ(std::rename(tree.Path("c").c_str(), tree.Path("c-then").c_str()), 0);
  tree.MakeFile("c/GAMES/NEW/planted.txt");
  for (const char* path : {"..", "\\", "NEW", "C:\\GAMES"}) {
    SCOPED_TRACE(path);
    h.ChangeDir(path);
    EXPECT_EQ(h.TakeIoError(), 15);
    EXPECT_EQ(h.LastFailure().Reason, "not the directory that was there at start");
    EXPECT_EQ(h.LastFailure().Path, tree.Path("c"));
  }
  EXPECT_EQ(h.GetCurrentDir(), "C:\\GAMES");
  EXPECT_EQ(h.TakeIoError(), 15);
  ScanEntry entry;
  EXPECT_EQ(h.ScanFirst("*.*", 0x33, entry), 3);
  EXPECT_EQ(h.DriveSize(3), -1);
  EXPECT_EQ(h.DriveFree(0), -1);
  EXPECT_GT(h.DriveSize(4), 0);  // D is not touched

  ASSERT_EQ(std::rename(tree.Path("c").c_str(), tree.Path("c-planted").c_str()), 0);
  ASSERT_EQ(std::rename(tree.Path("c-then").c_str(), tree.Path("c").c_str()), 0);
  h.ChangeDir("NEW");
  EXPECT_EQ(h.TakeIoError(), 0);
  EXPECT_EQ(h.GetCurrentDir(), "C:\\GAMES\\NEW");
  EXPECT_EQ(h.TakeIoError(), 0);
  EXPECT_GT(h.DriveSize(3), 0);
}

// Whether a drive exists is asked at each use, not once at start.
TEST_F(DrivesTest, DriveDirectoryIsCheckedAtEachUse) {
  LinuxHost& h = StartCD();
  h.ChangeDir("D:");
  h.ChangeDir("src");
  ASSERT_EQ(std::rename(tree.Path("d").c_str(), tree.Path("gone").c_str()), 0);
  h.ChangeDir("C:");
  h.ChangeDir("D:");
  EXPECT_EQ(h.TakeIoError(), 15);
  EXPECT_EQ(h.DriveSize(4), -1);
  ASSERT_EQ(std::rename(tree.Path("gone").c_str(), tree.Path("d").c_str()), 0);
  h.ChangeDir("D:");
  EXPECT_EQ(h.TakeIoError(), 0);
  EXPECT_EQ(h.GetCurrentDir(), "D:\\src");
  EXPECT_GT(h.DriveSize(4), 0);
}

TEST_F(DrivesTest, DriveSizesComeFromTheRootsFileSystem) {
  LinuxHost& h = StartCD();
  struct statvfs before {};
  struct statvfs after {};
  ASSERT_EQ(statvfs(tree.Path("c").c_str(), &before), 0);
  const std::int64_t size = h.DriveSize(3);
  const std::int64_t free = h.DriveFree(3);
  const std::int64_t current_free = h.DriveFree(0);
  ASSERT_EQ(statvfs(tree.Path("c").c_str(), &after), 0);
  EXPECT_EQ(size, static_cast<std::int64_t>(before.f_blocks * before.f_frsize));
  // Other processes may write meanwhile, and free space may fall and rise
  // again between two readings: the figure lies near them, closer than the
  // blocks kept for the superuser (f_bfree) would put it on a busy disk.
  const auto free_bytes = [](const struct statvfs& st) {
    return static_cast<std::int64_t>(st.f_bavail * st.f_frsize);
  };
  constexpr std::int64_t kSlack = std::int64_t{1} << 20;
  for (const std::int64_t f : {free, current_free}) {
    EXPECT_GE(f, std::min(free_bytes(before), free_bytes(after)) - kSlack);
    EXPECT_LE(f, std::max(free_bytes(before), free_bytes(after)) + kSlack);
  }
  EXPECT_EQ(h.DriveSize(4), size);  // D is on the same file system
  for (const int missing : {-1, 1, 5, 26, 27}) {
    SCOPED_TRACE(missing);
    EXPECT_EQ(h.DriveSize(missing), -1);
    EXPECT_EQ(h.DriveFree(missing), -1);
  }
  EXPECT_EQ(io.Code, 0);
}

// statvfs's block counts times its fragment size, as 64-bit byte counts that
// stop at the largest value: a file system of 8 EiB or more is never negative,
// which would make it a drive that does not exist.
TEST(FileSystemBytes, SaturatesAtTheLargest64BitValue) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    std::uint64_t blocks;
    std::uint64_t block_size;
    std::int64_t bytes;
  };
  const Case cases[] = {
      {0, 4096, 0},
      {356, 4096, 1'458'176},
      {std::uint64_t{1} << 31, 4096, std::int64_t{1} << 43},
      {std::uint64_t{1} << 39, 4096, std::int64_t{1} << 51},
      {(std::uint64_t{1} << 51) - 1, 4096, kLargest - 4095},
      {std::uint64_t{1} << 51, 4096, kLargest},  // 2^63: one past the largest
      {std::uint64_t{1} << 62, 2, kLargest},
      {kAll / 4096, 4096, kLargest},
      {kAll, kAll, kLargest},
      {kAll, 0, 0},
      {static_cast<std::uint64_t>(kLargest), 1, kLargest},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FileSystemBytes(c.blocks, c.block_size), c.bytes)
        << c.blocks << " x " << c.block_size;
}

class DriveMapTest : public ::testing::Test {
 protected:
  // Every FILEDESK_DRIVE_* is unset for the test and put back afterwards.
  DriveMapTest() {
    for (char letter = 'A'; letter <= 'Z'; ++letter) cleared_.emplace_back(Name(letter), nullptr);
  }
  static std::string Name(char letter) { return std::string("FILEDESK_DRIVE_") + letter; }

 private:
  std::deque<ScopedEnv> cleared_;
};

TEST_F(DriveMapTest, NoVariableMapsCToTheHostRoot) {
  const DriveMap map = DriveMap::FromEnvironment();
  for (int i = 0; i < 26; ++i) EXPECT_EQ(map.Roots[i], i == 2 ? "/" : "") << char('A' + i);
}

TEST_F(DriveMapTest, VariablesMapTheirLetters) {
  setenv("FILEDESK_DRIVE_A", "/srv/a", 1);
  setenv("FILEDESK_DRIVE_Z", "/srv/z", 1);
  setenv("FILEDESK_DRIVE_Q", "", 1);
  const DriveMap map = DriveMap::FromEnvironment();
  for (int i = 0; i < 26; ++i) {
    const char* expected = i == 0 ? "/srv/a" : i == 25 ? "/srv/z" : "";
    EXPECT_EQ(map.Roots[i], expected) << char('A' + i);
  }
}

}  // namespace
}  // namespace filedesk

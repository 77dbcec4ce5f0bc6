// The real binary over the file systems board file areas live on, one row
// each: a small area is made on it, two files in two directories are flagged
// in mode U, and the exchange file is written on that same file system (for a
// read-only one, on a fresh tmpfs beside it). Each row checks the exact bytes,
// the exit code and that nothing is left beside the exchange file. A row whose
// file system cannot be made or mounted on this machine is skipped, saying
// why. Run as root; also here: a start on a drive whose root is missing.
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/browser_screen.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

struct FileSystemCase {
  const char* name;
  // Shell commands that make the file system over $SRC (the area and the
  // board's directory) in $IMG and mount it at $MNT; $WORK is a spare
  // directory. They must leave the content of $SRC at $MNT.
  const char* mount;
  bool read_only = false;
  friend void PrintTo(const FileSystemCase& c, std::ostream* os) { *os << c.name; }
};

// Copies $SRC onto the mounted file system (cp -r: FAT, exFAT and NTFS keep no owners).
#define FILL " && cp -r \"$SRC/.\" \"$MNT/\""
#define LOOP(size, mkfs) \
  "truncate -s " size " \"$IMG\" && " mkfs " \"$IMG\" && mount -o loop \"$IMG\" \"$MNT\"" FILL

const FileSystemCase kFileSystems[] = {
    {"ext4", LOOP("16M", "mkfs.ext4 -q -F")},
    {"tmpfs", "mount -t tmpfs -o size=8m tmpfs \"$MNT\"" FILL},
    {"btrfs", LOOP("128M", "mkfs.btrfs -q")},
    {"xfs", LOOP("320M", "mkfs.xfs -q")},
    {"squashfs",
     "mksquashfs \"$SRC\" \"$IMG\" -quiet -no-progress && mount -t squashfs -o loop,ro \"$IMG\" "
     "\"$MNT\"",
     true},
    {"overlayfs",
     "mount -t tmpfs tmpfs \"$WORK\" && mkdir \"$WORK/upper\" \"$WORK/work\" && mount -t overlay "
     "overlay -o lowerdir=\"$SRC\",upperdir=\"$WORK/upper\",workdir=\"$WORK/work\" \"$MNT\""},
    {"fusefat",
     "truncate -s 16M \"$IMG\" && mkfs.vfat \"$IMG\" && fusefat -o rw+ \"$IMG\" \"$MNT\"" FILL},
    // exfat-fuse mounts block devices only; the loop device goes once unmounted.
    {"exfat_fuse",
     "truncate -s 16M \"$IMG\" && mkfs.exfat \"$IMG\" && DEV=$(losetup -f --show \"$IMG\") && "
     "mount.exfat-fuse \"$DEV\" \"$MNT\" && losetup -d \"$DEV\"" FILL},
    {"ntfs_3g",
     "truncate -s 16M \"$IMG\" && mkfs.ntfs -q -F -f \"$IMG\" && ntfs-3g \"$IMG\" \"$MNT\"" FILL},
    {"fuseiso", "genisoimage -quiet -R -o \"$IMG\" \"$SRC\" && fuseiso \"$IMG\" \"$MNT\"", true},
    {"bindfs", "bindfs \"$SRC\" \"$MNT\""},
};

#undef LOOP
#undef FILL

// Runs commands with IMG, MNT, SRC and WORK set; the output goes to log.
bool RunShell(const std::string& commands, const TempTree& tree, const std::string& log) {
  const std::string script = "IMG=" + tree.Path("fs.img") + " MNT=" + tree.Path("mnt") +
                             " SRC=" + tree.Path("src") + " WORK=" + tree.Path("work") + "; (" +
                             commands + ") >" + log + " 2>&1";
  // NOLINTNEXTLINE(cert-env33-c): the table's own commands over the test's temporary tree
  return std::system(script.c_str()) == 0;
}

// Whatever the row mounted, unmounted again (the file system, then the tmpfs
// an overlay keeps its upper layer on).
struct Unmount {
  const TempTree& tree;
  ~Unmount() {
    umount2(tree.Path("mnt").c_str(), MNT_DETACH);
    umount2(tree.Path("work").c_str(), MNT_DETACH);
    umount2(tree.Path("board").c_str(), MNT_DETACH);
  }
};

class FileSystems : public ::testing::TestWithParam<FileSystemCase> {};

TEST_P(FileSystems, FlagsAcrossTwoDirectoriesAndWritesTheExchangeFileExactly) {
  const FileSystemCase& c = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << c.name << ": making and mounting file systems needs root";
  TempTree tree;
  tree.MakeFile("src/area/READ.ME", std::string(250, 'r'));
  tree.MakeFile("src/area/DOCS/GUIDE.TXT", std::string(120, 'g'));
  tree.MakeFile("src/board/ex.txt", "view\r\n");
  tree.MakeDir("mnt");
  tree.MakeDir("work");
  const Unmount unmount{tree};
  const std::string log = tree.Path("mount.log");
  if (!RunShell(c.mount, tree, log))
    GTEST_SKIP() << c.name << ": cannot be made or mounted here: " << Contents(log);
  std::string board = tree.Path("mnt/board");
  if (c.read_only) {
    board = tree.MakeDir("board");
    ASSERT_EQ(mount("tmpfs", board.c_str(), "tmpfs", 0, "size=1m"), 0);
    tree.MakeFile("board/ex.txt", "view\r\n");
  }
  const std::string exchange = board + "/ex.txt";

  PtySession s(FiledeskOptions(tree.Path("mnt/area"), {"U", exchange}));
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return ListingShown(t, "C:\\"); }))
      << s.ScreenText();
  ASSERT_TRUE(Flag(s, "READ.ME", 1));
  ASSERT_TRUE(Enter(s, "DOCS", "DOCS"));
  ASSERT_TRUE(Flag(s, "GUIDE.TXT", 2));
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(exchange),
            "C:\\READ.ME      \r\n"
            "C:\\DOCS\\GUIDE.TXT    \r\n"
            "**\r\n"
            "370\r\n");
  EXPECT_EQ(Listing(board), std::set<std::string>{"ex.txt"});
}

INSTANTIATE_TEST_SUITE_P(Rows, FileSystems, ::testing::ValuesIn(kFileSystems),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A start on a mapped drive whose directory does not exist (a typo, a file
// area not mounted) is the disk error: one line on standard error naming the
// drive and its root, exit code 1, the exchange file as it was.
TEST(MissingDriveRoot, StartIsTheDiskError) {
  TempTree tree;
  const std::string exchange = tree.MakeFile("ex.txt", "view\r\n");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"D", exchange});
  options.cwd = tree.Root();
  options.stderr_path = tree.Path("stderr.txt");
  PtySession s(options);
  ASSERT_EQ(s.WaitExit(), 1) << s.ScreenText();
  EXPECT_EQ(Contents(tree.Path("stderr.txt")),
            "filedesk: drive C does not exist: " + tree.Path("c") +
                ": No such file or directory; set FILEDESK_DRIVE_C to a directory that is there\n");
  EXPECT_EQ(Contents(exchange), "view\r\n");
}

}  // namespace
}  // namespace filedesk::testing

// Text files of the Linux host: how lines are read, how results are written and
// replaced, error codes, and standard input and output, on real files.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "host/linux_host.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_host.h"

namespace filedesk {
namespace {

using testing::Contents;
using testing::ContentsIfReadable;
using testing::Listing;
using testing::OptionsWithDrives;
using testing::RunInChild;
using testing::RunUnprivileged;
using testing::TempTree;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

struct stat StatOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

class TextFileTest : public ::testing::Test {
 protected:
  TempTree tree;
  IoError io;
  LinuxHost host{OptionsWithDrives({{'C', tree.Root()}}), io};

  // Writes lines to name with the host and returns the failure code.
  std::uint16_t WriteLines(const std::string& name, std::initializer_list<std::string_view> lines) {
    TextFile file = host.CreateText(name);
    for (std::string_view line : lines) host.WriteTextLine(file, line);
    host.CloseText(file);
    return host.TakeIoError();
  }
};

struct ReadCase {
  const char* name;
  std::string bytes;
  int max;
  std::vector<std::string> lines;  // read one after another; all must read without error
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

class ReadLineTest : public TextFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadLineTest, ReadsLinesEndedByCrOrByte26) {
  const ReadCase& c = GetParam();
  TextFile file = host.OpenText(tree.MakeFile("in.txt", c.bytes));
  for (const std::string& expected : c.lines) EXPECT_EQ(host.ReadTextLine(file, c.max), expected);
  host.CloseText(file);
  EXPECT_EQ(io.Code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLineTest,
    ::testing::Values(
        ReadCase{"CrLf", "abc\r\ndef\r\n", 255, {"abc", "def", ""}},
        ReadCase{"CrAlone", "abc\rdef", 255, {"abc", "def", ""}},
        ReadCase{"LfAloneEndsNoLine", "abc\ndef\r\nghi", 255, {"abc\ndef", "ghi", ""}},
        ReadCase{"OnlyOneLfAfterCr", "abc\r\n\ndef\r", 255, {"abc", "\ndef", ""}},
        ReadCase{"EmptyLines", "abc\r\r\ndef", 255, {"abc", "", "def"}},
        ReadCase{"Byte26EndsTheFile",
                 std::string("abc\x1A"
                             "def\r\nghi"),
                 255,
                 {"abc", "", ""}},
        ReadCase{"AnyOtherBytes",
                 std::string("a\0b\xFF\x80\t\r\n", 8),
                 255,
                 {std::string("a\0b\xFF\x80\t", 6)}},
        ReadCase{"Empty", "", 255, {"", ""}}, ReadCase{"NoLineEnd", "last", 255, {"last", ""}},
        ReadCase{"CutAtMaxRestSkipped",
                 std::string(300, 'x') + "y\r\nnext\r\n",
                 255,
                 {std::string(255, 'x'), "next"}},
        ReadCase{"CutAtMaxWithoutLineEnd", std::string(256, 'x'), 255, {std::string(255, 'x'), ""}},
        ReadCase{"CutAtMaxByte26InTheRest", std::string(10, 'x') + "\x1A\r\nmore", 4, {"xxxx", ""}},
        ReadCase{"MaxZero", "abc\r\ndef", 0, {"", ""}},
        ReadCase{"CutAtMaxRightBeforeCrLf", "abcd\r\nnext\r\n", 4, {"abcd", "next", ""}},
        ReadCase{"CutAtMaxTwice", "abcdef\r\nghijkl\r\nm", 3, {"abc", "ghi", "m", ""}},
        ReadCase{"MegabyteLine",
                 std::string(1 << 20, 'm') + "\r\nsecond\r\n",
                 255,
                 {std::string(255, 'm'), "second", ""}},
        ReadCase{"LineEndAcrossBufferEdge",
                 std::string(65535, 'b') + "\r\nc",
                 255,
                 {std::string(255, 'b'), "c"}}),
    [](const auto& param_info) { return param_info.param.name; });

// A FIFO whose writer sends a first line of 10 MB: the read returns with its
// first max characters after a block or two, and the close reads no further,
// so the writer is stopped (its reader gone) long before it is through.
TEST_F(TextFileTest, LongLineFromAFifoStopsOnceMaxCharactersAreRead) {
  const std::string fifo = tree.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  constexpr std::size_t kLine = 10 << 20;
  const auto report = RunInChild([&] {
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) return std::string("cannot ignore SIGPIPE");
    alarm(30);  // a read that went on to the end would take seconds, not this
    std::size_t sent = 0;
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      const std::string block(std::size_t{64} * 1024, 'f');
      while (sent < kLine) {
        const ssize_t n = write(fd, block.data(), std::min(block.size(), kLine - sent));
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      close(fd);
    });
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Root()}}), error);
    TextFile in = h.OpenText(fifo);
    const std::string line = h.ReadTextLine(in, 255);
    h.CloseText(in);
    writer.join();
    const bool stopped = sent < kLine / 10;
    return std::to_string(line.size()) + "|" + (stopped ? "stopped" : std::to_string(sent)) + "|" +
           std::to_string(error.Code);
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "255|stopped|0");
}

struct OpenCase {
  const char* name;
  std::string rel;
  std::uint16_t code;
};

TEST_F(TextFileTest, OpenFailuresHaveTheirCodes) {
  tree.MakeFile("file.txt", "x");
  tree.MakeDir("dir");
  const OpenCase cases[] = {
      {"missing file", "missing.txt", 2},
      {"missing directory", "nodir/x.txt", 3},
      {"file on the way", "file.txt/x.txt", 3},
      {"directory", "dir", 5},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    TextFile file = host.OpenText(tree.Path(c.rel));
    EXPECT_EQ(host.TakeIoError(), c.code);
    EXPECT_EQ(file.state(), nullptr);
    EXPECT_FALSE(host.IoErrorText().empty());
  }
}

TEST_F(TextFileTest, UnreadableFileIsAccessDenied) {
  tree.MakeFile("secret.txt", "x");
  tree.SetMode("secret.txt", 0);
  const auto report = RunUnprivileged([&] {
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Root()}}), error);
    h.OpenText(tree.Path("secret.txt"));
    return std::to_string(h.TakeIoError()) + " " + h.IoErrorText();
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "5 Permission denied");
}

TEST_F(TextFileTest, OperationsOnTheWrongFileHaveTheirCodes) {
  TextFile none;
  host.ReadTextLine(none, 255);
  EXPECT_EQ(host.TakeIoError(), 103);
  host.WriteTextLine(none, "x");
  EXPECT_EQ(host.TakeIoError(), 103);
  host.CloseText(none);
  EXPECT_EQ(host.TakeIoError(), 103);

  TextFile in = host.OpenText(tree.MakeFile("in.txt", "line\r\n"));
  host.WriteTextLine(in, "x");
  EXPECT_EQ(host.TakeIoError(), 105);
  TextFile out = host.CreateText(tree.Path("out.txt"));
  EXPECT_EQ(host.ReadTextLine(out, 255), "");
  EXPECT_EQ(host.TakeIoError(), 104);

  host.CloseText(in);
  host.CloseText(out);
  EXPECT_EQ(host.TakeIoError(), 0);
  host.CloseText(in);  // closing twice: not open any more
  EXPECT_EQ(host.TakeIoError(), 103);
  EXPECT_EQ(host.IoErrorText(), "file not open");
}

// A pending error skips reads and writes without touching the file; opening,
// creating and closing still act.
TEST_F(TextFileTest, PendingErrorSkipsReadsAndWrites) {
  TextFile in = host.OpenText(tree.MakeFile("in.txt", "first\r\nsecond\r\n"));
  const std::string out_path = tree.MakeFile("out.txt", "old contents\r\n");
  TextFile out = host.CreateText(out_path);
  host.WriteTextLine(out, "before");
  host.ChangeDir("missing");
  ASSERT_EQ(io.Code, 3);
  EXPECT_EQ(host.ReadTextLine(in, 255), "");
  host.WriteTextLine(out, "during");
  TextFile none;
  host.ReadTextLine(none, 255);  // not even "not open" is recorded
  EXPECT_EQ(io.Code, 3);
  host.CloseText(out);
  EXPECT_EQ(Contents(out_path), "before\r\n");
  EXPECT_EQ(host.TakeIoError(), 3);
  EXPECT_EQ(host.ReadTextLine(in, 255), "first");  // nothing was consumed meanwhile
  host.CloseText(in);
}

TEST_F(TextFileTest, CreateWhilePendingStillEmptiesTheFile) {
  const std::string path = tree.MakeFile("out.txt", "old\r\n");
  host.ChangeDir("missing");
  EXPECT_EQ(WriteLines(path, {"skipped"}), 3);
  EXPECT_EQ(Contents(path), "");
}

TEST_F(TextFileTest, WritesTheBytesWithCrLf) {
  const std::string path = tree.Path("results.txt");
  EXPECT_EQ(WriteLines(path, {"C:\\GAMES\\NEW\\FROG.ZIP     ", "caf\x82 \xFF", "", "**", "950"}),
            0);
  EXPECT_EQ(Contents(path), "C:\\GAMES\\NEW\\FROG.ZIP     \r\ncaf\x82 \xFF\r\n\r\n**\r\n950\r\n");
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"results.txt"}));  // no temporary left
}

// The exchange file's name comes from the command line: a host path, used as it is.
TEST_F(TextFileTest, NamesAreHostPathsAsGiven) {
  const std::string path = tree.MakeFile("caf\xC3\xA9.txt", "old\r\n");
  EXPECT_EQ(WriteLines(path, {"new"}), 0);
  EXPECT_EQ(Contents(path), "new\r\n");
  const std::string not_utf8 = tree.MakeFile("bad\xFF.txt", "old\r\n");
  EXPECT_EQ(WriteLines(not_utf8, {"new"}), 0);
  EXPECT_EQ(Contents(not_utf8), "new\r\n");
}

TEST_F(TextFileTest, ReplacementKeepsThePermissionBits) {
  const std::string path = tree.MakeFile("exchange.txt", "old\r\n");
  tree.SetMode("exchange.txt", 0604);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  TextFile file = host.CreateText(path);
  host.WriteTextLine(file, "new");
  EXPECT_EQ(Contents(path), "old\r\n");  // nothing changes before the close
  host.CloseText(file);
  EXPECT_EQ(host.TakeIoError(), 0);
  EXPECT_EQ(Contents(path), "new\r\n");
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_NE(after.st_ino, before.st_ino);  // a new file took the name
}

// As root, a replaced file keeps its owner and group with its permission bits:
// the board's user must still own the file it handed over.
TEST_F(TextFileTest, ReplacementKeepsOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const std::string path = tree.MakeFile("exchange.txt", "old\r\n");
  ASSERT_EQ(chown(path.c_str(), testing::kUnprivilegedId, testing::kUnprivilegedId), 0);
  tree.SetMode("exchange.txt", 0664);
  const struct stat before = StatOf(path);
  EXPECT_EQ(WriteLines(path, {"new"}), 0);
  EXPECT_EQ(Contents(path), "new\r\n");
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_uid, testing::kUnprivilegedId);
  EXPECT_EQ(after.st_gid, testing::kUnprivilegedId);
  EXPECT_EQ(after.st_mode, S_IFREG | 0664);
  EXPECT_NE(after.st_ino, before.st_ino) << "still replaced whole";
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"exchange.txt"}));
}

// A file with a further hard link is written in place: both names still name
// one file, which holds the new content and nothing of the longer old one.
TEST_F(TextFileTest, FileWithAnotherHardLinkIsWrittenInPlace) {
  const std::string path = tree.MakeFile("exchange.txt", "old content, longer than the new\r\n");
  tree.SetMode("exchange.txt", 0640);
  const std::string other = tree.Path("other.txt");
  ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
  const struct stat before = StatOf(path);
  EXPECT_EQ(WriteLines(path, {"new"}), 0);
  EXPECT_EQ(Contents(path), "new\r\n");
  EXPECT_EQ(Contents(other), "new\r\n");
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode, S_IFREG | 0640);
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"exchange.txt", "other.txt"}));
}

// Written in place on a file system with no room left: the room for the new
// text is claimed before the old content is touched, so a text larger than
// the old file fails whole and the old bytes stay; one that fits is written.
TEST_F(TextFileTest, InPlaceWriteOnAFullFileSystemKeepsTheOldBytesOrWritesWhole) {
  const std::string dir = tree.MakeDir("full");
  if (mount("filedesk-test", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here";
  struct Unmount {
    std::string dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{dir};
  const std::string old = "view\r\nold\r\n";
  const std::string path = tree.MakeFile("full/ex.txt", old);
  ASSERT_EQ(link(path.c_str(), tree.Path("full/other.txt").c_str()), 0);
  {
    const UniqueFd filler(open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    const std::string block(4096, 'f');
    while (write(filler.get(), block.data(), block.size()) > 0) {
    }
  }
  const std::string big(std::size_t{3} * 4096, 'b');
  EXPECT_EQ(WriteLines(path, {big}), 101);
  EXPECT_EQ(host.IoErrorText(), "No space left on device");
  EXPECT_EQ(Contents(path), old);
  EXPECT_EQ(WriteLines(path, {"**"}), 0);
  EXPECT_EQ(Contents(path), "**\r\n");
  EXPECT_EQ(Contents(tree.Path("full/other.txt")), "**\r\n");
}

// As an ordinary user, in a directory everyone may write: a file the new file
// cannot be given back to (another owner, or a group the user is not in) is
// written in place, so its owner keeps it; the user's own file is replaced.
TEST_F(TextFileTest, OrdinaryUserWritesInPlaceWhereOwnerOrGroupCannotBeKept) {
  if (geteuid() != 0) GTEST_SKIP() << "making a file that belongs to someone else needs root";
  struct Owned {
    const char* rel;
    uid_t uid;
    gid_t gid;
    bool replaced;
  };
  const uid_t user = testing::kUnprivilegedId;
  const Owned files[] = {
      {"board/theirs.txt", 0, 0, false},
      {"board/their_group.txt", user, 0, false},
      {"board/mine.txt", user, user, true},
  };
  tree.MakeDir("board");
  tree.SetMode("board", 0777);
  std::vector<ino_t> inodes;
  for (const Owned& f : files) {
    const std::string path = tree.MakeFile(f.rel, "old content, longer than the new\r\n");
    ASSERT_EQ(chown(path.c_str(), f.uid, f.gid), 0);
    tree.SetMode(f.rel, 0666);
    inodes.push_back(StatOf(path).st_ino);
  }
  const auto report = RunUnprivileged([&] {
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Root()}}), error);
    std::string out;
    for (const Owned& f : files) {
      TextFile file = h.CreateText(tree.Path(f.rel));
      h.WriteTextLine(file, "new");
      h.CloseText(file);
      out += std::to_string(h.TakeIoError()) + " ";
    }
    return out;
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "0 0 0 ");
  for (std::size_t i = 0; i < std::size(files); ++i) {
    const Owned& f = files[i];
    SCOPED_TRACE(f.rel);
    const struct stat after = StatOf(tree.Path(f.rel));
    EXPECT_EQ(Contents(tree.Path(f.rel)), "new\r\n");
    EXPECT_EQ(after.st_uid, f.uid);
    EXPECT_EQ(after.st_gid, f.gid);
    EXPECT_EQ(after.st_mode, S_IFREG | 0666);
    EXPECT_EQ(after.st_ino != inodes[i], f.replaced);
  }
  EXPECT_EQ(Listing(tree.Path("board")),
            (std::set<std::string>{"theirs.txt", "their_group.txt", "mine.txt"}));
}

TEST_F(TextFileTest, NewFileGetsTheModeTheUmaskLeaves) {
  for (const mode_t mask : {022, 027, 0}) {
    const mode_t old_mask = umask(mask);
    const std::string path = tree.Path("new" + std::to_string(mask) + ".txt");
    EXPECT_EQ(WriteLines(path, {"x"}), 0);
    umask(old_mask);
    EXPECT_EQ(ModeOf(path), S_IFREG | (0666 & ~mask));
  }
}

// The file a link points to is replaced; the link stays a link.
TEST_F(TextFileTest, SymlinkedExchangeFileReplacesItsTarget) {
  const std::string target = tree.MakeFile("real/exchange.txt", "old\r\n");
  tree.SetMode("real/exchange.txt", 0640);
  const std::string link = tree.MakeSymlink("link.txt", "real/exchange.txt");
  tree.MakeSymlink("dangling.txt", "real/later.txt");
  EXPECT_EQ(WriteLines(link, {"new"}), 0);
  EXPECT_EQ(WriteLines(tree.Path("dangling.txt"), {"made"}), 0);
  EXPECT_EQ(Contents(target), "new\r\n");
  EXPECT_EQ(ModeOf(target), S_IFREG | 0640);
  EXPECT_EQ(Contents(tree.Path("real/later.txt")), "made\r\n");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(Listing(tree.Path("real")), (std::set<std::string>{"exchange.txt", "later.txt"}));
}

// A symbolic link as the exchange file is followed only where the kernel's
// protected-link rule lets the running user follow it: not a link of another
// user in a sticky directory that others may write, unless the directory is
// that user's. Every link on the way counts. Run as root, so that the links
// can belong to another user; each row has a target of its own.
struct LinkCase {
  const char* name;
  const char* dir;  // where the link is: one of the fixture's directories
  uid_t owner;
  // The link names a further link, another user's in the shared directory,
  // which names the target; otherwise it names the target, real/NAME.cfg.
  bool via_other_link;
  bool target_exists;
  bool followed;
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }
};

constexpr uid_t kRoot = 0;
constexpr uid_t kOther = testing::kUnprivilegedId;
constexpr const char* kLinkRefused =
    "Permission denied (a symbolic link of another user in a sticky directory others may write)";

class LinkRuleTest : public TextFileTest, public ::testing::WithParamInterface<LinkCase> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "links of another user need root";
    MakeDir("shared", kRoot, 01777);         // like /tmp
    MakeDir("their_shared", kOther, 01777);  // sticky, but the link's owner owns it
    MakeDir("their_home", kOther, 0755);     // only its owner writes it
    MakeDir("mine", kRoot, 0755);
    tree.MakeDir("real");
  }
  void MakeDir(const char* rel, uid_t owner, mode_t mode) {
    tree.MakeDir(rel);
    ASSERT_EQ(chown(tree.Path(rel).c_str(), owner, owner), 0);
    tree.SetMode(rel, mode);
  }
  std::string MakeLink(const std::string& rel, const std::string& text, uid_t owner) {
    std::string path = tree.MakeSymlink(rel, text);
    EXPECT_EQ(lchown(path.c_str(), owner, owner), 0);
    return path;
  }
  // No new file was left behind anywhere.
  void ExpectNoTemporary() {
    for (const char* dir : {"shared", "their_shared", "their_home", "mine", "real"})
      for (const std::string& name : Listing(tree.Path(dir)))
        EXPECT_EQ(name.rfind(".filedesk", 0), std::string::npos) << dir << "/" << name;
  }
};

TEST_P(LinkRuleTest, LinkIsFollowedOnlyWhereTheRuleAllows) {
  const LinkCase& c = GetParam();
  const std::string target_rel = std::string("real/") + c.name + ".cfg";
  const std::string target = tree.Path(target_rel);
  if (c.target_exists) tree.MakeFile(target_rel, "precious\r\n");
  std::string text = "../" + target_rel;
  if (c.via_other_link) {
    const std::string hop = std::string("shared/") + c.name + ".hop";
    MakeLink(hop, text, kOther);
    text = "../" + hop;
  }
  const std::string link = MakeLink(std::string(c.dir) + "/node1.xch", text, c.owner);

  TextFile out = host.CreateText(link);
  EXPECT_EQ(host.TakeIoError(), c.followed ? 0 : 5);
  if (c.followed) {
    host.WriteTextLine(out, "**DL");
    host.CloseText(out);
    EXPECT_EQ(host.TakeIoError(), 0);
    EXPECT_EQ(ContentsIfReadable(target), "**DL\r\n");
  } else {
    EXPECT_EQ(host.IoErrorText(), kLinkRefused);
    EXPECT_EQ(ContentsIfReadable(target),
              c.target_exists ? std::optional<std::string>("precious\r\n") : std::nullopt);
    TextFile in = host.OpenText(link);  // nor is it read through
    EXPECT_EQ(host.TakeIoError(), 5);
    EXPECT_EQ(host.IoErrorText(), kLinkRefused);
  }
  char kept[PATH_MAX] = {};
  EXPECT_GT(readlink(link.c_str(), kept, sizeof kept - 1), 0) << "the link stays a link";
  EXPECT_EQ(kept, text);
  ExpectNoTemporary();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkRuleTest,
    ::testing::Values(
        LinkCase{"OwnLinkInSharedStickyDir", "shared", kRoot, false, true, true},
        LinkCase{"OthersLinkInSharedStickyDir", "shared", kOther, false, true, false},
        LinkCase{"DirOwnersLinkInItsStickyDir", "their_shared", kOther, false, true, true},
        LinkCase{"OthersLinkInADirOnlyItsOwnerWrites", "their_home", kOther, false, true, true},
        LinkCase{"OthersDanglingLinkInSharedStickyDir", "shared", kOther, false, false, false},
        LinkCase{"OwnDanglingLinkInSharedStickyDir", "shared", kRoot, false, false, true},
        LinkCase{"OwnLinkToOthersLinkInSharedStickyDir", "mine", kRoot, true, true, false}),
    [](const auto& param_info) { return param_info.param.name; });

// Another user, in a sticky directory that everyone may write, who tries to
// put a link to victim in place of every new file as soon as it appears there.
class TemporarySwapper {
 public:
  TemporarySwapper(const std::string& dir, const std::string& victim) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(seen_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      Run(dir, victim, ready[1]);
    }
    close(ready[1]);
    close(seen_[1]);
    char byte = 0;
    started_ = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
  }
  TemporarySwapper(const TemporarySwapper&) = delete;
  TemporarySwapper& operator=(const TemporarySwapper&) = delete;
  ~TemporarySwapper() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(seen_[0]);
  }
  bool Started() const { return started_; }
  // Whether it has seen and tried to swap at least count new files, waiting a
  // while for the tries still under way: it works beside the writer.
  bool TriedAtLeast(int count) {
    for (int waits = 0; tries_ < count && waits < 200; ++waits) {
      pollfd seen{seen_[0], POLLIN, 0};
      if (poll(&seen, 1, 10) <= 0) continue;
      char buffer[256];
      const ssize_t n = read(seen_[0], buffer, sizeof buffer);
      if (n > 0) tries_ += static_cast<int>(n);
    }
    return tries_ >= count;
  }

 private:
  [[noreturn]] void Run(const std::string& dir, const std::string& victim, int ready) const {
    if (!testing::DropToUnprivileged()) _exit(1);
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, dir.c_str(), IN_CREATE) < 0) _exit(1);
    if (write(ready, "r", 1) != 1) _exit(1);
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t n = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        const std::string path = dir + "/" + event->name;
        if (unlink(path.c_str()) == 0) symlink(victim.c_str(), path.c_str());
        if (write(seen_[1], "s", 1) != 1) _exit(1);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  pid_t pid_ = -1;
  int seen_[2] = {-1, -1};
  int tries_ = 0;
  bool started_ = false;
};

// The old owner of a file in a sticky directory may remove its own files
// there: the new file must not be one of them before it has taken the name,
// or a link put in its place would be renamed over the exchange file.
TEST_F(TextFileTest, AnotherUserCannotSwapTheNewFileForALink) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
  tree.MakeDir("shared");
  tree.SetMode("shared", 01777);
  const std::string victim = tree.MakeFile("important.cfg", "precious\r\n");
  const std::string ex = tree.MakeFile("shared/node1.xch", "view\r\n");
  ASSERT_EQ(chown(ex.c_str(), kOther, kOther), 0);
  tree.SetMode("shared/node1.xch", 0644);
  TemporarySwapper swapper(tree.Path("shared"), victim);
  ASSERT_TRUE(swapper.Started());
  for (int round = 0; round < 20; ++round) {
    const std::string line = "round " + std::to_string(round);
    ASSERT_EQ(WriteLines(ex, {line}), 0) << host.IoErrorText();
    struct stat st;
    ASSERT_EQ(lstat(ex.c_str(), &st), 0);
    ASSERT_EQ(st.st_mode, S_IFREG | 0644) << "a link took the name in round " << round;
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(Contents(ex), line + "\r\n");
  }
  EXPECT_EQ(Contents(victim), "precious\r\n");
  EXPECT_TRUE(swapper.TriedAtLeast(20)) << "the swapper saw every new file";
  EXPECT_EQ(Listing(tree.Path("shared")), std::set<std::string>{"node1.xch"});
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t n = lgetxattr(path.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

// A file with an access-control list (another user may write it; its group
// may only read) and a user attribute is replaced by a file with both, and
// with the same mode: the list's mask stays the mask.
TEST_F(TextFileTest, ReplacementKeepsTheAccessListAndExtendedAttributes) {
  if (geteuid() != 0) GTEST_SKIP() << "trying the other user's access needs root";
  const std::string path = tree.MakeFile("ex.txt", "old\r\n");
  tree.SetMode("ex.txt", 0640);
  // NOLINTNEXTLINE(cert-env33-c): the test's own command line, a path of its temporary tree
  if (std::system(("setfacl -m u:nobody:rw " + path).c_str()) != 0)
    GTEST_SKIP() << "no setfacl, or no access-control lists on this file system";
  ASSERT_EQ(lsetxattr(path.c_str(), "user.board", "node 1", 6, 0), 0);
  const std::optional<std::string> list = Attribute(path, "system.posix_acl_access");
  ASSERT_TRUE(list);
  const struct stat before = StatOf(path);

  EXPECT_EQ(WriteLines(path, {"new"}), 0);
  const struct stat after = StatOf(path);
  EXPECT_NE(after.st_ino, before.st_ino) << "replaced whole";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), list);
  EXPECT_EQ(Attribute(path, "user.board"), "node 1");
  const auto report = RunUnprivileged([&] {
    return std::string(UniqueFd(open(path.c_str(), O_RDWR | O_CLOEXEC)) ? "may write" : "denied");
  });
  EXPECT_EQ(report.output, "may write");
  EXPECT_EQ(Listing(tree.Root()), std::set<std::string>{"ex.txt"});
}

// An attribute the writer may not give a new file (only the superuser sets
// one in the security namespace) keeps the file: it is written in place.
TEST_F(TextFileTest, FileWithAnAttributeTheNewFileCannotHaveIsWrittenInPlace) {
  if (geteuid() != 0) GTEST_SKIP() << "setting a security attribute needs root";
  tree.MakeDir("board");
  ASSERT_EQ(chown(tree.Path("board").c_str(), kOther, kOther), 0);
  const std::string path = tree.MakeFile("board/ex.txt", "old content, longer than the new\r\n");
  ASSERT_EQ(chown(path.c_str(), kOther, kOther), 0);
  if (lsetxattr(path.c_str(), "security.filedesk-test", "kept", 4, 0) != 0)
    GTEST_SKIP() << "no security attributes on this file system";
  const ino_t inode = StatOf(path).st_ino;
  const auto report = RunUnprivileged([&] {
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Root()}}), error);
    TextFile file = h.CreateText(path);
    h.WriteTextLine(file, "new");
    h.CloseText(file);
    return std::to_string(h.TakeIoError());
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "0");
  EXPECT_EQ(Contents(path), "new\r\n");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(Attribute(path, "security.filedesk-test"), "kept");
  EXPECT_EQ(Listing(tree.Path("board")), std::set<std::string>{"ex.txt"});
}

TEST_F(TextFileTest, CreateInAMissingDirectoryMakesNothing) {
  TextFile file = host.CreateText(tree.Path("nodir/x.txt"));
  EXPECT_EQ(file.state(), nullptr);
  EXPECT_EQ(host.TakeIoError(), 3);
  tree.MakeFile("file.txt");
  host.CreateText(tree.Path("file.txt/x.txt"));
  EXPECT_EQ(host.TakeIoError(), 3);
  EXPECT_EQ(Listing(tree.Root()), (std::set<std::string>{"file.txt"}));
}

// As a user whom permissions stop. A file the user may write, in a directory
// the user may not (no new file can be made beside it), is written in place;
// a new name there, or a file the user may not write, is not written at all.
TEST_F(TextFileTest, PermissionsDecideWhetherAndHowTheResultsAreWritten) {
  struct Case {
    const char* rel;
    std::uint16_t code;                // of the creation
    std::optional<std::string> bytes;  // afterwards
  };
  const Case cases[] = {
      {"ro_dir/exchange.txt", 0, "new\r\n"},
      {"ro_dir/new.txt", 5, std::nullopt},
      {"rw_dir/exchange.txt", 5, "old\r\n"},
  };
  tree.MakeFile("ro_dir/exchange.txt", "old content, longer than the new\r\n");
  tree.SetMode("ro_dir/exchange.txt", 0666);
  tree.MakeFile("rw_dir/exchange.txt", "old\r\n");
  tree.SetMode("rw_dir/exchange.txt", 0444);
  tree.SetMode("rw_dir", 0777);
  tree.SetMode("ro_dir", 0555);
  const ino_t in_place = StatOf(tree.Path("ro_dir/exchange.txt")).st_ino;
  const auto report = RunUnprivileged([&] {
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Root()}}), error);
    std::string out;
    for (const Case& c : cases) {
      TextFile file = h.CreateText(tree.Path(c.rel));
      out += std::to_string(h.TakeIoError()) + " ";
      h.WriteTextLine(file, "new");
      h.CloseText(file);
      h.TakeIoError();
    }
    return out;
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  std::string codes;
  for (const Case& c : cases) {
    codes += std::to_string(c.code) + " ";
    EXPECT_EQ(ContentsIfReadable(tree.Path(c.rel)), c.bytes) << c.rel;
  }
  EXPECT_EQ(report.output, codes);
  EXPECT_EQ(StatOf(tree.Path("ro_dir/exchange.txt")).st_ino, in_place);
  EXPECT_EQ(Listing(tree.Path("ro_dir")), (std::set<std::string>{"exchange.txt"}));
  EXPECT_EQ(Listing(tree.Path("rw_dir")), (std::set<std::string>{"exchange.txt"}));
}

// A write stopped by the file size limit leaves the old file exactly as it
// was and nothing beside it: a new file that is not whole never takes the
// name, and written in place (the file has a further hard link) a write that
// stops halfway puts the old bytes back.
TEST_F(TextFileTest, WriteStoppedHalfwayLeavesTheOldFile) {
  const std::string old = "view\r\nC:\\OLD.ZIP      \r\n**\r\n";
  for (const bool in_place : {false, true}) {
    SCOPED_TRACE(in_place ? "in place" : "replaced");
    TempTree dir;
    const std::string path = dir.MakeFile("ex.txt", old);
    std::set<std::string> names = {"ex.txt"};
    if (in_place) {
      ASSERT_EQ(link(path.c_str(), dir.Path("other.txt").c_str()), 0);
      names.insert("other.txt");
    }
    const auto report = RunInChild([&] {
      if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR) return std::string("cannot ignore SIGXFSZ");
      const rlimit limit = {1024, 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
      IoError error;
      LinuxHost h(OptionsWithDrives({{'C', dir.Root()}}), error);
      TextFile file = h.CreateText(path);
      for (int i = 0; i < 100; ++i) h.WriteTextLine(file, std::string(100, 'z'));
      h.CloseText(file);
      return std::to_string(h.TakeIoError()) + " " + h.IoErrorText();
    });
    ASSERT_TRUE(report.Ok()) << report.output;
    EXPECT_EQ(report.output, "101 File too large");
    EXPECT_EQ(Contents(path), old);
    EXPECT_EQ(Listing(dir.Root()), names);
  }
}

// A FAT file system through FUSE keeps no owners and refuses every change of
// owner, even to the owner a file has. A new file has that owner already: the
// file is replaced whole all the same, not written in place.
TEST_F(TextFileTest, FileSystemThatRefusesEveryChownStillGetsTheFileReplacedWhole) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  const std::string image = tree.Path("fat.img");
  const std::string dir = tree.MakeDir("fat");
  // NOLINTNEXTLINE(cert-env33-c): the test's own command line, a path of its temporary tree
  const bool made = std::system(("mkfs.vfat -C " + image + " 1024 >/dev/null 2>&1").c_str()) == 0;
  const std::string mount = "fusefat -o rw+ " + image + " " + dir + " >/dev/null 2>&1";
  // NOLINTNEXTLINE(cert-env33-c): the test's own command line, paths of its temporary tree
  if (!made || std::system(mount.c_str()) != 0)
    GTEST_SKIP() << "no FAT file system through FUSE here (mkfs.vfat, fusefat, /dev/fuse)";
  struct Unmount {
    std::string dir;
    ~Unmount() { umount2(dir.c_str(), MNT_DETACH); }
  } unmount{dir};
  const std::string path = dir + "/EX.TXT";
  {
    const UniqueFd old(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    ASSERT_TRUE(old && WriteAll(old.get(), "view\r\n"));
  }
  const struct stat before = StatOf(path);
  if (chown(path.c_str(), before.st_uid, before.st_gid) == 0)
    GTEST_SKIP() << "this FAT file system through FUSE takes a change of owner";

  EXPECT_EQ(WriteLines(path, {"**", "12"}), 0) << host.IoErrorText();
  EXPECT_EQ(Contents(path), "**\r\n12\r\n");
  const struct stat after = StatOf(path);
  EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(Listing(dir), std::set<std::string>{"EX.TXT"});
}

// A board may name a file it gave the program open: /dev/stdin, /dev/stdout or
// /proc/self/fd/N. Such a link stands for the open file itself, so it is read
// and written through, a pipe and a regular file alike (the file in place).
TEST_F(TextFileTest, NameOfAnOpenDescriptorIsReadAndWrittenThrough) {
  int pipe_fds[2];
  ASSERT_EQ(pipe2(pipe_fds, O_CLOEXEC), 0);
  const UniqueFd pipe_read(pipe_fds[0]);
  const UniqueFd pipe_write(pipe_fds[1]);
  ASSERT_TRUE(WriteAll(pipe_write.get(), "view\r\n"));
  TextFile in = host.OpenText("/proc/self/fd/" + std::to_string(pipe_read.get()));
  EXPECT_EQ(host.ReadTextLine(in, 255), "view");
  host.CloseText(in);
  EXPECT_EQ(host.TakeIoError(), 0) << host.IoErrorText();

  EXPECT_EQ(WriteLines("/proc/self/fd/" + std::to_string(pipe_write.get()), {"**"}), 0)
      << host.IoErrorText();
  char got[8] = {};
  EXPECT_EQ(read(pipe_read.get(), got, sizeof got), 4);
  EXPECT_EQ(std::string(got, 4), "**\r\n");

  const std::string path = tree.MakeFile("given.xch", "view\r\nold line\r\n");
  const UniqueFd given(open(path.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(given);
  const ino_t inode = StatOf(path).st_ino;
  EXPECT_EQ(WriteLines("/proc/self/fd/" + std::to_string(given.get()), {"**"}), 0)
      << host.IoErrorText();
  EXPECT_EQ(Contents(path), "**\r\n");
  EXPECT_EQ(StatOf(path).st_ino, inode);
  EXPECT_EQ(Listing(tree.Root()), std::set<std::string>{"given.xch"});
}

// Devices and FIFOs are written in place and stay what they are.
TEST_F(TextFileTest, DevicesAndFifosAreWrittenInPlace) {
  EXPECT_EQ(WriteLines("/dev/null", {"x"}), 0);
  EXPECT_EQ(WriteLines("/dev/full", {"x"}), 101);
  EXPECT_EQ(host.IoErrorText(), "No space left on device");
  EXPECT_TRUE(S_ISCHR(ModeOf("/dev/full")));

  const std::string fifo = tree.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(WriteLines(fifo, {"**", "12"}), 0);
  char buf[64];
  const ssize_t n = read(reader, buf, sizeof buf);
  close(reader);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "**\r\n12\r\n");
  EXPECT_TRUE(S_ISFIFO(ModeOf(fifo)));
}

// A reader that has gone makes the write fail; it does not end the program.
TEST_F(TextFileTest, PipeWithoutReaderIsAWriteError) {
  const std::string fifo = tree.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  TextFile file = host.CreateText(fifo);
  close(reader);
  host.WriteTextLine(file, "**");
  host.CloseText(file);
  EXPECT_EQ(host.TakeIoError(), 101);
  EXPECT_EQ(host.IoErrorText(), "Broken pipe");
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE));
}

// Standard input is shared with whoever started the program: only the line and
// its CR are taken, from a pipe and from a file alike, and it is never closed.
// A line longer than max is read no further than that from a pipe: its writer
// may never end it.
TEST_F(TextFileTest, StandardInputGivesUpOnlyTheLine) {
  const std::string file_input = tree.MakeFile("stdin.txt", "from file\r\nrest");
  const auto report = RunInChild([&] {
    int fds[2];
    if (pipe(fds) != 0) return std::string("no pipe");
    const std::string piped = std::string(100'000, 'p') + "\r\nsecond\r\n";
    if (write(fds[1], piped.data(), 65536) != 65536) return std::string("short write");
    const pid_t writer = fork();  // the rest arrives while the line is read
    if (writer == 0) _exit(write(fds[1], piped.data() + 65536, piped.size() - 65536) < 0 ? 1 : 0);
    close(fds[1]);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Root()}}), error);
    TextFile in = h.OpenText("");
    std::string out = std::to_string(h.ReadTextLine(in, 255).size());
    h.CloseText(in);
    kill(writer, SIGKILL);  // still waiting for room: nothing read the line on
    waitpid(writer, nullptr, 0);
    char rest[64];
    const ssize_t n = read(STDIN_FILENO, rest, sizeof rest);
    out += "|" + std::string(rest, n > 0 ? n : 0);

    dup2(open(file_input.c_str(), O_RDONLY), STDIN_FILENO);
    in = h.OpenText("");
    out += "|" + h.ReadTextLine(in, 255);
    h.CloseText(in);
    out += "|" + std::to_string(lseek(STDIN_FILENO, 0, SEEK_CUR));
    return out + "|" + std::to_string(h.TakeIoError());
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "255|" + std::string(64, 'p') + "|from file|10|0");
}

// From a terminal: Enter gives CR and ends the line at once, and the terminal's
// settings are as they were afterwards.
TEST_F(TextFileTest, StandardInputFromATerminal) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave_name = ptsname(master);
  const int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios original;
  ASSERT_EQ(tcgetattr(slave, &original), 0);
  ASSERT_TRUE(original.c_iflag & ICRNL);

  const pid_t child = fork();
  if (child == 0) {
    dup2(slave, STDIN_FILENO);
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Root()}}), error);
    TextFile in = h.OpenText("");
    const std::string line = h.ReadTextLine(in, 255);
    termios after;
    tcgetattr(STDIN_FILENO, &after);
    const bool restored = (after.c_iflag & ICRNL) && after.c_cc[VEOL] == original.c_cc[VEOL];
    _exit(line == "view it" && restored && error.Code == 0 ? 0 : 1);
  }
  // Type the line only once the read has turned ICRNL off: the terminal turns
  // CR into LF as it arrives.
  termios mode;
  for (int polls = 0; tcgetattr(slave, &mode) == 0 && (mode.c_iflag & ICRNL); ++polls) {
    ASSERT_LT(polls, 100'000) << "the read never set up the terminal";
    poll(nullptr, 0, 1);
  }
  ASSERT_EQ(write(master, "view it\r", 8), 8);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(slave);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "line or settings wrong";
}

TEST_F(TextFileTest, StandardOutputIsWrittenInPlace) {
  const auto report = RunInChild([&] {
    int fds[2];
    if (pipe(fds) != 0) return std::string("no pipe");
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Root()}}), error);
    TextFile out = h.CreateText("");
    h.WriteTextLine(out, "**VIEW");
    h.CloseText(out);
    close(STDOUT_FILENO);
    char buf[64];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0) + "|" + std::to_string(error.Code) + "|" +
           h.TakeDeferredStdout();
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "**VIEW\r\n|0|");
}

// While standard output is the terminal the full-screen view uses, the results
// wait in the deferred text until the terminal is given back.
TEST_F(TextFileTest, StandardOutputOnATerminalIsDeferred) {
  const auto report = RunInChild([&] {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return std::string("no pty");
    dup2(open(ptsname(master), O_RDWR | O_NOCTTY), STDOUT_FILENO);
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Root()}}), error);
    TextFile out = h.CreateText("");
    h.WriteTextLine(out, "**DL");
    h.CloseText(out);
    const std::string deferred = h.TakeDeferredStdout();
    const std::string again = h.TakeDeferredStdout();
    // Whatever reached the terminal comes before this marker.
    if (write(STDOUT_FILENO, "END", 3) != 3) return std::string("no write");
    std::string seen;
    char buf[256];
    while (seen.find("END") == std::string::npos) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, n);
    }
    return deferred + "|" + again + "|" + seen;
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "**DL\r\n||END");
}

}  // namespace
}  // namespace filedesk

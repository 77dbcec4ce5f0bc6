// The exchange file end to end: the real binary in a pseudo-terminal. The
// disk-error stop's line reaching standard error once the terminal is given
// back, a FIFO that the program waits for, a break while the results wait to
// be written (a FIFO nobody reads, a FIFO that is full, a lock the board
// holds) ending the run as a break, and the faults of the file system and odd exchange files a run
// can meet, each with the terminal given back and the board's file exact.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "tests/support/child_process.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/process_stat.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_given_back.h"

namespace filedesk::testing {
namespace {

constexpr const char* kLeaveAltScreen = "\033[?1049l";

// The browser's first screen is up: the frame title and the footer's last row.
bool BrowserUp(const PtySession& s) {
  return s.RowText(1).find("MORVANE-FILEDESK") != std::string::npos &&
         s.RowText(25).find("FLAGGED : ") != std::string::npos && s.At(59, 25).glyph == U'K';
}

// Where in the kernel the process waits: "wait_for_partner" while it opens a
// FIFO nobody reads, "pipe_write" (or "anon_pipe_write") while it writes to a
// full one.
std::string KernelWait(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/wchan");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The disk-error stop: the message stays on the normal screen and one line
// names the file that failed and why. The line comes after the terminal is
// given back, so it is not drawn over by the full-screen view.
TEST(ExchangeFileEndToEnd, DiskErrorLineReachesStandardErrorAfterTheTerminalIsBack) {
  TempTree tree;
  tree.MakeDir("c");
  tree.MakeDir("board");
  const std::string ex = tree.Path("board/ex.txt");
  PtySession session(FiledeskOptions(tree.Path("c"), {"V", ex}));
  ASSERT_EQ(session.WaitExit(), 1) << session.ScreenText();
  const std::string line =
      "filedesk: cannot read the exchange file " + ex +
      ": No such file or directory; the board writes it before the call, with the viewer command "
      "as its first line, where the board's user may read it";
  const std::string& out = session.Output();
  const std::size_t left = out.rfind(kLeaveAltScreen);
  const std::size_t halting = out.rfind("HALTiNG!!!!");
  const std::size_t error = out.find(line);
  ASSERT_NE(left, std::string::npos);
  ASSERT_NE(halting, std::string::npos);
  ASSERT_NE(error, std::string::npos) << session.ScreenText();
  EXPECT_LT(left, halting);
  EXPECT_LT(halting, error);
  EXPECT_EQ(out.substr(error + line.size()), "\r\n") << "one line, and nothing after it";
  EXPECT_FALSE(session.AltScreen());
  EXPECT_EQ(session.RowText(1).substr(0, 41), "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!");
}

// A FIFO whose writer never comes: SIGTERM ends the wait to open it as a
// break, with nothing on standard error and the terminal given back.
TEST(ExchangeFileEndToEnd, TerminateWhileWaitingForTheExchangeFileIsABreak) {
  TempTree tree;
  tree.MakeDir("c");
  const std::string fifo = tree.Path("ex.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"D", fifo});
  options.stderr_path = tree.Path("err.txt");
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return KernelWait(s.Pid()).find("wait_for_partner") != std::string::npos;
  }));
  session.Signal(SIGTERM);
  ASSERT_EQ(session.WaitExit(), 255) << session.ScreenText();
  EXPECT_EQ(Contents(*options.stderr_path), "");
  ExpectTerminalGivenBack(session);
}

// The exchange file is a FIFO whose writer comes late: the program waits to
// open it. A window change meanwhile interrupts that wait but is no failure:
// once the writer hands over the viewer command, the browser comes up.
TEST(ExchangeFileEndToEnd, WindowChangeWhileWaitingForTheExchangeFileIsNoFailure) {
  TempTree tree;
  tree.MakeDir("c");
  const std::string fifo = tree.Path("ex.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PtySession session(FiledeskOptions(tree.Path("c"), {"D", fifo}));
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return KernelWait(s.Pid()).find("wait_for_partner") != std::string::npos;
  }));
  session.Resize(30, 100);
  // Read and write: the open never waits, whether the program reads or not,
  // and the results then have a reader.
  const UniqueFd test_end(open(fifo.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(test_end);
  ASSERT_TRUE(WriteAll(test_end.get(), "view\r\n"));
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  session.Send("\033");
  ASSERT_EQ(session.WaitExit(), 0) << session.ScreenText();
  char results[16] = {};
  EXPECT_EQ(read(test_end.get(), results, sizeof results), 4);
  EXPECT_STREQ(results, "**\r\n");
}

// What the board left in its exchange file: the viewer command, then the
// results of an earlier run, which a failed write must leave as they are.
constexpr const char* kOldBytes = "view\r\nC:\\OLD.ZIP      \r\n**\r\n";
// Mode D with nothing flagged.
constexpr const char* kResults = "**\r\n";

// A tmpfs mounted for one test, taken away before its tree is removed.
class ScratchMount {
 public:
  // Whether size bytes could be mounted at dir; mounting needs the privilege.
  bool Mount(const std::string& dir, const std::string& size) {
    if (mount("filedesk-test", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0)
      return false;
    dir_ = dir;
    return true;
  }
  ~ScratchMount() {
    if (!dir_.empty()) umount2(dir_.c_str(), MNT_DETACH);
  }

 private:
  std::string dir_;
};

// Drive C is tree/c and the run starts in C:\GAMES; the exchange file is
// tree/board/ex.txt holding kOldBytes. A case changes what it needs.
struct FaultRig {
  TempTree tree;
  ScratchMount scratch;  // after the tree: unmounted first
  std::string games = tree.MakeDir("c/GAMES");
  std::string file = tree.MakeFile("c/GAMES/FILE.TXT", "12345");
  std::string exchange = tree.MakeFile("board/ex.txt", kOldBytes);
  PtyOptions options = FiledeskOptions(tree.Path("c"), {});
  UniqueFd fifo_end;  // the test's end of an exchange FIFO
  std::string skip;   // why the case cannot run here
  // The exchange file's bytes afterwards; nothing when there is no such file.
  std::function<std::optional<std::string>()> result = [this]() -> std::optional<std::string> {
    struct stat st;
    if (stat(exchange.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return ContentsIfReadable(exchange);
  };

  FaultRig() {
    options.cwd = games;
    options.stderr_path = tree.Path("stderr.txt");
  }
};

// Two passes over the directory, each asked for by the help screen and its
// Enter: the first finds the directory gone (the failure stays pending and
// silences the screen's text, so the second goes blind), the second stops.
void RescanTwice(PtySession& s) {
  s.Send("?");
  ASSERT_TRUE(s.WaitForText("PRESS <RETURN> T0 C0NTiNUE")) << s.ScreenText();
  s.Send("\r?\r");
}

// Esc: done, the results are written.
void Finish(FaultRig&, PtySession& s) { s.Send("\033"); }

bool IsKind(const std::string& path, mode_t kind) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

struct FaultCase {
  const char* name;
  // Before the start: the tree and the options beyond FaultRig's.
  std::function<void(FaultRig&)> prepare;
  // With the browser up: the fault, then the keys that meet it.
  std::function<void(FaultRig&, PtySession&)> strike;
  int exit_code;
  // The exchange file's bytes afterwards; nothing for no such file.
  std::optional<std::string> bytes;
  // The line on standard error (without its LF), from the rig; none when empty.
  std::function<std::string(const FaultRig&)> error_line;
  // Anything further the case must find afterwards.
  std::function<void(const FaultRig&)> also = [](const FaultRig&) {};
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

void Nothing(FaultRig&) {}
std::string NoLine(const FaultRig&) { return ""; }
std::string CannotEnter(const std::string& dir, const char* why) {
  return "filedesk: cannot enter " + dir + ": " + why +
         "; check that it is there and that the board's user may enter and read it";
}
std::string CannotWrite(const FaultRig& r, const char* why) {
  return "filedesk: cannot write the results to " + r.exchange + ": " + why +
         "; nothing was written: check that the board's user may write the file and its "
         "directory, and the free space";
}

const FaultCase kFaultCases[] = {
    {"CurrentDirectoryRemoved", Nothing,
     [](FaultRig& r, PtySession& s) {
       ASSERT_EQ(unlink(r.file.c_str()), 0);
       ASSERT_EQ(rmdir(r.games.c_str()), 0);
       RescanTwice(s);
     },
     1, kOldBytes,
     [](const FaultRig& r) { return CannotEnter(r.games, "No such file or directory"); }},
    {"CurrentDirectoryRenamed", Nothing,
     [](FaultRig& r, PtySession& s) {
       ASSERT_EQ(rename(r.games.c_str(), r.tree.Path("c/ARCADE").c_str()), 0);
       RescanTwice(s);
     },
     1, kOldBytes,
     [](const FaultRig& r) { return CannotEnter(r.games, "No such file or directory"); }},
    // As an ordinary user: the permission bits do not hold the superuser back.
    {"CurrentDirectoryMadeUnreadable",
     [](FaultRig& r) {
       if (geteuid() != 0) return;
       if (access("/usr/bin/setpriv", X_OK) != 0) {
         r.skip = "no setpriv to run the program as an ordinary user";
         return;
       }
       std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                                        "--clear-groups"};
       argv.insert(argv.end(), r.options.argv.begin(), r.options.argv.end());
       r.options.argv = argv;
     },
     [](FaultRig& r, PtySession& s) {
       r.tree.SetMode("c/GAMES", 0);
       RescanTwice(s);
     },
     1, kOldBytes, [](const FaultRig& r) { return CannotEnter(r.games, "Permission denied"); }},
    {"DriveRootRemovedWhileCurrent",
     [](FaultRig& r) {
       r.tree.MakeFile("d/FILE.TXT", "x");
       std::erase(r.options.unset_env, "FILEDESK_DRIVE_D");
       r.options.env["FILEDESK_DRIVE_D"] = r.tree.Path("d");
       r.options.cwd = r.tree.Path("d");
     },
     [](FaultRig& r, PtySession& s) {
       ASSERT_EQ(unlink(r.tree.Path("d/FILE.TXT").c_str()), 0);
       ASSERT_EQ(rmdir(r.tree.Path("d").c_str()), 0);
       RescanTwice(s);
     },
     1, kOldBytes,
     [](const FaultRig& r) {
       return "filedesk: drive D does not exist: " + r.tree.Path("d") +
              ": No such file or directory; set FILEDESK_DRIVE_D to a directory that is there";
     }},
    {"ExchangeDirectoryRemovedBeforeEsc", Nothing,
     [](FaultRig& r, PtySession& s) {
       ASSERT_EQ(unlink(r.exchange.c_str()), 0);
       ASSERT_EQ(rmdir(r.tree.Path("board").c_str()), 0);
       Finish(r, s);
     },
     1, std::nullopt, [](const FaultRig& r) { return CannotWrite(r, "No such file or directory"); },
     [](const FaultRig& r) { EXPECT_FALSE(Exists(r.tree.Path("board"))); }},
    {"ExchangeFileReplacedByADirectory", Nothing,
     [](FaultRig& r, PtySession& s) {
       ASSERT_EQ(unlink(r.exchange.c_str()), 0);
       ASSERT_EQ(mkdir(r.exchange.c_str(), 0755), 0);
       Finish(r, s);
     },
     1, std::nullopt, [](const FaultRig& r) { return CannotWrite(r, "Is a directory"); },
     [](const FaultRig& r) {
       EXPECT_TRUE(IsKind(r.exchange, S_IFDIR));
       EXPECT_EQ(Listing(r.exchange), std::set<std::string>{});
       EXPECT_EQ(Listing(r.tree.Path("board")), std::set<std::string>{"ex.txt"});
     }},
    // The link stays; the file it names is replaced.
    {"ExchangeFileASymbolicLink",
     [](FaultRig& r) {
       r.tree.MakeFile("real/ex.txt", kOldBytes);
       ASSERT_EQ(unlink(r.exchange.c_str()), 0);
       r.tree.MakeSymlink("board/ex.txt", "../real/ex.txt");
     },
     Finish, 0, kResults, NoLine,
     [](const FaultRig& r) {
       EXPECT_TRUE(IsKind(r.exchange, S_IFLNK));
       char target[64] = {};
       EXPECT_GT(readlink(r.exchange.c_str(), target, sizeof target - 1), 0);
       EXPECT_STREQ(target, "../real/ex.txt");
       EXPECT_EQ(Contents(r.tree.Path("real/ex.txt")), kResults);
       EXPECT_EQ(Listing(r.tree.Path("real")), std::set<std::string>{"ex.txt"});
     }},
    // The board's user, who owns the exchange file in a sticky directory that
    // everyone may write, swaps it for a link to a file of the sysop's during
    // the session: the link is not followed, and the run says so.
    {"ExchangeFileSwappedForAnotherUsersLink",
     [](FaultRig& r) {
       if (geteuid() != 0) {
         r.skip = "a file of another user needs root";
         return;
       }
       r.tree.SetMode("board", 01777);
       ASSERT_EQ(chown(r.exchange.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
       r.tree.MakeFile("important.cfg", "precious\r\n");
       r.result = [&r] { return ContentsIfReadable(r.tree.Path("important.cfg")); };
     },
     [](FaultRig& r, PtySession& s) {
       ASSERT_EQ(unlink(r.exchange.c_str()), 0);
       r.tree.MakeSymlink("board/ex.txt", "../important.cfg");
       ASSERT_EQ(lchown(r.exchange.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
       Finish(r, s);
     },
     1, "precious\r\n",
     [](const FaultRig& r) {
       return CannotWrite(r,
                          "Permission denied (a symbolic link of another user in a sticky "
                          "directory others may write)");
     },
     [](const FaultRig& r) {
       EXPECT_TRUE(IsKind(r.exchange, S_IFLNK));
       EXPECT_EQ(Listing(r.tree.Path("board")), std::set<std::string>{"ex.txt"});
     }},
    // Written in place: the test holds the FIFO open at both ends, hands over
    // the viewer command and reads back what came after it.
    {"ExchangeFileAFifo",
     [](FaultRig& r) {
       ASSERT_EQ(unlink(r.exchange.c_str()), 0);
       ASSERT_EQ(mkfifo(r.exchange.c_str(), 0600), 0);
       r.fifo_end = UniqueFd(open(r.exchange.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
       ASSERT_TRUE(r.fifo_end);
       ASSERT_TRUE(WriteAll(r.fifo_end.get(), "view\r\n"));
       r.result = [&r]() -> std::optional<std::string> {
         char buffer[64];
         const ssize_t n = read(r.fifo_end.get(), buffer, sizeof buffer);
         return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
       };
     },
     Finish, 0, kResults, NoLine,
     [](const FaultRig& r) { EXPECT_TRUE(IsKind(r.exchange, S_IFIFO)); }},
    // A tmpfs with no room left: the new file cannot be written, so the old
    // one stays whole and no temporary file is left beside it.
    {"FullFileSystem",
     [](FaultRig& r) {
       const std::string dir = r.tree.MakeDir("full");
       if (!r.scratch.Mount(dir, "64k")) {
         r.skip = "no tmpfs can be mounted here";
         return;
       }
       r.exchange = r.tree.MakeFile("full/ex.txt", kOldBytes);
       const UniqueFd filler(open((dir + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
       const std::string block(4096, 'f');
       while (write(filler.get(), block.data(), block.size()) > 0) {
       }
     },
     Finish, 1, kOldBytes,
     [](const FaultRig& r) { return CannotWrite(r, "No space left on device"); },
     [](const FaultRig& r) {
       EXPECT_EQ(Listing(r.tree.Path("full")), (std::set<std::string>{"ex.txt", "filler"}));
     }},
    // Odd first lines: the command is taken from them (or none is), nothing
    // hangs, and the results replace the file exactly.
    {"ExchangeFileOfNulBytes",
     [](FaultRig& r) { r.tree.MakeFile("board/ex.txt", std::string(65536, '\0')); }, Finish, 0,
     kResults, NoLine},
    {"ExchangeFileStartingWithByte26",
     [](FaultRig& r) { r.tree.MakeFile("board/ex.txt", "\x1Aview\r\n"); }, Finish, 0, kResults,
     NoLine},
    {"ExchangeFileWithoutLineEnd", [](FaultRig& r) { r.tree.MakeFile("board/ex.txt", "view"); },
     Finish, 0, kResults, NoLine},
    {"ExchangeFileOfOneTenMegabyteLine",
     [](FaultRig& r) { r.tree.MakeFile("board/ex.txt", std::string(10 << 20, 'v')); }, Finish, 0,
     kResults, NoLine},
    // A device that never ends: its first byte, a NUL, ends the command, and
    // the results are written to it in place.
    {"ExchangeFileDevZero",
     [](FaultRig& r) {
       r.exchange = "/dev/zero";
       r.result = []() -> std::optional<std::string> {
         return IsKind("/dev/zero", S_IFCHR) ? "device" : "gone";
       };
     },
     Finish, 0, "device", NoLine},
};

class FileSystemFault : public ::testing::TestWithParam<FaultCase> {};

// The browser in mode D meets the fault: the documented exit code, the
// terminal given back, the board's file holding exactly the results or exactly
// its old bytes, and one line on standard error exactly when the run failed.
TEST_P(FileSystemFault, EndsAsDocumentedWithTheTerminalBackAndTheFileExact) {
  const FaultCase& c = GetParam();
  FaultRig rig;
  c.prepare(rig);
  if (::testing::Test::HasFatalFailure()) return;
  if (!rig.skip.empty()) GTEST_SKIP() << rig.skip;
  rig.options.argv.emplace_back("D");
  rig.options.argv.push_back(rig.exchange);
  PtySession session(rig.options);
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  c.strike(rig, session);
  if (::testing::Test::HasFatalFailure()) return;

  EXPECT_EQ(session.WaitExit(), c.exit_code) << session.ScreenText();
  ExpectTerminalGivenBack(session);
  EXPECT_EQ(rig.result(), c.bytes);
  const std::string line = c.error_line(rig);
  EXPECT_EQ(Contents(*rig.options.stderr_path), line.empty() ? "" : line + "\n");
  c.also(rig);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileSystemFault, ::testing::ValuesIn(kFaultCases),
                         [](const auto& param_info) { return param_info.param.name; });

struct BlockedCase {
  const char* name;
  // Done with the browser up: what makes the results' write wait. Returns
  // what the process's kernel wait must then hold.
  std::function<std::string(UniqueFd& test_end)> block;
};

// The exchange file is a FIFO that the test holds open for reading and
// writing: it hands over the viewer command, then either lets go (the program's
// open for writing then waits for a reader) or fills the FIFO (its write then
// waits for room). SIGTERM meanwhile is a break: exit code 255, nothing written
// and nothing on standard error.
TEST(ExchangeFileEndToEnd, TerminateWhileTheResultsWaitToBeWrittenIsABreak) {
  const BlockedCase cases[] = {
      {"FifoWithoutReader",
       [](UniqueFd& test_end) {
         test_end = UniqueFd();
         return "wait_for_partner";
       }},
      {"FullFifo",
       [](UniqueFd& test_end) {
         fcntl(test_end.get(), F_SETFL, O_NONBLOCK);
         const std::string filler(4096, 'z');
         while (write(test_end.get(), filler.data(), filler.size()) > 0) {
         }
         return "pipe_write";
       }},
  };
  for (const BlockedCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.MakeFile("c/FILE.TXT", "12345");
    const std::string fifo = tree.Path("ex.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    UniqueFd test_end(open(fifo.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(test_end);
    ASSERT_TRUE(WriteAll(test_end.get(), "view\r\n"));
    PtyOptions options = FiledeskOptions(tree.Path("c"), {"D", fifo});
    options.stderr_path = tree.Path("err.txt");
    PtySession session(options);
    ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
    const std::string wait = c.block(test_end);
    session.Send("\033");
    ASSERT_TRUE(session.WaitFor([&](const PtySession& s) {
      return KernelWait(s.Pid()).find(wait) != std::string::npos;
    })) << KernelWait(session.Pid());
    session.Signal(SIGTERM);
    ASSERT_EQ(session.WaitExit(), 255) << session.ScreenText();
    EXPECT_EQ(Contents(*options.stderr_path), "");
    EXPECT_FALSE(session.AltScreen());
    if (test_end) {
      char byte;
      std::string held;
      while (read(test_end.get(), &byte, 1) == 1) held += byte;
      EXPECT_EQ(held.find('*'), std::string::npos) << "nothing of the results was written";
    }
  }
}

// The board holds its read lock on the exchange file: the results' write
// waits for it without a word, and SIGTERM meanwhile is a break, with the
// file's old bytes kept and nothing on standard error.
TEST(ExchangeFileEndToEnd, TerminateWhileTheResultsWaitForTheBoardsLockIsABreak) {
  TempTree tree;
  tree.MakeFile("c/FILE.TXT", "12345");
  const std::string exchange = tree.MakeFile("ex.txt", "view\r\n");
  const UniqueFd board(open(exchange.c_str(), O_RDONLY | O_CLOEXEC));
  struct flock read_lock {};
  read_lock.l_type = F_RDLCK;
  read_lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(board.get(), F_SETLK, &read_lock), 0);
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"D", exchange});
  options.stderr_path = tree.Path("err.txt");
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor(BrowserUp)) << session.ScreenText();
  session.Send("\033");
  ASSERT_TRUE(session.WaitFor([](const PtySession& t) { return WaitsForALock(t.Pid()); }))
      << session.ScreenText();
  EXPECT_EQ(Contents(exchange), "view\r\n");
  session.Signal(SIGTERM);
  ASSERT_EQ(session.WaitExit(), 255) << session.ScreenText();
  EXPECT_EQ(Contents(*options.stderr_path), "");
  EXPECT_EQ(Contents(exchange), "view\r\n");
  EXPECT_FALSE(session.AltScreen());
}

}  // namespace
}  // namespace filedesk::testing

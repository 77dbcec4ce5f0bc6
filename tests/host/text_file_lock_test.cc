// Several runs writing one exchange file at once, and a board that locks it to
// read it: every write holds the file's lock from its opening until the new
// content is whole, so the file always ends as one whole result.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "host/linux_host.h"
#include "tests/support/child_process.h"
#include "tests/support/process_stat.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_host.h"

namespace filedesk {
namespace {

using testing::Contents;
using testing::Listing;
using testing::OptionsWithDrives;
using testing::TempTree;
using testing::WaitsForALock;

// One run writing text to the exchange file at path, in a process of its own
// that waits at the start until the test lets every writer go at once: it
// reads one byte from start (none when start is -1).
class Writer {
 public:
  Writer(const std::string& path, const std::string& text, bool unprivileged, int start) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (unprivileged && !testing::DropToUnprivileged()) _exit(120);
    char go = 0;
    if (start >= 0 && read(start, &go, 1) < 0) _exit(121);
    IoError error;
    LinuxHost host(OptionsWithDrives({{'C', "/"}}), error);
    TextFile file = host.CreateText(path);
    host.WriteTextLine(file, text);
    host.CloseText(file);
    _exit(host.TakeIoError());
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() { Wait(); }

  pid_t Pid() const { return pid_; }
  // The failure code the run ended with; -1 when it died.
  int Wait() {
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
    }
    return code_;
  }
  // Whether it has not ended yet; it is not reaped, so that Wait still tells.
  bool Running() const {
    siginfo_t info{};
    return pid_ > 0 &&
           waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
  }

 private:
  pid_t pid_ = -1;
  int code_ = -1;
};

// The text of a long result, and of a short one: a blend of the two, or a
// long one cut short, is neither.
std::string LongResult() {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "C:\\BIG\\FILE" + std::to_string(i) + ".ZIP   \r\n";
  return text + "**";
}
const std::string kShortResult = "**";

struct TwoWriterCase {
  const char* name;
  bool unprivileged;  // the writers run as an ordinary user, not as the file's owner
  // Makes board/ex.txt and whatever goes with it.
  std::function<void(TempTree&)> prepare;
};

// Two runs press Esc together, over and over: each ends with code 0 and the
// file holds one of the two results whole, whichever way it is written.
TEST(TextFileLock, TwoWritersAtOnceLeaveOneWholeResult) {
  if (geteuid() != 0) GTEST_SKIP() << "a file of another user needs root";
  const TwoWriterCase cases[] = {
      {"RenamePath", false, [](TempTree& tree) { tree.MakeFile("board/ex.txt", "old\r\n"); }},
      {"ForeignOwner", true,
       [](TempTree& tree) {
         tree.MakeFile("board/ex.txt", "old\r\n");
         tree.SetMode("board/ex.txt", 0666);
         tree.SetMode("board", 0777);
       }},
      {"HardLink", false,
       [](TempTree& tree) {
         const std::string path = tree.MakeFile("board/ex.txt", "old\r\n");
         ASSERT_EQ(link(path.c_str(), tree.Path("board/other.txt").c_str()), 0);
       }},
  };
  const std::string long_result = LongResult() + "\r\n";
  const std::string short_result = kShortResult + "\r\n";
  for (const TwoWriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    c.prepare(tree);
    const std::set<std::string> names = Listing(tree.Path("board"));
    const std::string path = tree.Path("board/ex.txt");
    for (int round = 0; round < 40; ++round) {
      int start[2];
      ASSERT_EQ(pipe2(start, O_CLOEXEC), 0);
      Writer one(path, LongResult(), c.unprivileged, start[0]);
      Writer two(path, kShortResult, c.unprivileged, start[0]);
      close(start[0]);
      EXPECT_EQ(write(start[1], "gg", 2), 2);  // both go
      close(start[1]);
      EXPECT_EQ(one.Wait(), 0);
      EXPECT_EQ(two.Wait(), 0);
      const std::string held = Contents(path);
      if (held != long_result && held != short_result) {
        ADD_FAILURE() << "round " << round << " left " << held.size() << " bytes, ending "
                      << ::testing::PrintToString(
                             held.substr(held.size() > 40 ? held.size() - 40 : 0));
        break;
      }
    }
    EXPECT_EQ(Listing(tree.Path("board")), names) << "nothing left beside the file";
  }
}

// A board locks the exchange file to read it: a run that writes meanwhile
// waits, and the file keeps its old bytes until the board lets go. Another
// run replaces the file meanwhile; once the lock is its, the waiting run
// writes the file that is at the name then, not the one it first opened.
// Written in place (the file has a further hard link), as a write whose
// opened file had gone would be lost.
TEST(TextFileLock, WriterWaitsForTheBoardsLockThenWritesTheFileAtTheName) {
  TempTree tree;
  const std::string path = tree.MakeFile("board/ex.txt", "old\r\n");
  ASSERT_EQ(link(path.c_str(), tree.Path("board/first.txt").c_str()), 0);
  const std::string next = tree.MakeFile("board/next.txt", "replaced\r\n");
  ASSERT_EQ(link(next.c_str(), tree.Path("board/second.txt").c_str()), 0);

  UniqueFd board(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct flock read_lock {};
  read_lock.l_type = F_RDLCK;
  read_lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(board.get(), F_SETLK, &read_lock), 0);
  Writer writer(path, "**", false, -1);
  for (int polls = 0; writer.Running() && !WaitsForALock(writer.Pid()); ++polls) {
    ASSERT_LT(polls, 2000) << "the writer neither waited nor ended";
    poll(nullptr, 0, 5);
  }
  // Read through the board's own descriptor: closing any other one of the
  // file would give up the board's lock.
  char held[16] = {};
  EXPECT_EQ(pread(board.get(), held, sizeof held - 1, 0), 5);
  EXPECT_STREQ(held, "old\r\n") << "written while the board held its lock";
  ASSERT_EQ(rename(next.c_str(), path.c_str()), 0);
  board.Close();

  EXPECT_EQ(writer.Wait(), 0);
  EXPECT_EQ(Contents(path), "**\r\n");
  EXPECT_EQ(Contents(tree.Path("board/second.txt")), "**\r\n");
  EXPECT_EQ(Contents(tree.Path("board/first.txt")), "old\r\n");
}

}  // namespace
}  // namespace filedesk

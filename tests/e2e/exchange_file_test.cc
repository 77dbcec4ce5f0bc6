// The exchange file end to end: the real binary in a pseudo-terminal. The
// disk-error stop's line reaching standard error once the terminal is given
// back, a FIFO that the program waits for, and a break while the results wait
// to be written (a FIFO nobody reads, a FIFO that is full) ending the run as a
// break.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "console/unique_fd.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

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
      "filedesk: cannot read the exchange file " + ex + ": No such file or directory";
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

}  // namespace
}  // namespace filedesk::testing

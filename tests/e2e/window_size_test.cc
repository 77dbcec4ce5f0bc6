// A window of any size the terminal announces (a remote peer's NAWS can say
// thousands of rows and columns): the program draws its 80x25 at the top left,
// and the window costs it no more memory than a small one. The model reads back
// only the top left of such a window. Memory that runs out is reported as such.
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/known_screens.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/process_stat.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

constexpr int kHuge = 5000;

// AddressSanitizer reserves terabytes of address space for itself, so no
// address space limit can be set on a program built with it.
#ifdef __SANITIZE_ADDRESS__
constexpr std::size_t kMemoryLimit = 0;
#else
constexpr std::size_t kMemoryLimit = std::size_t{200} << 20;
#endif

struct BrowserRun {
  TempTree tree;
  std::string exchange;
  PtyOptions options;

  // A browser in mode D over one file, in a window of rows x cols read back
  // through a model of 30 x 100.
  BrowserRun(int rows, int cols) {
    tree.MakeFile("c/FILE.TXT", "x");
    exchange = tree.MakeFile("board/ex.txt", "viewer\r\n");
    options = FiledeskOptions(tree.Path("c"), {"D", exchange});
    options.rows = 30;
    options.cols = 100;
    options.window_rows = rows;
    options.window_cols = cols;
  }
};

// Down, Space, Esc: the file flagged and written out, the run ended normally.
void FlagAndLeave(PtySession& s, const std::string& exchange) {
  s.Send("\033OB ");
  ASSERT_TRUE(s.WaitForRowText(24, "FiLES FLAGGED : 1")) << s.ScreenText();
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(exchange), "C:\\FILE.TXT     \r\n**\r\n");
  ExpectTerminalGivenBack(s);
}

// Started in a window of 5000 x 5000, or grown to it while the browser waits,
// under an address space limit that such a window's screen would need ten
// times over.
TEST(WindowSizeEndToEnd, HugeWindowUnderAMemoryLimitShowsTheBrowser) {
  for (const bool started_huge : {true, false}) {
    SCOPED_TRACE(started_huge ? "started huge" : "grown huge");
    BrowserRun run(started_huge ? kHuge : 25, started_huge ? kHuge : 80);
    run.options.address_space_limit = kMemoryLimit;
    run.options.stderr_path = run.tree.Path("err.txt");
    PtySession s(run.options);
    ASSERT_TRUE(s.WaitFor(BrowserUp)) << Contents(*run.options.stderr_path) << s.ScreenText();
    if (!started_huge) {
      const Screen before = SettledSnapshot(s, true);
      s.AnnounceSize(kHuge, kHuge);
      ASSERT_TRUE(s.WaitQuiet(std::chrono::milliseconds(200)));
      EXPECT_EQ(FirstDifference(before, Snapshot(s, true)), "none");
    }
    FlagAndLeave(s, run.exchange);
    EXPECT_EQ(Contents(*run.options.stderr_path), "");
  }
}

// The one child of process pid, or 0.
pid_t ChildOf(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  file >> child;
  return child;
}

// A window taller than the screen: the run leaves its whole height scrolling,
// for what the shell writes next, however often the program took the
// terminal again meanwhile (here after a stop).
TEST(WindowSizeEndToEnd, TallWindowScrollsWholeAfterTheRun) {
  TempTree tree;
  const std::string ex = tree.MakeFile("ex.txt", "viewer\r\n");
  PtyOptions options = FiledeskOptions(tree.Path(""), {});
  options.argv = {"/bin/sh", "-c", std::string(FILEDESK_BINARY) + " S '" + ex + "'; seq 1 60"};
  options.rows = 40;
  PtySession s(options);
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return MenuBarOn(t, 1); })) << s.ScreenText();
  const pid_t program = ChildOf(s.Pid());
  ASSERT_GT(program, 0);
  kill(program, SIGTSTP);
  ASSERT_TRUE(s.WaitFor([&](const PtySession& t) { return !t.AltScreen(); })) << s.ScreenText();
  kill(program, SIGCONT);
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return t.AltScreen() && MenuBarOn(t, 1); }))
      << s.ScreenText();
  s.Send("\r");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(s.RowText(39).substr(0, 3), "60 ") << s.ScreenText();
  EXPECT_EQ(s.RowText(1).substr(0, 3), "22 ") << s.ScreenText();
}

// The peak resident memory of the waiting browser, in a window of rows x cols.
long PeakOfBrowserIn(int rows, int cols) {
  BrowserRun run(rows, cols);
  PtySession s(run.options);
  EXPECT_TRUE(s.WaitFor(BrowserUp)) << s.ScreenText();
  s.WaitQuiet(std::chrono::milliseconds(100));
  const long peak = PeakResidentKb(s.Pid()).value_or(-1);
  FlagAndLeave(s, run.exchange);
  return peak;
}

TEST(WindowSizeEndToEnd, HugeWindowCostsNoMoreMemoryThanASmallOne) {
  const long small = PeakOfBrowserIn(25, 80);
  const long huge = PeakOfBrowserIn(kHuge, kHuge);
  ASSERT_GT(small, 0);
  // A few pages of slack: the runs differ by what the kernel maps lazily.
  EXPECT_LE(huge, small + small / 20 + 256) << "kB at 80x25: " << small;
}

// How a run of the menu under an address space limit of limit bytes went:
// whether the menu came up, and what standard error said when it did not.
struct LimitedRun {
  bool menu = false;
  std::string error;
};

LimitedRun MenuUnder(std::size_t limit) {
  TempTree tree;
  const std::string ex = tree.MakeFile("ex.txt", "viewer\r\n");
  PtyOptions options = FiledeskOptions(tree.Path(""), {"S", ex});
  options.address_space_limit = limit;
  options.stderr_path = tree.Path("err.txt");
  PtySession s(options);
  LimitedRun run;
  bool ended = false;
  s.WaitFor([&](const PtySession& t) {
    run.menu = MenuBarOn(t, 1);
    ended = ProcessEnded(t.Pid());
    return run.menu || ended;
  });
  if (ended) s.WaitExit();
  run.error = Contents(*options.stderr_path);
  return run;
}

// Just below the least memory the menu needs, the allocation that fails is the
// program's own or the terminal library's: either way the one line says so.
TEST(WindowSizeEndToEnd, MemoryThatRunsOutIsReportedAsSuch) {
  if (kMemoryLimit == 0) GTEST_SKIP() << "no address space limit under AddressSanitizer";
  constexpr std::size_t kPage = 4096;
  std::size_t enough = kMemoryLimit;
  std::size_t too_little = 0;
  ASSERT_TRUE(MenuUnder(enough).menu);
  while (enough - too_little > kPage) {
    const std::size_t mid = (too_little + enough) / 2 / kPage * kPage;
    (MenuUnder(mid).menu ? enough : too_little) = mid;
  }
  for (std::size_t limit = enough - kPage; limit + 8 * kPage > enough; limit -= kPage) {
    const LimitedRun run = MenuUnder(limit);
    if (run.menu) continue;  // the address space the kernel gives varies a little
    EXPECT_EQ(run.error.rfind("filedesk: out of memory", 0), 0U)
        << (enough - limit) / kPage << " pages too few: " << run.error;
  }
}

}  // namespace
}  // namespace filedesk::testing

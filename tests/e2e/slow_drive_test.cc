// The real binary over a slow FUSE file system (tests/support/slow_fs): a
// break during the scan of a slow directory, a drive that stops answering
// while the drive dialog probes it, and how often a rescan asks the root.
// Each test prints the figure it measured.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/browser_screen.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/slow_drive.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
}

// Waits up to timeout for an operation that satisfies found, among those
// from the first-th on.
bool WaitForOperation(const SlowDrive& drive, std::size_t first,
                      bool (*found)(const std::string& operation), milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    const std::vector<std::string> ops = drive.Operations();
    if (ops.size() > first &&
        std::any_of(ops.begin() + static_cast<std::ptrdiff_t>(first), ops.end(), found))
      return true;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return false;
}

// Lets a stuck file system answer again when a test leaves early, before the
// session reaps a child the kernel holds until it does.
struct AnswerAgainOnExit {
  SlowDrive& drive;
  ~AnswerAgainOnExit() { drive.AnswerAgain(); }
};

struct BreakCase {
  // Read in the test's figure line, which cppcheck does not follow.
  // cppcheck-suppress unusedStructMember
  const char* name;
  int signal;  // 0: Ctrl-C typed on the terminal
};

class SlowScanBreak : public ::testing::TestWithParam<BreakCase> {};

// 200 files at 50 ms per operation take ten seconds and more to list; a break
// during the scan ends the run within a fifth of a second, exchange file
// untouched.
TEST_P(SlowScanBreak, EndsTheRunWithinAFifthOfASecond) {
  SlowDrive drive(200, 50);
  if (!drive.Mounted()) GTEST_SKIP() << drive.Why();
  const std::string exchange = drive.Tree().MakeFile("ex.txt", "view\r\n");
  PtySession s(FiledeskOptions(drive.Root(), {"D", exchange}));
  ASSERT_TRUE(WaitForOperation(
      drive, 0, [](const std::string& op) { return op.starts_with("getattr /F0005"); },
      std::chrono::seconds(20)))
      << "the scan did not begin";

  const BreakCase& c = GetParam();
  const auto sent = Clock::now();
  if (c.signal == 0)
    s.Send("\003");
  else
    kill(s.Pid(), c.signal);
  const std::optional<int> code = s.WaitExit(std::chrono::seconds(3));
  const long long took = MsSince(sent);
  std::printf(
      "[ figure   ] %s during a 200-file scan at 50 ms per operation: ended after %lld ms\n",
      GetParam().name, took);
  ASSERT_TRUE(code.has_value()) << "still running 3 s after the break, "
                                << drive.Operations().size() << " operations answered";
  EXPECT_EQ(*code, 255);
  EXPECT_LE(took, 200);
  EXPECT_EQ(Contents(exchange), "view\r\n");
}

INSTANTIATE_TEST_SUITE_P(Breaks, SlowScanBreak,
                         ::testing::Values(BreakCase{"CtrlC", 0}, BreakCase{"SigTerm", SIGTERM}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Drive D stops answering while the browser shows C: the dialog waits about
// two seconds for it, offers A to C without it, and the run goes on to an
// ordinary end.
TEST(StuckDrive, DelaysTheDriveDialogByAboutTwoSeconds) {
  SlowDrive drive(3, 0);
  if (!drive.Mounted()) GTEST_SKIP() << drive.Why();
  const std::string c = drive.Tree().MakeDir("c");
  drive.Tree().MakeFile("c/READ.ME", "x");
  const std::string exchange = drive.Tree().MakeFile("ex.txt", "view\r\n");
  PtyOptions options = FiledeskOptions(c, {"D", exchange});
  options.env["FILEDESK_DRIVE_D"] = drive.Root();
  std::erase(options.unset_env, "FILEDESK_DRIVE_D");
  PtySession s(options);
  const AnswerAgainOnExit answer_again{drive};
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return ListingShown(t, "C:\\"); }))
      << s.ScreenText();

  drive.StopAnswering();
  const auto sent = Clock::now();
  s.Send("d");
  const bool shown = s.WaitForText("SELECT DRiVE", std::chrono::seconds(6));
  const long long took = MsSince(sent);
  std::printf(
      "[ figure   ] drive dialog with a drive that does not answer: letters after %lld ms\n", took);
  ASSERT_TRUE(shown) << "no letters 6 s after the dialog opened: " << s.ScreenText();
  // The 250 ms pause before the probe, then at most about two seconds of it.
  EXPECT_LE(took, 2600);
  EXPECT_GE(took, 1900);
  EXPECT_TRUE(DriveBoxOn(s, 'A'));
  EXPECT_EQ(s.RowText(9).find('D'), std::string::npos) << s.RowText(9);

  s.Send("\033");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return ListingShown(t, "C:\\"); }))
      << s.ScreenText();
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(exchange), "**\r\n");
}

// One rescan of a drive's root (Enter on the root entry) asks the root once
// for its size and free space and once for the directory change, then lists it.
TEST(SlowDriveRescan, AsksTheRootAsFewTimesAsItNeeds) {
  SlowDrive drive(3, 0);
  if (!drive.Mounted()) GTEST_SKIP() << drive.Why();
  PtySession s(FiledeskOptions(drive.Root(), {"D", drive.Tree().MakeFile("ex.txt", "v\r\n")}));
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return ListingShown(t, "C:\\"); }))
      << s.ScreenText();
  ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  const std::size_t first = drive.Operations().size();
  s.Send("\r");
  ASSERT_TRUE(WaitForOperation(
      drive, first, [](const std::string& op) { return op == "getattr /F0003.DAT"; },
      std::chrono::seconds(5)));
  ASSERT_TRUE(s.WaitQuiet(milliseconds(300)));
  const std::vector<std::string> all = drive.Operations();
  std::vector<std::string> of_root;
  for (std::size_t i = first; i < all.size(); ++i)
    if (all[i].ends_with(" /")) of_root.push_back(all[i]);
  std::string shown;
  for (const std::string& op : of_root) shown += op + "; ";
  std::printf("[ figure   ] one rescan asks the root %zu times: %s\n", of_root.size(),
              shown.c_str());
  // One stat and one statvfs for the size and free space; the change and the
  // listing each stat the root once more.
  EXPECT_EQ(std::count(of_root.begin(), of_root.end(), "statfs /"), 1) << shown;
  EXPECT_LE(std::count(of_root.begin(), of_root.end(), "getattr /"), 4) << shown;
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
}

}  // namespace
}  // namespace filedesk::testing

// The clock and environment of the Linux host, and the test host built on it.
#include <time.h>

#include <gtest/gtest.h>

#include "host/linux_host.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_host.h"

namespace filedesk {
namespace {

using testing::OptionsWithDrives;
using testing::ScopedEnv;
using testing::TempTree;
using testing::TestHost;

// The system clock's second, read as ClockNow reads it: time() may come from
// a coarser clock that lags behind it by a few milliseconds after each second.
time_t RealtimeSecond() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// Local time, in a zone 5:30 ahead of UTC so that UTC would show; the reading
// lies between two readings of the system clock.
TEST(ClockNow, GivesTheLocalTimeOfDay) {
  ScopedEnv tz("TZ", "IST-5:30");
  tzset();
  IoError io;
  LinuxHost host(HostOptions{}, io);
  const time_t before = RealtimeSecond();
  const TimeOfDay now = host.ClockNow();
  const time_t after = RealtimeSecond();
  EXPECT_LT(now.Hundredths, 100);
  bool matched = false;
  for (time_t t = before; t <= after; ++t) {
    const time_t shifted = t + time_t{5} * 3600 + time_t{30} * 60;
    tm expected;
    gmtime_r(&shifted, &expected);
    matched |= now.Hour == expected.tm_hour && now.Minute == expected.tm_min &&
               now.Second == expected.tm_sec;
  }
  EXPECT_TRUE(matched) << now.Hour << ":" << now.Minute << ":" << now.Second;
  tzset();
}

TEST(EnvValue, IsTheValueOrEmpty) {
  IoError io;
  LinuxHost host(HostOptions{}, io);
  {
    ScopedEnv set("FILEDESK_TEST_VALUE", "C:\\COMMAND.COM");
    EXPECT_EQ(host.EnvValue("FILEDESK_TEST_VALUE"), "C:\\COMMAND.COM");
  }
  ScopedEnv unset("FILEDESK_TEST_VALUE", nullptr);
  EXPECT_EQ(host.EnvValue("FILEDESK_TEST_VALUE"), "");
}

TEST(TestHost, HandsOutScriptedTimesThenFailsLoudly) {
  IoError io;
  TestHost host(HostOptions{}, io);
  host.ScriptTimes({{1, 2, 3, 4}, {23, 59, 59, 99}});
  EXPECT_EQ(host.ClockNow().Hundredths, 4);
  EXPECT_EQ(host.ClockNow().Hour, 23);
  EXPECT_THROW(host.ClockNow(), std::runtime_error);
}

TEST(TestHost, RecordsCommandsAndRunsThemOnlyWhenAsked) {
  TempTree tree;
  IoError io;
  TestHost host(OptionsWithDrives({{'C', tree.Root()}}), io);
  host.RunCommand("echo one > \"$1\"", "one");
  host.run_real_shell = true;
  host.RunCommand("echo two > \"$1\"", "two");
  EXPECT_EQ(host.commands, (std::vector<TestHost::CommandRun>{{"echo one > \"$1\"", "one"},
                                                              {"echo two > \"$1\"", "two"}}));
  EXPECT_NE(access(tree.Path("one").c_str(), F_OK), 0);
  EXPECT_EQ(access(tree.Path("two").c_str(), F_OK), 0);
}

}  // namespace
}  // namespace filedesk

// Start-up of the browser modes, whole: the viewer command read, the flag list
// and the idle count emptied, the calibration, the padded names, the browse loop
// and the results written on Esc; and the stop when the exchange file is missing.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "browser/browser_run.h"
#include "tests/support/browser_rig.h"

namespace filedesk {
namespace {

using testing::BrowserRig;
using testing::Contents;
using testing::OptionsWithDrives;
using testing::Padded;
using testing::RowBytes;
using testing::TempTree;

TimeOfDay Second(std::uint16_t s) { return TimeOfDay{8, 15, s, 0}; }

TEST(BrowserStartUp, UploadRunFromCalibrationToResults) {
  TempTree tree;
  tree.MakeFile("c/a.txt", "12345");
  const std::string exchange = tree.MakeFile("exchange", "view.bat\r\nold results\r\n");
  BrowserRig fx(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  // Whatever a run held before start-up is emptied.
  fx.p.session.Flags.Add("C:\\stale", 99);
  fx.b.Tick = 100;
  fx.host.ScriptTimes({Second(1), Second(2), Second(2), Second(2), Second(3)});  // 2 reads: 6
  testing::ScriptKeys(fx.keys, "d \x1b");  // flag a.txt, leave

  fx.p.session.Mode = ModeUpload;
  fx.p.session.ExchangeFile = exchange;
  const auto exit = fx.RunToExit([&] { RunBrowser(fx.b); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->Code, 0);
  EXPECT_EQ(exit->Error, "");
  EXPECT_EQ(Contents(exchange), "C:\\a.txt        \r\n**\r\n5\r\n");
  EXPECT_EQ(fx.p.session.ViewerCommand, "view.bat");
  EXPECT_EQ(fx.b.Threshold, 6);
  EXPECT_TRUE(fx.host.times.empty());
  // Four polls from 0, so the status line never changed.
  EXPECT_EQ(fx.b.Tick, 4);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowBytes(fx.Screen(), row), Padded("")) << row;
}

// The failed read of the exchange file stays pending: the calibration runs
// silently and the first reading of the directory stops the run.
TEST(BrowserStartUp, MissingExchangeFileStopsAtTheFirstScreen) {
  TempTree tree;
  tree.MakeFile("c/a.txt");
  const std::string exchange = tree.Path("missing");
  BrowserRig fx(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  fx.host.ScriptTimes({Second(1), Second(2), Second(2), Second(3)});
  const ProgramExit exit = RunProgram(fx.p, {"V", exchange});
  EXPECT_EQ(exit.Code, 1);
  EXPECT_EQ(exit.Farewell, "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!\r\n\r\nHALTiNG!!!!\r\n");
  EXPECT_TRUE(fx.host.times.empty()) << "the calibration ran";
  EXPECT_EQ(fx.keys.keys_read, 0);
  EXPECT_EQ(RowBytes(fx.Screen(), 1), Padded("DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!"));
  for (int row = 4; row <= 25; ++row) EXPECT_EQ(RowBytes(fx.Screen(), row), Padded("")) << row;
  struct stat st;
  EXPECT_NE(stat(exchange.c_str(), &st), 0) << "no exchange file is made";
}

}  // namespace
}  // namespace filedesk

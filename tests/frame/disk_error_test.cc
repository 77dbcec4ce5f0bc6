// The disk-error stop as a board's log sees it, headless through whole runs on
// real files: one line for standard error that names what failed by its host
// path and gives the system's reason, beside the message on the screen.
#include "frame/disk_error.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "console/key_codes.h"
#include "tests/support/key_script.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_tree.h"

namespace filedesk {
namespace {

using testing::OptionsWithDrives;
using testing::ProgramFixture;
using testing::ScriptCalibration;
using testing::TempTree;

constexpr char kHaltFarewell[] = "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!\r\n\r\nHALTiNG!!!!\r\n";

// Drive C is tree/c, started in tree/c/GAMES, drive D is tree/d; the exchange
// file is tree/board/ex.txt holding a viewer command.
struct HaltRun {
  TempTree tree;
  std::string games = tree.MakeDir("c/GAMES");
  std::string drive_d = tree.MakeDir("d");
  std::string exchange = tree.MakeFile("board/ex.txt", "view\r\n");
  ProgramFixture f{OptionsWithDrives({{'C', tree.Path("c")}, {'D', drive_d}}, games)};

  // Removes dir while the browser waits for a key once the keys scripted so
  // far (that many bytes) are read; the help screen and its Enter then ask
  // for a rescan, which cannot enter it, and the next rescan stops.
  void RemoveOnceKeysAreRead(const std::string& dir, int keys) {
    f.term.on_poll = [this, dir, keys] {
      if (f.term.keys_read == keys) rmdir(dir.c_str());
    };
    f.term.Keys("?\r?\r");
  }
};

struct HaltCase {
  const char* name;
  // Prepares the run (files, keys) and returns the exchange file's name.
  std::function<std::string(HaltRun&)> prepare;
  // The line expected, from the tree's root.
  std::function<std::string(const TempTree&)> line;
  friend void PrintTo(const HaltCase& c, std::ostream* os) { *os << c.name; }
};

constexpr char kReadHint[] =
    "; the board writes it before the call, with the viewer command as its first line, where "
    "the board's user may read it";

const HaltCase kHaltCases[] = {
    {"MissingExchangeFile",
     [](HaltRun& r) {
       unlink(r.exchange.c_str());
       return r.exchange;
     },
     [](const TempTree& t) {
       return "filedesk: cannot read the exchange file " + t.Path("board/ex.txt") +
              ": No such file or directory" + kReadHint;
     }},
    {"LineFeedInTheExchangeFileName", [](HaltRun& r) { return r.tree.Path("board/new\nline.txt"); },
     [](const TempTree& t) {
       return "filedesk: cannot read the exchange file " + t.Path("board/new?line.txt") +
              ": No such file or directory" + kReadHint;
     }},
    {"DirectoryAsExchangeFile", [](HaltRun& r) { return r.tree.Path("board"); },
     [](const TempTree& t) {
       return "filedesk: cannot read the exchange file " + t.Path("board") + ": Is a directory" +
              kReadHint;
     }},
    {"VanishedDirectory",
     [](HaltRun& r) {
       r.RemoveOnceKeysAreRead(r.games, 0);
       return r.exchange;
     },
     [](const TempTree& t) {
       return "filedesk: cannot enter " + t.Path("c/GAMES") +
              ": No such file or directory; check that it is there and that the board's user may "
              "enter and read it";
     }},
    // Drive C's root is put aside and another directory takes its name: the
    // drive's root is the directory that was there at start, not whatever a
    // path now leads to (a file system unmounted lazily under the browser).
    {"DriveRootReplaced",
     [](HaltRun& r) {
       r.f.term.on_poll = [&r] {
         if (r.f.term.keys_read != 0 || testing::Exists(r.tree.Path("c-then"))) return;
         EXPECT_EQ(rename(r.tree.Path("c").c_str(), r.tree.Path("c-then").c_str()), 0);
         r.tree.MakeDir("c/GAMES");
       };
       r.f.term.Keys("?\r?\r");
       return r.exchange;
     },
     [](const TempTree& t) {
       return "filedesk: drive C does not exist: " + t.Path("c") +
              ": not the directory that was there at start; set FILEDESK_DRIVE_C to a directory "
              "that is there";
     }},
    // The browser is on D, which is mapped, when its directory goes.
    {"DriveWhoseDirectoryIsGone",
     [](HaltRun& r) {
       r.f.term.Keys("D");
       for (int i = 0; i < 3; ++i) r.f.term.Extended(kScanRight);
       r.f.term.Keys("\r");
       r.RemoveOnceKeysAreRead(r.drive_d, 8);
       return r.exchange;
     },
     [](const TempTree& t) {
       return "filedesk: drive D does not exist: " + t.Path("d") +
              ": No such file or directory; set FILEDESK_DRIVE_D to a directory that is there";
     }},
};

class DiskErrorLine : public ::testing::TestWithParam<HaltCase> {};

TEST_P(DiskErrorLine, NamesWhatFailedAndWhy) {
  const HaltCase& c = GetParam();
  HaltRun run;
  ScriptCalibration(run.f.host);
  const std::string exchange = c.prepare(run);

  const ProgramExit exit = RunProgram(run.f.p, {"D", exchange});

  EXPECT_EQ(exit.Code, 1);
  EXPECT_EQ(exit.Farewell, kHaltFarewell);
  EXPECT_EQ(exit.Error, c.line(run.tree));
  EXPECT_TRUE(run.f.term.ScriptDone());
}

INSTANTIATE_TEST_SUITE_P(Failures, DiskErrorLine, ::testing::ValuesIn(kHaltCases),
                         [](const auto& param_info) { return param_info.param.name; });

}  // namespace
}  // namespace filedesk

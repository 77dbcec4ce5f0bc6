// A whole program for headless tests: the in-memory terminal with scripted
// keys, the console on it, and the test host (scripted clock, recorded viewer)
// over real temporary directories.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "browser/browser.h"
#include "browser/dir_table.h"
#include "console/console.h"
#include "frame/program.h"
#include "frame/program_exit.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/test_host.h"

namespace filedesk::testing {

// Sets p up as the browser's start-up leaves it, without the calibration: the
// mode, padded names, the grid columns, an empty flag list, and a status line
// that never changes unless a test sets Threshold.
inline void PrepareForBrowser(Browser& b, RunMode mode = ModeDownload) {
  b.session.Mode = mode;
  FillPadTable(b);
  b.ColX = {3, 18, 33, 48, 63};
  b.Tick = 0;
  b.Threshold = 1 << 30;
}

class ProgramFixture {
 public:
  explicit ProgramFixture(HostOptions options) : host(std::move(options), io) {}

  MemoryTerminal term;
  IoError io;
  Console con{term, [this] { return io.Pending(); }};
  TestHost host;
  Program p{con, host, {}};
  Browser b{p};

  const CellImage& Screen() const { return con.Image(); }

  // Runs a routine that ends the program; nothing when it returned instead.
  std::optional<ProgramExit> RunToExit(const std::function<void()>& routine) {
    return CatchExit(routine);
  }

  // The browser's start-up state without the calibration (see PrepareForBrowser).
  void PrepareBrowser(RunMode mode = ModeDownload) { PrepareForBrowser(b, mode); }
};

}  // namespace filedesk::testing

// A whole program for headless tests: the in-memory terminal with scripted
// keys, the console on it, and the test host (scripted clock, recorded viewer)
// over real temporary directories.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "browser/dir_table.h"
#include "frame/console.h"
#include "frame/program.h"
#include "frame/program_exit.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/test_host.h"

namespace filedesk::testing {

// Runs routine on p: the exit that ended the program, nothing when it returned instead.
inline std::optional<ProgramExit> CatchExit(Program& p, const std::function<void(Program&)>& routine) {
  try {
    routine(p);
  } catch (const ProgramExit& exit) {
    return exit;
  }
  return std::nullopt;
}

// Sets p up as the browser's start-up leaves it, without the calibration: the
// mode, padded names, the grid columns, an empty flag list, and a status line
// that never changes unless a test sets Threshold.
inline void PrepareForBrowser(Program& p, RunMode mode = ModeDownload) {
  p.session.Mode = mode;
  FillPadTable(p.browser);
  p.browser.ColX = {3, 18, 33, 48, 63};
  p.browser.Tick = 0;
  p.browser.Threshold = 1 << 30;
}

class ProgramFixture {
 public:
  explicit ProgramFixture(HostOptions options) : host(std::move(options), io) {}

  MemoryTerminal term;
  IoError io;
  Console con{term, io};
  TestHost host;
  Program p{con, host, {}, {}};

  const CellImage& Screen() const { return con.Image(); }

  // Runs a routine that ends the program; nothing when it returned instead.
  std::optional<ProgramExit> RunToExit(const std::function<void(Program&)>& routine) {
    return CatchExit(p, routine);
  }

  // The browser's start-up state without the calibration (see PrepareForBrowser).
  void PrepareBrowser(RunMode mode = ModeDownload) { PrepareForBrowser(p, mode); }
};

}  // namespace filedesk::testing

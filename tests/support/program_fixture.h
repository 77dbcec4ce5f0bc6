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
    try {
      routine(p);
    } catch (const ProgramExit& exit) {
      return exit;
    }
    return std::nullopt;
  }

  // The browser's start-up state without the calibration: padded names, the
  // grid columns, an empty flag list, and a status line that never changes
  // unless a test sets Threshold.
  void PrepareBrowser(RunMode mode = ModeDownload) {
    p.session.Mode = mode;
    FillPadTable(p.browser);
    p.browser.ColX = {3, 18, 33, 48, 63};
    p.browser.Tick = 0;
    p.browser.Threshold = 1 << 30;
  }
};

}  // namespace filedesk::testing

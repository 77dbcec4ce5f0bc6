// A whole program for headless tests: the in-memory terminal with scripted
// keys, the console on it, and the test host (scripted clock, recorded viewer)
// over real temporary directories. The browser's own tests use BrowserRig
// (browser_rig.h) instead.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "console/console.h"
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
  Console con{term, [this] { return io.Pending(); }};
  TestHost host;
  Program p{con, host, {}};

  const CellImage& Screen() const { return con.Image(); }

  // Runs a routine that ends the program; nothing when it returned instead.
  std::optional<ProgramExit> RunToExit(const std::function<void()>& routine) {
    return CatchExit(routine);
  }
};

}  // namespace filedesk::testing

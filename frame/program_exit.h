// Ending the process. Every way out unwinds to main() as a ProgramExit, so the
// terminal is given back on every path and tests can observe the exit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "console/console.h"

namespace filedesk {

struct ProgramExit {
  int Code = 0;
  // Code page 437 text that the operator must still read once the full-screen
  // view is gone (the disk-error message, the caret and C after Ctrl-Break).
  std::string Farewell;
  // One line for standard Error, when the run could not do its job.
  std::string Error;
  // The colours the farewell is drawn in, as the image had it; without one,
  // the terminal's normal ones.
  std::optional<std::uint8_t> FarewellAttr = std::nullopt;
};

// Exit codes of the host (the board reads them).
inline constexpr int kExitOk = 0;
inline constexpr int kExitNoResults = 1;
inline constexpr int kExitWrongCall = 2;  // the usual code for a wrong call
inline constexpr int kExitBreak = 255;

[[noreturn]] inline void QuitProgram(int code, std::string farewell = {},
                                     std::optional<std::uint8_t> farewell_attr = std::nullopt) {
  throw ProgramExit{code, std::move(farewell), {}, farewell_attr};
}

[[noreturn]] inline void QuitWithError(int code, std::string error) {
  throw ProgramExit{code, {}, std::move(error)};
}

// Runs a part of the program to its way out: the exit it took, the console's
// break as the exit after Ctrl-Break, or nothing when it returned instead.
inline std::optional<ProgramExit> CatchExit(const std::function<void()>& part) {
  try {
    part();
  } catch (const ProgramExit& exit) {
    return exit;
  } catch (const ConsoleBreak& brk) {
    return ProgramExit{kExitBreak, "^C\r\n", {}, brk.Attr};
  }
  return std::nullopt;
}

}  // namespace filedesk

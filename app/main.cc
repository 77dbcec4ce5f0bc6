// filedesk: a sysop's file desk for a bulletin board. The board starts it with a
// mode letter and an exchange file; the choice or the flagged paths go back into
// the exchange file.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "app/host_paths.h"
#include "app/startup.h"
#include "base/unique_fd.h"
#include "console/console.h"
#include "console/curses_terminal.h"
#include "console/signal_watcher.h"
#include "frame/program.h"
#include "host/io_error.h"
#include "host/linux_host.h"

namespace {

// Asks getcwd again with a doubled buffer (4096, 8192, ...) as long as it reports ERANGE, so a
// deep path is not cut. Any other failure, such as a directory that has been removed, gives "/",
// so the host options always hold an absolute path.
std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return "/";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace filedesk;
  const std::vector<std::string> params(argv + 1, argv + argc);
  if (const auto info = InfoText(params)) {
    if (WriteAll(STDOUT_FILENO, *info)) return kExitOk;
    // Kept at once: building the message below may change errno before strerror reads it.
    const int error = errno;
    WriteAll(STDERR_FILENO, std::string("filedesk: cannot write to standard output: ") +
                                std::strerror(error) + "; " + std::string(kCheckStandardOutput) +
                                "\n");
    return kExitNoResults;
  }
  // Answered before the terminal object exists, so this command works without one; nullopt means
  // the first parameter is not --host-paths.
  if (const auto code = HostPathsCommand(params)) return *code;

  // The order of these declarations matters: later objects and lambdas hold references to signals,
  // terminal and io_error, and destruction runs in reverse, so what is referred to outlives its
  // users.
  SignalWatcher signals;
  CursesTerminal terminal(signals);
  IoError io_error;
  Console con(terminal, [&io_error] { return io_error.Pending(); });
  HostOptions options{DriveMap::FromEnvironment(), WorkingDirectory(),
                      [&signals] { return signals.TerminateRequested(); },
                      [&terminal] { return terminal.BreakRequested(); }};
  LinuxHost host(std::move(options), io_error);
  Program program{con, host, {}};

  ProgramExit exit;
  try {
    exit = RunProgram(program, params);
  } catch (const std::bad_alloc&) {
    // This handler must stand before the std::exception one, which would catch bad_alloc too.
    exit = ProgramExit{kExitNoResults, {},
                       std::string("filedesk: out of memory: ") + std::strerror(ENOMEM) +
                           "; raise the memory limit of the board's doors (ulimit -v, the "
                           "service's limit) or free memory"};
  } catch (const std::exception& e) {
    exit = ProgramExit{kExitNoResults, {}, std::string("filedesk: ") + e.what()};
  }
  // The terminal is shut down before either write below, so that neither text goes out while
  // curses still has the screen.
  terminal.Shutdown(exit.Farewell, exit.FarewellAttr);
  WriteAll(STDOUT_FILENO, host.TakeDeferredStdout());
  if (!exit.Error.empty()) WriteAll(STDERR_FILENO, exit.Error + "\n");
  return exit.Code;
}

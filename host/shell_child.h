// The command interpreter as a child process on the controlling terminal.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace filedesk {

// The interpreter to run: comspec when it names an executable regular file by
// an absolute path, otherwise /bin/sh. Decided here, before the child changes
// directory, so that no file in the browsed directory can stand in for it.
std::string InterpreterFor(std::string_view comspec);

// The interpreter's arguments: "-c", the script, "filedesk" as the script's $0
// and argument as its one positional parameter $1. The argument stays apart
// from the script's text, so that nothing in it is read as shell syntax.
std::vector<std::string> InterpreterArguments(const std::string& interpreter,
                                              std::string_view script, std::string_view argument);

// Runs args (args[0] an absolute path) in host directory dir with the
// controlling terminal as its standard input, output and error, and waits
// until it ends. The child leads a process group of its own, which holds the
// terminal's foreground while it runs, so that the keys that send signals
// reach it alone. A child that stops is continued. When the child ends, or
// once terminate_requested says so, whatever is left of its group is ended
// (SIGTERM, then SIGKILL after a short grace), so that nothing it started
// draws over the browser or outlives the run. Returns the child's exit status,
// or -1 when it did not exit by itself (a signal ended it, it could not be
// started, or the terminate request ended it).
int RunShellChild(const std::vector<std::string>& args, const std::string& dir,
                  const std::function<bool()>& terminate_requested);

}  // namespace filedesk

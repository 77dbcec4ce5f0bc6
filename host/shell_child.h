// The command interpreter as a child process on the controlling terminal.
#pragma once

#include <functional>
#include <string>

namespace filedesk {

// Runs "interpreter -c command" in host directory dir with the controlling
// terminal as its standard input, output and error, and waits until it ends.
// A child that stops is continued; once terminate_requested says so, the child
// is asked to end (SIGTERM, once).
void RunShellChild(const std::string& interpreter, const std::string& command,
                   const std::string& dir, const std::function<bool()>& terminate_requested);

}  // namespace filedesk

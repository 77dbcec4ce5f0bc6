// The command interpreter as a child process on the controlling terminal.
#pragma once

#include <functional>
#include <string>

namespace filedesk {

// Runs "interpreter -c command" in host directory dir with the controlling
// terminal as its standard input, output and error, and waits until it ends.
// The child leads a process group of its own, which holds the terminal's
// foreground while it runs, so that the keys that send signals reach it alone.
// A child that stops is continued; once terminate_requested says so, the
// child's whole group is ended (SIGTERM, then SIGKILL after a short grace).
void RunShellChild(const std::string& interpreter, const std::string& command,
                   const std::string& dir, const std::function<bool()>& terminate_requested);

}  // namespace filedesk

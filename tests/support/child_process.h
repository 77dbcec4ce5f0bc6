// Runs part of a test in a forked child process and hands back what it reported:
// for what changes process-wide state (standard input and output, resource
// limits) and for cases that need a user whom permissions stop.
#pragma once

#include <functional>
#include <string>

namespace filedesk::testing {

// The uid and gid an unprivileged child runs as.
inline constexpr unsigned kUnprivilegedId = 65534;

struct ChildReport {
  std::string output;  // what the body returned
  int wait_status = 0;
  // The body returned normally (and nothing in the child failed).
  bool Ok() const;
};

// In a forked child: makes it kUnprivilegedId (groups included) when it runs as
// root. False when that fails.
bool DropToUnprivileged();

// Runs body in a forked child and returns its result through a pipe. The body
// must not use gtest assertions (their failures would not reach this process):
// it reports through what it returns. An exception it throws fails the child.
ChildReport RunInChild(const std::function<std::string()>& body);

// The same, with the child running as kUnprivilegedId when this process is
// root, so that file permissions apply to it as they do to an ordinary user.
// Paths it uses must be reachable by that user (TempTree's root is).
ChildReport RunUnprivileged(const std::function<std::string()>& body);

}  // namespace filedesk::testing

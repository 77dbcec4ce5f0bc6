/*
 * Runs a callable in a forked child and collects its text through a pipe and its fate through the
 * wait status. The parent reads to the end before it waits, since a child with more output than
 * the pipe holds would otherwise block forever.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "base/unique_fd.h"

namespace filedesk::testing {

namespace {

constexpr int kBodyThrew = 120;
constexpr int kCannotDrop = 121;

ChildReport Run(const std::function<std::string()>& body, bool unprivileged) {
  int fds[2];
  if (pipe(fds) != 0) return {"pipe failed", -1};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (unprivileged && !DropToUnprivileged()) _exit(kCannotDrop);
    int code = 0;
    try {
      WriteAll(fds[1], body());
    } catch (const std::exception& e) {
      WriteAll(fds[1], e.what());
      code = kBodyThrew;
    }
    _exit(code);  // no atexit handlers, no gtest teardown in the child
  }
  // While the parent held this write end, read would never report the end.
  close(fds[1]);
  ChildReport report;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    report.output.append(chunk, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  // A status of -1 doesn't count as a normal exit, so Ok is false.
  if (pid < 0 || waitpid(pid, &report.wait_status, 0) != pid) report.wait_status = -1;
  return report;
}

}  // namespace

bool DropToUnprivileged() {
  if (geteuid() != 0) return true;  // permissions already apply
  const gid_t gid = kUnprivilegedId;
  const uid_t uid = kUnprivilegedId;
  // The uid goes last: without root, the groups and gid could no longer be changed.
  return setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 &&
         setresuid(uid, uid, uid) == 0;
}

bool ChildReport::Ok() const { return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0; }

ChildReport RunInChild(const std::function<std::string()>& body) { return Run(body, false); }

ChildReport RunUnprivileged(const std::function<std::string()>& body) { return Run(body, true); }

}  // namespace filedesk::testing

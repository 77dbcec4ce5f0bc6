#include "host/shell_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "base/unique_fd.h"

namespace filedesk {

namespace {

using Clock = std::chrono::steady_clock;

// How long the child's group has to end after SIGTERM before SIGKILL.
constexpr auto kGrace = std::chrono::milliseconds(500);
constexpr auto kGraceStep = std::chrono::milliseconds(10);

// Signals the child must meet in their default state, whatever this program
// does with them, so that Ctrl-C, job control and pipes work for it.
constexpr int kChildSignals[] = {SIGINT,  SIGQUIT, SIGTERM, SIGHUP,  SIGWINCH, SIGTSTP,
                                 SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD, SIGCONT};

// The controlling terminal when this program's group holds its foreground, so
// that the child's group can be given it; -1 otherwise (no terminal, or the
// program runs in the background).
int OwnedTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0 && tcgetpgrp(fd) == getpgrp()) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// Gives the terminal's foreground to group. From the background it must be
// called with SIGTTOU blocked, or tcsetpgrp would stop the caller.
void GiveForeground(int tty, pid_t group) {
  if (tty >= 0) tcsetpgrp(tty, group);
}

// Runs in the forked child until exec, with every signal still blocked. All of
// it is async-signal-safe.
[[noreturn]] void BecomeChild(const std::string& dir, char* const argv[], sigset_t mask, int tty) {
  // A group of its own, in the terminal's foreground: Ctrl-C and Ctrl-Z typed
  // on the terminal reach the child and what it starts, never this program.
  setpgid(0, 0);
  GiveForeground(tty, getpid());
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (const int sig : kChildSignals) {
    sigaction(sig, &dfl, nullptr);
    sigdelset(&mask, sig);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  // Elsewhere the name the command was given would name another file, or none.
  if (chdir(dir.c_str()) != 0) _exit(127);
  const int stdio = open("/dev/tty", O_RDWR);
  if (stdio >= 0) {
    dup2(stdio, STDIN_FILENO);
    dup2(stdio, STDOUT_FILENO);
    dup2(stdio, STDERR_FILENO);
    if (stdio > STDERR_FILENO) close(stdio);
  }
  execv(argv[0], argv);
  _exit(127);
}

// Whether the process /proc/NAME/stat describes is in group and has not
// ended. The command name in parentheses may hold anything, so the fields are
// read after its last ")": state, parent, group.
bool RunningMemberOf(pid_t group, const char* name) {
  const std::string path = std::string("/proc/") + name + "/stat";
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  char buffer[512];
  const ssize_t n = fd ? read(fd.get(), buffer, sizeof buffer - 1) : -1;
  if (n <= 0) return false;  // gone meanwhile
  buffer[n] = '\0';
  const char* close = std::strrchr(buffer, ')');
  if (close == nullptr || close[1] != ' ' || close[2] == '\0') return false;
  const char state = close[2];
  char* end = nullptr;
  (void)std::strtol(close + 3, &end, 10);  // the parent
  const long member_of = std::strtol(end, &end, 10);
  return member_of == group && state != 'Z' && state != 'X';
}

// Whether a process of group still runs. One that has ended counts only while
// the system cannot tell: left to an init that never reaps it, it is a zombie
// for good, and waiting for it would only cost the grace.
bool GroupAlive(pid_t group) {
  if (kill(-group, 0) != 0 && errno != EPERM) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return true;
  while (const dirent* entry = readdir(proc.get()))
    if (std::isdigit(static_cast<unsigned char>(entry->d_name[0])) &&
        RunningMemberOf(group, entry->d_name))
      return true;
  return false;
}

// The child's group while it is ended, and whether its leader, the child, has
// been reaped yet.
struct GroupEnd {
  pid_t group = 0;
  bool leader_reaped = false;
  int exit_status = -1;  // the leader's, when it exited by itself

  void ReapLeader(int options) {
    if (leader_reaped) return;
    int status = 0;
    const pid_t reaped = waitpid(group, &status, options);
    leader_reaped = reaped == group || (reaped < 0 && errno != EINTR);
    if (reaped == group && WIFEXITED(status)) exit_status = WEXITSTATUS(status);
  }

  // Whether the group is gone within grace, the leader reaped on the way.
  bool GoneWithin(Clock::duration grace) {
    const auto deadline = Clock::now() + grace;
    for (;;) {
      ReapLeader(WNOHANG);
      if (leader_reaped && !GroupAlive(group)) return true;
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kGraceStep);
    }
  }
};

// Ends the child's whole group, what the child started included: SIGTERM (and
// SIGCONT, so that a stopped member sees it), then SIGKILL for whatever is
// still there once the grace has passed, and a grace more for it to go. The
// leader may still run (a terminate request) or have ended unreaped; it is
// reaped here, after the signals, so that they cannot reach a group that took
// over its id. Returns the leader's exit status, -1 when it did not exit.
int EndGroup(pid_t group) {
  kill(-group, SIGTERM);
  kill(-group, SIGCONT);
  GroupEnd end{group};
  if (end.GoneWithin(kGrace)) return end.exit_status;
  kill(-group, SIGKILL);
  // A process in an uninterruptible wait goes once that wait is over.
  (void)end.GoneWithin(kGrace);
  while (!end.leader_reaped) end.ReapLeader(0);
  return end.exit_status;
}

// Waits until the child has ended or a terminate request came. The child is
// left unreaped, so that its group keeps its id (no new process can take it)
// until whatever is left of the group has been ended. A stopped child is
// continued, in the terminal's foreground again should this program have been
// stopped and continued meanwhile (its shell then gave the foreground back to
// this program's group).
void WaitUntilChildEnds(pid_t child, int tty, const std::function<bool()>& terminate_requested) {
  // Checked before every wait, not only after EINTR: the signal may have come
  // between the fork and the first wait.
  while (!(terminate_requested && terminate_requested())) {
    siginfo_t info = {};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WSTOPPED | WNOWAIT) != 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (info.si_code != CLD_STOPPED) return;
    int status = 0;
    (void)waitpid(child, &status, WUNTRACED | WNOHANG);  // takes the stop's report
    // The program waits with the terminal lent out: a stopped child would hang it.
    if (tty >= 0 && tcgetpgrp(tty) == getpgrp()) GiveForeground(tty, child);
    kill(-child, SIGCONT);
  }
}

}  // namespace

std::string InterpreterFor(std::string_view comspec) {
  const std::string path(comspec);
  struct stat st = {};
  const bool usable = path.starts_with('/') && stat(path.c_str(), &st) == 0 &&
                      S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  return usable ? path : "/bin/sh";
}

std::vector<std::string> InterpreterArguments(const std::string& interpreter,
                                              std::string_view script, std::string_view argument) {
  return {interpreter, "-c", std::string(script), "filedesk", std::string(argument)};
}

int RunShellChild(const std::vector<std::string>& args, const std::string& dir,
                  const std::function<bool()>& terminate_requested) {
  std::vector<std::string> owned = args;  // execv takes them writable
  std::vector<char*> argv;
  argv.reserve(owned.size() + 1);
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int tty = OwnedTerminal();

  // Blocked around fork, so that no handler of this program runs in the child
  // before its signals are reset, and so that handing the terminal's foreground
  // over and back cannot stop either side.
  sigset_t all;
  sigset_t old_mask;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old_mask);
  const pid_t child = fork();
  if (child == 0) BecomeChild(dir, argv.data(), old_mask, tty);
  if (child > 0) {
    setpgid(child, child);  // also here: the child may not have run yet
    GiveForeground(tty, child);
  }
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  int exit_status = -1;
  if (child > 0) {
    WaitUntilChildEnds(child, tty, terminate_requested);
    exit_status = EndGroup(child);
  }

  sigprocmask(SIG_BLOCK, &all, &old_mask);
  GiveForeground(tty, getpgrp());
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  if (tty >= 0) close(tty);
  return exit_status;
}

}  // namespace filedesk

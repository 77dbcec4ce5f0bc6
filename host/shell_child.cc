#include "host/shell_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace filedesk {

namespace {

// Signals the child must meet in their default state, whatever this program
// does with them, so that Ctrl-C, job control and pipes work for it.
constexpr int kChildSignals[] = {SIGINT,   SIGQUIT, SIGTERM, SIGHUP,
                                 SIGWINCH, SIGTSTP, SIGPIPE, SIGCHLD};

// Runs in the forked child until exec. All of it is async-signal-safe but
// execvp's search of PATH, which is safe in a single-threaded program.
[[noreturn]] void BecomeChild(const std::string& dir, char* const argv[], sigset_t mask) {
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
  const int tty = open("/dev/tty", O_RDWR);
  if (tty >= 0) {
    dup2(tty, STDIN_FILENO);
    dup2(tty, STDOUT_FILENO);
    dup2(tty, STDERR_FILENO);
    if (tty > STDERR_FILENO) close(tty);
  }
  execvp(argv[0], argv);
  _exit(127);
}

// A stopped child is continued; a terminate request asks the child to end, once.
void WaitUntilChildEnds(pid_t child, const std::function<bool()>& terminate_requested) {
  bool asked_to_end = false;
  for (;;) {
    // Checked before every wait, not only after EINTR: the signal may have come
    // between the fork and the first wait.
    if (!asked_to_end && terminate_requested && terminate_requested()) {
      kill(child, SIGTERM);
      asked_to_end = true;
    }
    int status = 0;
    const pid_t reaped = waitpid(child, &status, WUNTRACED);
    if (reaped < 0 && errno == EINTR) continue;
    if (reaped < 0) return;
    // The program waits with the terminal lent out: a stopped child would hang it.
    if (WIFSTOPPED(status)) {
      kill(child, SIGCONT);
      continue;
    }
    return;
  }
}

}  // namespace

void RunShellChild(const std::string& interpreter, const std::string& command,
                   const std::string& dir, const std::function<bool()>& terminate_requested) {
  std::string arg0 = interpreter;
  std::string arg1 = "-c";
  std::string arg2 = command;
  char* const argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};

  // Blocked around fork, so that no handler of this program runs in the child
  // before its signals are reset.
  sigset_t all;
  sigset_t old_mask;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old_mask);
  // Ctrl-C and Ctrl-\ belong to the child while it runs.
  struct sigaction ignore {};
  struct sigaction old_int {};
  struct sigaction old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  const pid_t child = fork();
  if (child == 0) BecomeChild(dir, argv, old_mask);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  if (child > 0) WaitUntilChildEnds(child, terminate_requested);

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
}

}  // namespace filedesk

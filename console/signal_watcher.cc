#include "console/signal_watcher.h"

#include <fcntl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace filedesk {

namespace {

// Signal handlers can reach only static storage; these are the only such state.
volatile std::sig_atomic_t g_terminate = 0;
volatile std::sig_atomic_t g_resize = 0;
pid_t g_pid = 0;  // the process's own, for the stop
int g_wake_pipe[2] = {-1, -1};
int g_stop_fd = -1;  // readable while a SIGTSTP waits

struct sigaction g_previous[_NSIG];

// Every signal whose default ends the process, but for the crashes (the
// terminal's own handlers give the terminal back for those and let them end
// the process by their signal) and SIGPIPE, which is ignored.
std::vector<int> TerminatingSignals() {
  std::vector<int> signals = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO};
#ifdef SIGPWR
  signals.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  signals.push_back(SIGSTKFLT);
#endif
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) signals.push_back(signo);
  return signals;
}

void Wake() {
  const char byte = 1;
  [[maybe_unused]] const auto ignored = write(g_wake_pipe[1], &byte, 1);
}

extern "C" void OnTerminate(int) {
  const int saved_errno = errno;
  g_terminate = 1;
  Wake();
  errno = saved_errno;
}

constexpr int kRedrawing[] = {SIGWINCH, SIGCONT};

extern "C" void OnRedraw(int) {
  const int saved_errno = errno;
  g_resize = 1;
  Wake();
  errno = saved_errno;
}

// Only while the terminal is not held: SIGTSTP waits blocked while it is.
// kill, not raise: raise blocks every signal around the one it sends, and a
// continue held back there would be discarded by that stop.
extern "C" void OnStop(int) {
  const int saved_errno = errno;
  (void)kill(g_pid, SIGSTOP);
  errno = saved_errno;
}

sigset_t SignalSet(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : signals) sigaddset(&set, signo);
  return set;
}

bool StopWaiting() {
  sigset_t pending;
  return sigpending(&pending) == 0 && sigismember(&pending, SIGTSTP) == 1;
}

// Whether signo waits for process pid, from the SigPnd and ShdPnd lines of
// its /proc status (masks in hex, signal n at bit n - 1). True when they
// cannot be read: nothing is then known to have come.
bool PendingFor(pid_t pid, int signo) {
  char path[32];
  const int length = std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
  if (length <= 0) return true;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char text[4096];
  const ssize_t got = read(fd, text, sizeof text - 1);
  close(fd);
  if (got <= 0) return true;
  text[got] = 0;
  bool pending = false;
  for (const char* name : {"SigPnd:", "ShdPnd:"}) {
    const char* line = std::strstr(text, name);
    if (!line) return true;
    pending =
        pending || ((std::strtoull(line + std::strlen(name), nullptr, 16) >> (signo - 1)) & 1);
  }
  return pending;
}

// The child that stops the process for StopUnlessContinued: first the stop,
// then the look whether the SIGTSTP still waits. Gone, a continue came since
// it was sent, perhaps before the stop, and the stop may have discarded it
// (the kernel drops a pending SIGCONT when a stop signal is sent): the child
// sends a continue of its own. Every signal stays blocked in it, as at the
// fork.
[[noreturn]] void StopParentUnlessContinued(pid_t parent) {
  (void)kill(parent, SIGSTOP);
  if (!PendingFor(parent, SIGTSTP)) (void)kill(parent, SIGCONT);
  _exit(0);
}

void Install(int signo, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns to look at the flags
  sigaction(signo, &action, &g_previous[signo]);
}

void Restore(int signo) { sigaction(signo, &g_previous[signo], nullptr); }

}  // namespace

SignalWatcher::SignalWatcher() {
  if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  g_pid = getpid();
  const sigset_t stops = SignalSet({SIGTSTP});
  g_stop_fd = signalfd(-1, &stops, SFD_NONBLOCK | SFD_CLOEXEC);
  for (int signo : TerminatingSignals()) Install(signo, OnTerminate);
  for (int signo : kRedrawing) Install(signo, OnRedraw);
  Install(SIGTSTP, OnStop);
  // A reader that went away must show as a failed write, not end the process.
  Install(SIGPIPE, SIG_IGN);
}

SignalWatcher::~SignalWatcher() {
  for (int signo : TerminatingSignals()) Restore(signo);
  for (int signo : kRedrawing) Restore(signo);
  Restore(SIGTSTP);
  Restore(SIGPIPE);
  HoldTerminal(false);
  close(g_wake_pipe[0]);
  close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
  if (g_stop_fd >= 0) close(g_stop_fd);
  g_stop_fd = -1;
}

int SignalWatcher::WakeFd() const { return g_wake_pipe[0]; }

void SignalWatcher::Drain() {
  char buffer[64];
  while (read(g_wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

bool SignalWatcher::TerminateRequested() const { return g_terminate != 0; }

bool SignalWatcher::TakeResize() {
  if (!g_resize) return false;
  g_resize = 0;
  return true;
}

int SignalWatcher::StopFd() const { return g_stop_fd; }

void SignalWatcher::HoldTerminal(bool held) {
  const sigset_t stops = SignalSet({SIGTSTP});
  sigprocmask(held ? SIG_BLOCK : SIG_UNBLOCK, &stops, nullptr);
}

bool SignalWatcher::StopRequested() const { return StopWaiting(); }

// The waiting SIGTSTP is the request and the kernel's own mark: any continue
// that comes discards it, as it discards every pending stop signal. The stop
// comes from a child, which then looks at the mark (see there). However the
// wait for the child ends, a SIGTSTP still waiting came after the last
// continue: a request of its own.
void SignalWatcher::StopUnlessContinued() {
  if (!StopWaiting()) return;
  sigset_t all;
  sigfillset(&all);
  sigset_t saved;
  sigprocmask(SIG_BLOCK, &all, &saved);
  const pid_t child = fork();
  if (child == 0) StopParentUnlessContinued(g_pid);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  if (child < 0) {
    (void)kill(g_pid, SIGSTOP);  // without the child's look
    return;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace filedesk

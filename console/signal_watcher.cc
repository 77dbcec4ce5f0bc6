#include "console/signal_watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace filedesk {

namespace {

// Signal handlers can reach only static storage; these are the only such state.
volatile std::sig_atomic_t g_terminate = 0;
volatile std::sig_atomic_t g_resize = 0;
volatile std::sig_atomic_t g_stop = 0;
volatile std::sig_atomic_t g_terminal_held = 0;
int g_wake_pipe[2] = {-1, -1};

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

constexpr int kRedrawing[] = {SIGWINCH, SIGCONT};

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

extern "C" void OnRedraw(int) {
  const int saved_errno = errno;
  g_resize = 1;
  Wake();
  errno = saved_errno;
}

extern "C" void OnStop(int) {
  const int saved_errno = errno;
  if (g_terminal_held) {
    g_stop = 1;
    Wake();
  } else {
    SignalWatcher::StopProcess();
  }
  errno = saved_errno;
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
  close(g_wake_pipe[0]);
  close(g_wake_pipe[1]);
  g_wake_pipe[0] = g_wake_pipe[1] = -1;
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

void SignalWatcher::HoldTerminal(bool held) { g_terminal_held = held ? 1 : 0; }

bool SignalWatcher::TakeStopRequest() {
  if (!g_stop) return false;
  g_stop = 0;
  return true;
}

// raise fails only for a signal number that does not exist.
void SignalWatcher::StopProcess() { (void)raise(SIGSTOP); }

}  // namespace filedesk

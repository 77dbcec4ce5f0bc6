#include "console/signal_watcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace filedesk {

namespace {

// Signal handlers can reach only static storage; these are the only such state.
volatile std::sig_atomic_t g_terminate = 0;
volatile std::sig_atomic_t g_resize = 0;
int g_wake_pipe[2] = {-1, -1};

constexpr int kTerminating[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kRedrawing[] = {SIGWINCH, SIGCONT};

struct sigaction g_previous[64];

extern "C" void OnSignal(int signo) {
  const int saved_errno = errno;
  if (signo == SIGWINCH || signo == SIGCONT)
    g_resize = 1;
  else
    g_terminate = 1;
  const char byte = 1;
  [[maybe_unused]] const auto ignored = write(g_wake_pipe[1], &byte, 1);
  errno = saved_errno;
}

void Install(int signo) {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking wait returns to look at the flags
  sigaction(signo, &action, &g_previous[signo]);
}

}  // namespace

SignalWatcher::SignalWatcher() {
  if (pipe2(g_wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  for (int signo : kTerminating) Install(signo);
  for (int signo : kRedrawing) Install(signo);
  // A reader that went away must show as a failed write, not end the process.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &g_previous[SIGPIPE]);
}

SignalWatcher::~SignalWatcher() {
  for (int signo : kTerminating) sigaction(signo, &g_previous[signo], nullptr);
  for (int signo : kRedrawing) sigaction(signo, &g_previous[signo], nullptr);
  sigaction(SIGPIPE, &g_previous[SIGPIPE], nullptr);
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

}  // namespace filedesk

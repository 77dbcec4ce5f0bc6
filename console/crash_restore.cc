#include "console/crash_restore.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include "console/terminfo_dialect.h"

namespace filedesk {

namespace {

// Static storage, the one thing the handlers can reach.
struct EmergencyRestore {
  volatile int Fd = -1;
  struct termios Modes {};
  char Reset[1024] = {};
  std::size_t ResetLength = 0;
};
EmergencyRestore g_emergency;

// The crashes, and the two other signals whose default is a core dump that no
// key sends: a breakpoint trap and a bad system call.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

extern "C" void OnFatalSignal(int signo) {
  if (g_emergency.Fd >= 0) {
    tcsetattr(g_emergency.Fd, TCSANOW, &g_emergency.Modes);
    [[maybe_unused]] const auto ignored =
        write(g_emergency.Fd, g_emergency.Reset, g_emergency.ResetLength);
  }
  // Should either of these fail, the handler of a crash has nothing left to try.
  (void)signal(signo, SIG_DFL);
  (void)raise(signo);
}

// The bytes a crash sends, in this order: the pen reset, the alternate screen
// blanked and left, as on the way out, and the cursor shown. Parts that would
// not fit in room are left out, the least needed first (the blanking, then
// the pen), so that the normal screen and the cursor always come back.
std::string EmergencyResetText(std::size_t room) {
  struct Part {
    const char* Name;
    std::string Text;
    bool Kept = false;
  };
  std::array<Part, 4> parts = {{{"sgr0", {}}, {"clear", {}}, {"rmcup", {}}, {"cnorm", {}}}};
  for (Part& part : parts) part.Text = TerminfoString(part.Name);
  for (const std::size_t most_needed : {2, 3, 0, 1}) {
    Part& part = parts[most_needed];
    if (part.Text.size() > room) continue;
    part.Kept = true;
    room -= part.Text.size();
  }
  std::string text;
  for (const Part& part : parts)
    if (part.Kept) text += part.Text;
  return text;
}

}  // namespace

void ArmCrashRestore(int fd, const struct termios& found) {
  const std::string reset = EmergencyResetText(sizeof g_emergency.Reset);
  std::copy(reset.begin(), reset.end(), g_emergency.Reset);
  g_emergency.ResetLength = reset.size();
  g_emergency.Modes = found;
  g_emergency.Fd = fd;
  for (int signo : kFatalSignals) {
    struct sigaction current {};
    sigaction(signo, nullptr, &current);
    if (current.sa_handler != SIG_DFL) continue;  // a sanitizer's own handler stays
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    sigaction(signo, &action, nullptr);
  }
}

void DisarmCrashRestore() { g_emergency.Fd = -1; }

}  // namespace filedesk

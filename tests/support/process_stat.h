// A process as the system shows it from outside, from /proc/PID/stat and
// /proc/locks: what the tests of the viewer child, the ways out, the idle wait
// and the exchange file's lock look at.
#pragma once

#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

namespace filedesk::testing {

struct ProcessStat {
  char state = '?';  // 'R', 'S', 'T' stopped, 'Z' ended but not yet reaped, ...
  pid_t group = 0;
  pid_t terminal_foreground = 0;  // the foreground group of its terminal
  long cpu_ticks = 0;             // user and system time, in clock ticks
};

// The text of a /proc/PID/stat file, or nothing when it is none. The name in
// parentheses may hold blanks, so the fields are read from after its closing
// parenthesis: state, parent, group, session, terminal, foreground group,
// flags, four fault counts, user time, system time.
inline std::optional<ProcessStat> ParseProcessStat(const std::string& text) {
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(close + 1));
  ProcessStat stat;
  pid_t parent = 0;
  pid_t session = 0;
  int terminal = 0;
  fields >> stat.state >> parent >> stat.group >> session >> terminal >> stat.terminal_foreground;
  unsigned long skipped = 0;
  for (int n = 0; n < 5; ++n) fields >> skipped;  // flags and the fault counts
  long user = 0;
  long system = 0;
  fields >> user >> system;
  if (!fields) return std::nullopt;
  stat.cpu_ticks = user + system;
  return stat;
}

// Nothing when there is no such process.
inline std::optional<ProcessStat> ReadProcessStat(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  return ParseProcessStat(
      std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()));
}

inline char ProcessState(pid_t pid) {
  const auto stat = ReadProcessStat(pid);
  return stat ? stat->state : '?';
}

// The most memory the process has held resident so far (VmHWM in
// /proc/PID/status), in kB; nothing when there is no such process.
inline std::optional<long> PeakResidentKb(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    long kb = 0;
    if (fields >> kb) return kb;
  }
  return std::nullopt;
}

// The process has ended: it is gone, or only waits to be reaped.
inline bool ProcessEnded(pid_t pid) {
  const char state = ProcessState(pid);
  return state == '?' || state == 'Z';
}

// Whether pid waits for a lock that another holds: the kernel's list of locks
// shows its request with "->" before its number.
inline bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string mark = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("->") != std::string::npos && line.find(mark) != std::string::npos) return true;
  return false;
}

}  // namespace filedesk::testing

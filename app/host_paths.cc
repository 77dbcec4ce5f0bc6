#include "app/host_paths.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"
#include "frame/exchange_file.h"
#include "frame/program_exit.h"
#include "host/drive_map.h"

namespace filedesk {

namespace {

constexpr std::string_view kEndLine = "**";

int DriveOf(char letter) {
  if (letter >= 'A' && letter <= 'Z') return letter - 'A';
  if (letter >= 'a' && letter <= 'z') return letter - 'a';
  return -1;
}

bool StartsWithDrive(std::string_view line) {
  return line.size() >= 3 && DriveOf(line[0]) >= 0 && line[1] == ':' && line[2] == '\\';
}

bool HoldsControlByte(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// An empty step, "." or "..": the browser writes none of them, and ".." would
// name a file outside the drive's root.
bool HoldsStepOutsideTheWalk(std::string_view below_root) {
  while (true) {
    const std::size_t sep = below_root.find('\\');
    const std::string_view step = below_root.substr(0, sep);
    if (step.empty() || step == "." || step == "..") return true;
    if (sep == std::string_view::npos) return false;
    below_root.remove_prefix(sep + 1);
  }
}

// Why the path below the root cannot be a flagged path, or an empty text.
std::string WhyNotBelowRoot(std::string_view below_root) {
  if (below_root.empty()) return "names no file: nothing follows the drive";
  if (HoldsControlByte(below_root)) return "not a flagged path: it holds a control character";
  // No host name holds a slash: one here would be a separator on the host.
  if (below_root.find('/') != std::string_view::npos) return "not a flagged path: it holds a slash";
  if (HoldsStepOutsideTheWalk(below_root))
    return "not a flagged path: it holds an empty step, \".\" or \"..\"";
  return {};
}

// The input's lines, each without its LF and a CR right before it; the last
// one may end at the end of the input.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line; nothing at the end of the input or on a read error.
  std::optional<std::string> Next() {
    std::size_t lf;
    while ((lf = buffer_.find('\n')) == std::string::npos && Fill()) {
    }
    if (lf == std::string::npos && buffer_.empty()) return std::nullopt;
    std::string line = buffer_.substr(0, lf);
    buffer_.erase(0, lf == std::string::npos ? lf : lf + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  // The errno of a failed read, 0 when the input ended normally.
  int Error() const { return errno_; }

 private:
  bool Fill() {
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd_, chunk, sizeof chunk)) < 0 && errno == EINTR) {
    }
    if (n < 0) errno_ = errno;
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  std::string buffer_;
  int errno_ = 0;
};

class Complaints {
 public:
  Complaints(std::string_view input_name, int err_fd) : input_name_(input_name), err_fd_(err_fd) {}

  void AtLine(int number, std::string_view why) {
    AboutInput("line " + std::to_string(number) + ": " + std::string(why));
  }
  void AboutInput(const std::string& why) { Say(input_name_ + ": " + why); }
  void Say(const std::string& text) {
    WriteAll(err_fd_, "filedesk: " + text + "\n");
    any_ = true;
  }
  bool Any() const { return any_; }

 private:
  std::string input_name_;
  int err_fd_;
  bool any_ = false;
};

// Prints each line's host path or complains about it, up to the "**" line.
// Whether the "**" line came; false too when the output failed.
bool PrintLines(LineReader& lines, const DrivePaths& drives, int out_fd, Complaints& complaints) {
  for (int number = 1;; ++number) {
    const std::optional<std::string> line = lines.Next();
    if (!line) {
      if (lines.Error() != 0)
        complaints.AboutInput(std::string("cannot read: ") + std::strerror(lines.Error()));
      else
        complaints.AtLine(number, "the results end without the ** line");
      return false;
    }
    if (*line == kEndLine) return true;
    const HostPathOrWhy host = HostPathOfLine(*line, drives);
    if (!host.Why.empty()) {
      complaints.AtLine(number, host.Why);
    } else if (!WriteAll(out_fd, host.Path + "\n")) {
      complaints.Say(std::string("cannot write the host paths: ") + std::strerror(errno));
      return false;
    }
  }
}

bool NamesStandardInput(const std::string& name) { return name.empty() || name == "-"; }

}  // namespace

HostPathOrWhy HostPathOfLine(std::string_view line, const DrivePaths& drives) {
  if (!StartsWithDrive(line))
    return {{},
            "not a flagged path: it does not begin with a drive letter, a colon and a backslash"};
  const int drive = DriveOf(line[0]);
  if (!drives.Exists(drive))
    return {{}, std::string("drive ") + static_cast<char>('A' + drive) + ": does not exist"};
  const std::string_view below_root = WithoutPadBlanks(line.substr(3));
  if (std::string why = WhyNotBelowRoot(below_root); !why.empty()) return {{}, why};
  return {drives.HostPathBelowRoot(drive, below_root), {}};
}

int PrintHostPaths(int in_fd, std::string_view input_name, const DrivePaths& drives, int out_fd,
                   int err_fd) {
  LineReader lines(in_fd);
  Complaints complaints(input_name, err_fd);
  PrintLines(lines, drives, out_fd, complaints);
  return complaints.Any() ? kExitNoResults : kExitOk;
}

std::optional<int> HostPathsCommand(const std::vector<std::string>& params) {
  if (params.empty() || params[0] != "--host-paths") return std::nullopt;
  // A closed output is a write failure, reported, as in every other mode.
  // signal fails only for a signal number that does not exist.
  (void)signal(SIGPIPE, SIG_IGN);
  const DrivePaths drives(DriveMap::FromEnvironment());
  const std::string file = params.size() > 1 ? params[1] : std::string();
  if (NamesStandardInput(file))
    return PrintHostPaths(STDIN_FILENO, "standard input", drives, STDOUT_FILENO, STDERR_FILENO);
  const UniqueFd in(open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) {
    WriteAll(STDERR_FILENO, "filedesk: " + file + ": cannot open: " + std::strerror(errno) + "\n");
    return kExitNoResults;
  }
  return PrintHostPaths(in.get(), file, drives, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace filedesk

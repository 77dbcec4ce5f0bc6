#include "app/host_paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/unique_fd.h"
#include "frame/exchange_file.h"
#include "frame/program_exit.h"
#include "host/drive_map.h"
#include "host/host_name.h"
#include "host/io_error.h"

namespace filedesk {

namespace {

constexpr std::string_view kEndLine = "**";
// What to do about a line or a file that holds no results of the browser.
constexpr std::string_view kGiveResults =
    "; give it the exchange file as modes V, D and U leave it";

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

// The browser flags only files that are there; a board's script sends or
// deletes what is printed, so a path that names no file now (one deleted
// since, or another file under other drive variables) is not printed.
std::string WhyNoFile(const std::string& host_path) {
  struct stat st;
  if (stat(host_path.c_str(), &st) != 0)
    return "names no existing file: " + host_path + ": " + std::strerror(errno) +
           "; it was deleted since it was flagged, or the drive variables differ from the "
           "browser's";
  if (!S_ISREG(st.st_mode))
    return "names no existing file: " + host_path + ": it is not a file; the browser flags files";
  return {};
}

// The input's lines, each without its LF and a CR right before it; the last
// one may end at the end of the input. Each byte is searched for a line end
// once, and a line longer than kHostPathsLineMax is not read on.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}

  // The next line; nothing at the end of the input, on a read error, or when
  // the line is too long.
  std::optional<std::string> Next() {
    std::size_t lf;
    while ((lf = FindLineEnd()) == std::string::npos && !TooLong() && Fill()) {
    }
    const std::size_t end = lf == std::string::npos ? buffer_.size() : lf;
    if (end - begin_ > kLineWithCrMax) too_long_ = true;
    if (too_long_ || (lf == std::string::npos && begin_ == buffer_.size())) return std::nullopt;
    std::string line = buffer_.substr(begin_, end - begin_);
    begin_ = scanned_ = lf == std::string::npos ? end : lf + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  // The errno of a failed read, 0 when the input ended normally.
  int Error() const { return errno_; }
  // Whether the reading stopped at a line longer than kHostPathsLineMax.
  bool TooLong() const { return too_long_ || buffer_.size() - begin_ > kLineWithCrMax; }

 private:
  // The CR of a CR LF line end is no part of the line.
  static constexpr std::size_t kLineWithCrMax = kHostPathsLineMax + 1;

  // Searches only the bytes not searched before.
  std::size_t FindLineEnd() {
    const std::size_t lf = buffer_.find('\n', scanned_);
    scanned_ = lf == std::string::npos ? buffer_.size() : lf;
    return lf;
  }

  // Drops the lines handed out, then appends what one read gives.
  bool Fill() {
    buffer_.erase(0, begin_);
    scanned_ -= begin_;
    begin_ = 0;
    char chunk[16384];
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
  std::size_t begin_ = 0;    // where the next line starts
  std::size_t scanned_ = 0;  // from begin_ up to here no line end was found
  bool too_long_ = false;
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
    WriteAll(err_fd_, LogLine("filedesk: " + text) + "\n");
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
      if (lines.TooLong())
        complaints.AtLine(number, "longer than " + std::to_string(kHostPathsLineMax) +
                                      " bytes, more than any line the browser writes" +
                                      std::string(kGiveResults));
      else if (lines.Error() != 0)
        complaints.AboutInput(std::string("cannot read: ") + std::strerror(lines.Error()) +
                              std::string(kGiveResults));
      else
        complaints.AtLine(number,
                          "the results end without the ** line; the browser wrote none into "
                          "it (its exit code was not 0), or it was cut short");
      return false;
    }
    if (*line == kEndLine) return true;
    const HostPathOrWhy host = HostPathOfLine(*line, drives);
    if (!host.Why.empty()) {
      complaints.AtLine(number, host.Why);
    } else if (!WriteAll(out_fd, host.Path + "\n")) {
      complaints.Say(std::string("cannot write the host paths: ") + std::strerror(errno) + "; " +
                     std::string(kCheckStandardOutput));
      return false;
    }
  }
}

bool NamesStandardInput(const std::string& name) { return name.empty() || name == "-"; }

}  // namespace

HostPathOrWhy HostPathOfLine(std::string_view line, const DrivePaths& drives) {
  if (!StartsWithDrive(line))
    return {{},
            "not a flagged path: it does not begin with a drive letter, a colon and a backslash" +
                std::string(kGiveResults)};
  const int drive = DriveOf(line[0]);
  const char letter = static_cast<char>('A' + drive);
  if (!drives.Exists(drive))
    return {{},
            std::string("drive ") + letter + ": does not exist; set FILEDESK_DRIVE_" + letter +
                " to its directory, as the browser had it"};
  const std::string_view below_root = WithoutPadBlanks(line.substr(3));
  if (std::string why = WhyNotBelowRoot(below_root); !why.empty())
    return {{}, why + std::string(kGiveResults)};
  std::string path = drives.HostPathBelowRoot(drive, below_root);
  if (std::string why = WhyNoFile(path); !why.empty()) return {{}, why};
  return {std::move(path), {}};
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
    WriteAll(STDERR_FILENO, LogLine("filedesk: " + file + ": cannot open: " + std::strerror(errno) +
                                    "; give it the exchange file the browser wrote") +
                                "\n");
    return kExitNoResults;
  }
  return PrintHostPaths(in.get(), file, drives, STDOUT_FILENO, STDERR_FILENO);
}

}  // namespace filedesk

#include "host/text_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "host/io_error.h"

namespace filedesk {

TextFile::TextFile() = default;
TextFile::TextFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
TextFile::TextFile(TextFile&&) noexcept = default;
TextFile& TextFile::operator=(TextFile&&) noexcept = default;
TextFile::~TextFile() = default;

namespace {

constexpr std::size_t kFileBuffer = std::size_t{64} * 1024;
constexpr char kEndOfText = 26;

std::string DirName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool IsPathError(int errno_value) {
  return errno_value == ENOENT || errno_value == ENOTDIR || errno_value == ENAMETOOLONG ||
         errno_value == ELOOP;
}

// 3 when the way to the file is wrong, 5 for whatever else stops it.
IoFailure PathOrAccessFailure(int errno_value) {
  return FailureFromErrno(IsPathError(errno_value) ? kPathNotFound : kAccessDenied, errno_value);
}

// A missing file is 2 when its directory is there, 3 when the way to it is not.
IoFailure OpenFailure(const std::string& path, int errno_value) {
  if (errno_value != ENOENT) return PathOrAccessFailure(errno_value);
  struct stat st;
  const std::string dir = DirName(path);
  const bool dir_there = stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return FailureFromErrno(dir_there ? kFileNotFound : kPathNotFound, errno_value);
}

IoFailure WriteFailure(int errno_value) { return FailureFromErrno(kDiskWriteError, errno_value); }

bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// The file a name stands for once its symbolic links are followed; the name
// itself when it is no link (or names nothing yet).
std::string LinkTarget(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n <= 0) break;
    std::string next(target, static_cast<std::size_t>(n));
    if (next.front() != '/') next.insert(0, DirName(path) + "/");
    path = std::move(next);
  }
  return path;
}

// What umask leaves of 0666, the mode a newly created file gets. Reading the
// umask means setting it; the process is single-threaded.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// While it lives, a write to a pipe nobody reads any more fails with EPIPE
// instead of ending the process: that is a write error like any other.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_, &old_mask_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
  ~PipeSignalHeld() {
    // Takes back the SIGPIPE a failed write raised, so it is not delivered once unblocked.
    const timespec no_wait = {};
    if (!was_pending_) sigtimedwait(&pipe_, nullptr, &no_wait);
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_mask_;
  bool was_pending_ = false;
};

IoResult WriteWhole(int fd, std::string_view text) {
  const PipeSignalHeld held;
  if (!WriteAll(fd, text)) return WriteFailure(errno);
  return std::nullopt;
}

// For one line read from a terminal: Enter gives CR (not LF) and ends the line,
// so the line reads as it would from a file. The settings come back after.
class TerminalLineMode {
 public:
  explicit TerminalLineMode(int fd) : fd_(fd) {
    if (fd_ < 0 || tcgetattr(fd_, &saved_) != 0) {
      fd_ = -1;
      return;
    }
    termios mode = saved_;
    mode.c_iflag &= ~(ICRNL | IGNCR);
    mode.c_cc[VEOL] = '\r';  // without it a canonical read would wait for a LF
    if (tcsetattr(fd_, TCSANOW, &mode) != 0) fd_ = -1;
  }
  TerminalLineMode(const TerminalLineMode&) = delete;
  TerminalLineMode& operator=(const TerminalLineMode&) = delete;
  ~TerminalLineMode() {
    if (fd_ >= 0) tcsetattr(fd_, TCSANOW, &saved_);
  }

 private:
  int fd_;
  termios saved_{};
};

}  // namespace

IoResult TextReader::Open(const std::string& host_path) {
  if (host_path.empty()) {
    fd_ = STDIN_FILENO;
  } else {
    if (HoldsNul(host_path)) return FailureFromErrno(kFileNotFound, ENOENT);
    owned_ = UniqueFd(open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!owned_) return OpenFailure(host_path, errno);
    fd_ = owned_.get();
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) st.st_mode = 0;  // unknown: read it like a pipe
  const bool regular = S_ISREG(st.st_mode);
  if (S_ISDIR(st.st_mode)) return FailureFromErrno(kAccessDenied, EISDIR);
  // Standard input is shared with whoever started us: take only the line.
  buffer_.resize(regular && owned_ ? kFileBuffer : 1);
  terminal_ = isatty(fd_);
  return std::nullopt;
}

// A line is the bytes before the first CR, byte 26 or end of file, of which
// the first max are kept. A LF alone ends no line; a LF right after the CR is
// part of the line end and is skipped when the next line is read, so a read
// from a terminal or pipe never waits for it. Byte 26 ends the file.
IoResult TextReader::ReadLine(int max, std::string& line) {
  line.clear();
  const TerminalLineMode line_mode(terminal_ ? fd_ : -1);
  const std::size_t keep = max > 0 ? static_cast<std::size_t>(max) : 0;
  for (;;) {
    const int byte = NextByte();
    if (byte == kError) return FailureFromErrno(kDiskReadError, read_errno_);
    if (byte == kEnd) return std::nullopt;
    if (std::exchange(lf_pending_, false) && byte == '\n') continue;
    // An Enter typed on a terminal before this read began arrived while the
    // terminal still turned it into a line feed: there a line feed ends the
    // line too.
    if (byte == '\r' || (terminal_ && byte == '\n')) {
      lf_pending_ = byte == '\r';
      return std::nullopt;
    }
    if (byte == kEndOfText) {
      at_end_ = true;
      return std::nullopt;
    }
    if (line.size() < keep) line += static_cast<char>(byte);
  }
}

int TextReader::NextByte() {
  if (at_end_) return kEnd;
  if (pos_ == len_ && !Fill()) return at_end_ ? kEnd : kError;
  return static_cast<unsigned char>(buffer_[pos_++]);
}

bool TextReader::Fill() {
  for (;;) {
    if (give_up_ && give_up_()) {
      read_errno_ = EINTR;
      return false;
    }
    const ssize_t n = read(fd_, buffer_.data(), buffer_.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read_errno_ = errno;
      return false;
    }
    at_end_ = n == 0;
    pos_ = 0;
    len_ = static_cast<std::size_t>(n);
    return n > 0;
  }
}

TextWriter::~TextWriter() {
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
}

// A regular file (or a name not there yet) is replaced on Finish by a new file
// written beside it; anything else that exists (a device, a FIFO) is written in
// place. A symbolic link stays a link: the file it points to is replaced.
IoResult TextWriter::Create(const std::string& host_path) {
  if (host_path.empty()) {
    target_ = Target::kStdout;
    return std::nullopt;
  }
  if (HoldsNul(host_path)) return PathOrAccessFailure(ENOENT);
  final_path_ = LinkTarget(host_path);
  struct stat st;
  if (stat(final_path_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return OpenInPlace();
    // A file the user may not write stays as it is, as it would on any system
    // that writes in place.
    if (faccessat(AT_FDCWD, final_path_.c_str(), W_OK, AT_EACCESS) != 0)
      return PathOrAccessFailure(errno);
    mode_ = st.st_mode & 07777;
  } else if (errno == ENOENT) {
    mode_ = NewFileMode();
  } else {
    return PathOrAccessFailure(errno);
  }
  return MakeTemporary();
}

IoResult TextWriter::OpenInPlace() {
  fd_ = UniqueFd(open(final_path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
  if (!fd_) return PathOrAccessFailure(errno);
  target_ = Target::kInPlace;
  return std::nullopt;
}

// The new file goes in the same directory so that the rename cannot cross file
// systems; a short fixed prefix keeps its name within the host's limit.
IoResult TextWriter::MakeTemporary() {
  std::string path = DirName(final_path_) + "/.filedesk-XXXXXX";
  fd_ = UniqueFd(mkostemp(path.data(), O_CLOEXEC));
  if (!fd_) return PathOrAccessFailure(errno);
  temp_path_ = std::move(path);
  target_ = Target::kReplace;
  return std::nullopt;
}

void TextWriter::WriteLine(std::string_view text) {
  text_ += text;
  text_ += "\r\n";
}

IoResult TextWriter::Finish(std::string& deferred_stdout) {
  switch (target_) {
    case Target::kStdout:
      if (isatty(STDOUT_FILENO)) {
        deferred_stdout += text_;
        return std::nullopt;
      }
      return WriteWhole(STDOUT_FILENO, text_);
    case Target::kInPlace: {
      IoResult failure = WriteWhole(fd_.get(), text_);
      if (fd_.Close() != 0 && !failure) failure = WriteFailure(errno);
      return failure;
    }
    case Target::kReplace: return Replace();
  }
  return std::nullopt;
}

// Only a new file that is whole and on disk takes the name; on any failure the
// destructor removes it and the old file stays as it was.
IoResult TextWriter::Replace() {
  if (IoResult failure = WriteWhole(fd_.get(), text_)) return failure;
  if (fsync(fd_.get()) != 0) return WriteFailure(errno);
  if (fchmod(fd_.get(), mode_) != 0) return WriteFailure(errno);
  if (fd_.Close() != 0) return WriteFailure(errno);
  if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) return WriteFailure(errno);
  temp_path_.clear();
  return std::nullopt;
}

}  // namespace filedesk

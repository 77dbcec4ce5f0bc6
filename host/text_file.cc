#include "host/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "host/io_error.h"
#include "host/link_rule.h"

namespace filedesk {

TextFile::TextFile() = default;
TextFile::TextFile(std::unique_ptr<State> state) : state_(std::move(state)) {}
TextFile::TextFile(TextFile&&) noexcept = default;
TextFile& TextFile::operator=(TextFile&&) noexcept = default;
TextFile::~TextFile() = default;

namespace {

constexpr std::size_t kFileBuffer = std::size_t{64} * 1024;
constexpr char kEndOfText = 26;

// A missing file is 2 when its directory is there, 3 when the way to it is not.
IoFailure OpenFailure(const std::string& path, int errno_value) {
  if (errno_value != ENOENT) return PathOrAccessFailure(errno_value);
  struct stat st;
  const std::string dir = DirName(path);
  const bool dir_there = stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return FailureFromErrno(dir_there ? kFileNotFound : kPathNotFound, errno_value);
}

IoFailure ReadFailureAt(IoFailure failure, const std::string& path) {
  return About(std::move(failure), IoSubject::kTextRead, path);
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
  path_ = host_path;
  if (host_path.empty()) {
    fd_ = STDIN_FILENO;
  } else {
    if (HoldsNul(host_path)) return ReadFailureAt(FailureFromErrno(kFileNotFound, ENOENT), path_);
    if (IoResult failure = OpenOwned()) return ReadFailureAt(std::move(*failure), path_);
    fd_ = owned_.get();
  }
  struct stat st;
  if (fstat(fd_, &st) != 0) st.st_mode = 0;  // unknown: read it like a pipe
  if (S_ISDIR(st.st_mode)) return ReadFailureAt(FailureFromErrno(kAccessDenied, EISDIR), path_);
  // Standard input is shared with whoever started us: take only the line.
  buffer_.resize(owned_ ? kFileBuffer : 1);
  terminal_ = isatty(fd_);
  return std::nullopt;
}

// The file is read where its symbolic links lead, as far as the link rule lets
// them be followed. Opening a FIFO waits for its writer. A signal that only
// asks for attention (a window change) does not end that wait; one that ends
// the run does.
IoResult TextReader::OpenOwned() {
  std::string end;
  if (!LinksMayBeFollowed(path_, end)) return RefusedLinkFailure();
  for (;;) {
    if (give_up_ && give_up_()) return FailureFromErrno(kDiskReadError, EINTR);
    const int follow = IsOpenFileLink(end) ? 0 : O_NOFOLLOW;
    owned_ = UniqueFd(open(end.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | follow));
    if (owned_) return std::nullopt;
    if (errno != EINTR) return OpenFailure(end, errno);
  }
}

// A line is the bytes before the first line end (see EndsLine), byte 26 or
// end of file, of which the first max are kept. A LF right after a CR is part
// of the line end and is skipped when the next line is read, so a read from a
// terminal or pipe never waits for it. Byte 26 ends the file.
IoResult TextReader::ReadLine(int max, LineEnds ends, std::string& line) {
  line.clear();
  const TerminalLineMode line_mode(terminal_ ? fd_ : -1);
  if (IoResult failure = SkipRestOfLine()) return failure;
  const std::size_t keep = max > 0 ? static_cast<std::size_t>(max) : 0;
  for (;;) {
    if (line.size() == keep) {
      cut_line_ = ends;
      return std::nullopt;
    }
    const int byte = NextByte();
    if (byte == kError) return ReadFailure();
    if (byte == kEnd) return std::nullopt;
    if (std::exchange(lf_pending_, false) && byte == '\n') continue;
    if (EndsLine(byte, ends)) {
      TakeLineEnd(byte);
      return std::nullopt;
    }
    line += static_cast<char>(byte);
  }
}

// The rest of a line cut short is read only from a terminal: there the
// operator typed it and ended it with Enter, and left unread it would reach
// the browser as keys, or the shell as a command. From anything else the
// reading stops at the command: a pipe's writer may send on for ever.
void TextReader::Close() {
  if (!terminal_) return;
  const TerminalLineMode line_mode(fd_);
  SkipRestOfLine();  // a failure here leaves nothing undone that matters
}

// An Enter typed on a terminal before a read began arrived while the terminal
// still turned it into a line feed: there a line feed ends a text line too. A
// command line ends at a line feed, as a board on Linux writes it, and at a
// NUL, which would cut the command short when it is handed to the interpreter.
bool TextReader::EndsLine(int byte, LineEnds ends) const {
  if (byte == '\r' || byte == kEndOfText) return true;
  if (ends == LineEnds::kCommand) return byte == '\n' || byte == '\0';
  return terminal_ && byte == '\n';
}

void TextReader::TakeLineEnd(int byte) {
  if (byte == kEndOfText) at_end_ = true;
  lf_pending_ = byte == '\r';
}

// Reads on to the end of the line the last read cut at max.
IoResult TextReader::SkipRestOfLine() {
  if (!cut_line_) return std::nullopt;
  const LineEnds ends = *std::exchange(cut_line_, std::nullopt);
  for (;;) {
    const int byte = NextByte();
    if (byte == kError) return ReadFailure();
    if (byte == kEnd) return std::nullopt;
    if (EndsLine(byte, ends)) {
      TakeLineEnd(byte);
      return std::nullopt;
    }
  }
}

IoFailure TextReader::ReadFailure() const {
  return ReadFailureAt(FailureFromErrno(kDiskReadError, read_errno_), path_);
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

}  // namespace filedesk

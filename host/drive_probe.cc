#include "host/drive_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>

namespace filedesk {

std::int64_t FileSystemBytes(std::uint64_t blocks, std::uint64_t block_size) {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(blocks, block_size, &bytes) || bytes > kLargest) bytes = kLargest;
  return static_cast<std::int64_t>(bytes);
}

RootSpace AskRootSpace(const std::string& root) {
  RootSpace space;
  space.Root = LookAtRoot(root);
  if (space.Root.Error != 0) return space;
  struct statvfs st;
  if (statvfs(root.c_str(), &st) != 0) {
    space.SpaceError = errno;
    return space;
  }
  space.Size = FileSystemBytes(st.f_blocks, st.f_frsize);
  space.Free = FileSystemBytes(st.f_bavail, st.f_frsize);
  return space;
}

namespace {

// The child: asks, writes the answer in one piece (it is far below the size
// a pipe writes whole) and ends. It keeps no descriptor but the pipe's, so a
// child stuck in the kernel holds neither the terminal nor the exchange file.
[[noreturn]] void RunProbeChild(const std::string& root, int answer_fd) {
  if (answer_fd > 0) close_range(0, static_cast<unsigned>(answer_fd) - 1, 0);
  close_range(static_cast<unsigned>(answer_fd) + 1, UINT_MAX, 0);
  const RootSpace space = AskRootSpace(root);
  const ssize_t written = write(answer_fd, &space, sizeof space);
  _exit(written == static_cast<ssize_t>(sizeof space) ? 0 : 1);
}

}  // namespace

DriveProbe::DriveProbe(const std::string& root) : deadline_(Clock::now() + kAnswerTime) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    answer_ = AskRootSpace(root);
    return;
  }
  // Every signal stays blocked in the child: no handler of this program may
  // run there, and only SIGKILL ends it before it has answered.
  sigset_t all;
  sigset_t old_mask;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &old_mask);
  child_ = fork();
  if (child_ == 0) RunProbeChild(root, fds[1]);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  close(fds[1]);
  if (child_ < 0) {
    close(fds[0]);
    answer_ = AskRootSpace(root);
    return;
  }
  fd_ = fds[0];
}

// A child that answered has ended or is about to: it is reaped. One that has
// not is killed; if the kernel holds it, it stays behind (and, once it ends,
// a zombie until this program ends) rather than this program waiting for it.
DriveProbe::~DriveProbe() {
  if (fd_ >= 0) close(fd_);
  if (child_ <= 0) return;
  int status = 0;
  if (!answer_) {
    kill(child_, SIGKILL);
    waitpid(child_, &status, WNOHANG);
    return;
  }
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool DriveProbe::ReadAnswer() {
  RootSpace space;
  const ssize_t got = read(fd_, &space, sizeof space);
  if (got == static_cast<ssize_t>(sizeof space)) answer_ = space;
  return got >= 0 || errno != EINTR;  // whole, short (the child failed) or at its end
}

std::optional<RootSpace> DriveProbe::Answer(const std::function<bool()>& give_up) {
  while (!answer_ && fd_ >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now());
    if (left.count() <= 0 || (give_up && give_up())) return std::nullopt;
    pollfd pfd{fd_, POLLIN, 0};
    const int ready = poll(&pfd, 1, static_cast<int>(std::min(left, kBreakLook).count()));
    if (ready > 0 && ReadAnswer()) break;
  }
  return answer_;
}

}  // namespace filedesk

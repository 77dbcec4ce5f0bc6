/*
 * Runs a file system program as a child process, mounted on a directory of the test's own tree,
 * and steers it with signals. The constructor waits until the mount appears; when it gives up, it
 * leaves the reason in why_ instead of throwing. The destructor unmounts and reaps the child.
 */
#include "tests/support/slow_drive.h"

#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace filedesk::testing {

namespace {

// Whether path is the root of a mount other than its parent's.
bool MountedAt(const std::string& path) {
  // An unmounted directory shares its parent's device number. A failing stat counts as not
  // mounted.
  struct stat st;
  struct stat parent;
  return stat(path.c_str(), &st) == 0 && stat((path + "/..").c_str(), &parent) == 0 &&
         st.st_dev != parent.st_dev;
}

}  // namespace

SlowDrive::SlowDrive(int files, int delay_ms)
    : root_(tree_.MakeDir("mnt")), log_(tree_.Path("operations.log")) {
#ifndef FILEDESK_SLOW_FS
  (void)files;
  (void)delay_ms;
  why_ = "filedesk_slow_fs was not built (libfuse3-dev missing)";
#else
  if (geteuid() != 0) {
    why_ = "mounting a FUSE file system needs root";
    return;
  }
  if (access("/dev/fuse", R_OK | W_OK) != 0) {
    why_ = "no /dev/fuse on this machine";
    return;
  }
  const std::string files_arg = std::to_string(files);
  const std::string delay_arg = std::to_string(delay_ms);
  daemon_ = fork();
  if (daemon_ == 0) {
    execl(FILEDESK_SLOW_FS, FILEDESK_SLOW_FS, root_.c_str(), files_arg.c_str(), delay_arg.c_str(),
          log_.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!MountedAt(root_) && std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(daemon_, &status, WNOHANG) == daemon_) {
      // The child is already reaped, so the destructor must not signal or wait for its old pid.
      daemon_ = -1;
      why_ = "filedesk_slow_fs could not mount (exit status " + std::to_string(status) + ")";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  mounted_ = MountedAt(root_);
  if (!mounted_) why_ = "filedesk_slow_fs did not mount within 5 s";
#endif
}

SlowDrive::~SlowDrive() {
  if (daemon_ <= 0) return;
  AnswerAgain();
  // MNT_DETACH takes the mount out of the tree even while files on it are open.
  if (mounted_) umount2(root_.c_str(), MNT_DETACH);
  kill(daemon_, SIGTERM);
  int status = 0;
  // Members, tree_ among them, are destroyed only after the child has ended.
  waitpid(daemon_, &status, 0);
}

std::vector<std::string> SlowDrive::Operations() const {
  std::vector<std::string> lines;
  std::ifstream in(log_);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void SlowDrive::StopAnswering() const {
  // kill with 0 or -1 would reach a whole group or more.
  if (daemon_ > 0) kill(daemon_, SIGUSR1);
}

void SlowDrive::AnswerAgain() const {
  if (daemon_ > 0) kill(daemon_, SIGUSR2);
}

}  // namespace filedesk::testing

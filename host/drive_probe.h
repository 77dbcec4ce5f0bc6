// The size and free space of a drive's root, asked in a child process: a file
// system that does not answer (a stuck network mount) holds only that child in
// the kernel, never the program, which stops waiting after a while and goes on
// without the drive. The program's own logic stays in its one thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "host/drive_paths.h"

namespace filedesk {

// What a drive's root answered: the look at the root itself, then its file
// system's figures (SpaceError 0 when statvfs answered).
struct RootSpace {
  RootLook Root;
  int SpaceError = 0;
  std::int64_t Size = 0;
  std::int64_t Free = 0;
};

// The bytes of blocks blocks of block_size bytes each (statvfs's f_blocks or
// f_bavail, and f_frsize), at most the largest 64-bit value.
std::int64_t FileSystemBytes(std::uint64_t blocks, std::uint64_t block_size);

// The answer of root asked here and now, in this process.
RootSpace AskRootSpace(const std::string& root);

class DriveProbe {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a root may take to answer before its drive counts as absent.
  static constexpr std::chrono::milliseconds kAnswerTime{2000};
  // How often a wait for the answer asks whether to give up.
  static constexpr std::chrono::milliseconds kBreakLook{50};

  // Starts asking root in a child process (in this process when no child can
  // be made).
  explicit DriveProbe(const std::string& root);
  // A child that has not answered is killed; it ends once the kernel lets it.
  ~DriveProbe();
  DriveProbe(const DriveProbe&) = delete;
  DriveProbe& operator=(const DriveProbe&) = delete;

  // The answer, once it has come; nothing when kAnswerTime has passed since the
  // start without one, or when give_up said so (asked every kBreakLook).
  std::optional<RootSpace> Answer(const std::function<bool()>& give_up);

 private:
  bool ReadAnswer();

  Clock::time_point deadline_;
  pid_t child_ = -1;
  int fd_ = -1;
  std::optional<RootSpace> answer_;
};

}  // namespace filedesk

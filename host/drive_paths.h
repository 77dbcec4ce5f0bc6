// Drive letters with a current directory each, over host directories. A
// drive's current directory is the list of host names walked from its root, so
// ".." is resolved by name and the program never leaves the root, whatever
// symbolic links the walk went through.
#pragma once

#include <sys/types.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/drive_map.h"
#include "host/io_error.h"

namespace filedesk {

// What one look at a drive's root found: the reason its stat failed (0 when it
// did not), and which directory it is.
struct RootLook {
  int Error = 0;
  bool Directory = false;
  dev_t Device = 0;
  ino_t Inode = 0;
};

// Looks at the directory root names, following links.
RootLook LookAtRoot(const std::string& root);

class DrivePaths {
 public:
  static constexpr int kDrives = 26;

  // Looks at every mapped root once: each drive's root is the directory found
  // there now, for the whole run.
  explicit DrivePaths(const DriveMap& map);

  // Makes current the drive whose root holds start_dir, and start_dir its
  // current directory (see the .cc for the rules).
  void Start(const std::string& start_dir);

  // 0 is drive A.
  int Current() const { return current_; }
  // Mapped, and its root is the directory that was there at start.
  bool Exists(int drive) const;
  // Why the drive of letter (upper case) does not exist; nothing when it does.
  IoResult DriveMissing(char letter) const;
  // The same, judged from a look at its root taken elsewhere (a drive probe).
  IoResult DriveMissing(char letter, const RootLook& look) const;
  // Why the current drive did not exist when its root was last looked at (at
  // start, or by the last change on it); nothing when it did.
  const IoResult& CurrentLost() const { return lost_[current_]; }
  bool Mapped(int drive) const { return !roots_[drive].empty(); }
  const std::string& Root(int drive) const { return roots_[drive]; }
  bool AtRoot() const { return walked_[current_].empty(); }

  // The host directory of the current drive's current directory.
  std::string HostDir() const { return HostPath(current_, walked_[current_]); }

  // "C:\" at a root, "C:\GAMES\NEW" below it, in code page 437.
  std::string ShownDir() const;

  // The host path of a code page 437 path below drive's root ("GAMES\FROG.ZIP"),
  // each step turned back into the host's name as a directory change turns it.
  std::string HostPathBelowRoot(int drive, std::string_view below_root) const;

  // Selects a drive and changes its directory, by a code page 437 path.
  IoResult Change(std::string_view path);

 private:
  using Walk = std::vector<std::string>;
  struct StartPoint {
    int Drive;
    std::string_view Rest;  // below the drive's root, '/'-separated
  };

  std::optional<StartPoint> DeepestRootHolding(std::string_view start) const;

  std::string HostPath(int drive, const Walk& walk) const;
  IoResult CheckRoot(int drive);
  IoResult WalkPath(std::string_view path, Walk& walk) const;
  IoResult Enter(const Walk& walk) const;

  std::array<std::string, kDrives> roots_;
  // The directory each root was at start; nothing for a root missing then.
  std::array<std::optional<RootLook>, kDrives> start_roots_;
  std::array<IoResult, kDrives> lost_;
  std::array<Walk, kDrives> walked_;
  int current_ = 'C' - 'A';
};

}  // namespace filedesk

#include "host/drive_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "base/cp437.h"
#include "host/host.h"
#include "host/host_name.h"
#include "host/io_error.h"

namespace filedesk {

namespace {

std::optional<std::string> RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

// The part of path below root ("" for root itself), both resolved; nothing when
// root does not hold path.
std::optional<std::string_view> Below(std::string_view root, std::string_view path) {
  if (root == "/") return path.substr(1);
  if (path == root) return std::string_view();
  if (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/')
    return path.substr(root.size() + 1);
  return std::nullopt;
}

// The host names of a resolved relative path, or nothing when one of them
// cannot be shown: the drive then starts at its root.
std::optional<std::vector<std::string>> ShowableWalk(std::string_view rest) {
  std::vector<std::string> walk;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    std::string_view name = rest.substr(0, slash);
    if (!ShowableName(name)) return std::nullopt;
    walk.emplace_back(name);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return walk;
}

std::uint16_t CodeForLookup(int errno_value) {
  return errno_value == EACCES ? kAccessDenied : kPathNotFound;
}

bool SameDirectory(const RootLook& a, const RootLook& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}

}  // namespace

RootLook LookAtRoot(const std::string& root) {
  struct stat st;
  if (stat(root.c_str(), &st) != 0) return RootLook{errno, false, 0, 0};
  return RootLook{0, S_ISDIR(st.st_mode), st.st_dev, st.st_ino};
}

DrivePaths::DrivePaths(const DriveMap& map) : roots_(map.Roots) {
  for (int d = 0; d < kDrives; ++d) {
    std::string& root = roots_[d];
    // "/srv/x/" and "/srv/x" are the same root; joining names must not double the slash.
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    const char letter = static_cast<char>('A' + d);
    if (root.empty()) {
      lost_[d] = DriveMissing(letter, RootLook{});
      continue;
    }
    const RootLook look = LookAtRoot(root);
    if (look.Error == 0 && look.Directory) start_roots_[d] = look;
    lost_[d] = DriveMissing(letter, look);
  }
}

// The current drive at start is the one whose root holds the resolved
// start_dir, with the rest of start_dir as its walk; when none does, the first
// mapped drive at its root, even when its directory is missing: CurrentLost
// then says so, and the browser stops with the disk error at its first look.
void DrivePaths::Start(const std::string& start_dir) {
  if (const std::optional<std::string> start = RealPath(start_dir)) {
    if (const std::optional<StartPoint> point = DeepestRootHolding(*start)) {
      current_ = point->Drive;
      walked_[current_] = ShowableWalk(point->Rest).value_or(Walk());
      return;
    }
  }
  for (int d = 0; d < kDrives; ++d) {
    if (roots_[d].empty()) continue;
    current_ = d;
    return;
  }
}

// Of the existing roots holding start (resolved), the deepest, the first in
// letter order among equals.
std::optional<DrivePaths::StartPoint> DrivePaths::DeepestRootHolding(std::string_view start) const {
  std::optional<StartPoint> best;
  std::size_t best_depth = 0;
  for (int d = 0; d < kDrives; ++d) {
    if (roots_[d].empty()) continue;
    const std::optional<std::string> root = RealPath(roots_[d]);
    if (!root || (best && root->size() <= best_depth)) continue;
    if (const std::optional<std::string_view> rest = Below(*root, start)) {
      best = StartPoint{d, *rest};
      best_depth = root->size();
    }
  }
  return best;
}

bool DrivePaths::Exists(int drive) const {
  return !DriveMissing(static_cast<char>('A' + drive)).has_value();
}

IoResult DrivePaths::DriveMissing(char letter) const {
  if (letter < 'A' || letter > 'Z' || roots_[letter - 'A'].empty())
    return DriveMissing(letter, RootLook{});
  return DriveMissing(letter, LookAtRoot(roots_[letter - 'A']));
}

// A letter names a drive when it is mapped and its root is still the directory
// that was there at start: a root that has gone, or that a mount has covered
// or uncovered since, would list another directory under the drive's name.
// Otherwise the failure says which root is missing, and why.
IoResult DrivePaths::DriveMissing(char letter, const RootLook& look) const {
  IoFailure missing = PlainFailure(kInvalidDrive, "no such drive");
  missing.Subject = IoSubject::kDrive;
  missing.Drive = letter;
  if (letter < 'A' || letter > 'Z' || roots_[letter - 'A'].empty()) return missing;
  const std::optional<RootLook>& at_start = start_roots_[letter - 'A'];
  if (look.Error == 0 && look.Directory && at_start && SameDirectory(look, *at_start))
    return std::nullopt;
  if (look.Error != 0)
    missing.Reason = std::strerror(look.Error);
  else if (!look.Directory)
    missing.Reason = std::strerror(ENOTDIR);
  else
    missing.Reason = "not the directory that was there at start";
  missing.Path = roots_[letter - 'A'];
  return missing;
}

// Looks at drive's root and keeps what it found, for CurrentLost.
IoResult DrivePaths::CheckRoot(int drive) {
  lost_[drive] = DriveMissing(static_cast<char>('A' + drive));
  return lost_[drive];
}

std::string DrivePaths::HostPath(int drive, const Walk& walk) const {
  std::string path = roots_[drive];
  for (const std::string& name : walk) {
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
  }
  return path;
}

std::string DrivePaths::HostPathBelowRoot(int drive, std::string_view below_root) const {
  Walk walk;
  while (!below_root.empty()) {
    const std::size_t sep = below_root.find('\\');
    walk.push_back(Cp437NameToUtf8(below_root.substr(0, sep)));
    below_root = sep == std::string_view::npos ? std::string_view() : below_root.substr(sep + 1);
  }
  return HostPath(drive, walk);
}

std::string DrivePaths::ShownDir() const {
  std::string shown = DriveRoot(static_cast<char>('A' + current_));
  const Walk& walk = walked_[current_];
  for (std::size_t i = 0; i < walk.size(); ++i) {
    if (i > 0) shown += '\\';
    shown += Utf8ToCp437(walk[i]).value_or(walk[i]);
  }
  return shown;
}

// Every change looks at the drive's root first, once: the walk below it goes
// through the root by its path, and would go elsewhere if it had changed.
IoResult DrivePaths::Change(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = static_cast<char>(path[0] & ~0x20);  // ASCII upper case
    if (letter < 'A' || letter > 'Z') return DriveMissing(letter, RootLook{});
    if (IoResult missing = CheckRoot(letter - 'A')) return missing;
    current_ = letter - 'A';
    path.remove_prefix(2);
    if (path.empty()) return std::nullopt;
  } else if (path.empty()) {
    return PlainFailure(kPathNotFound, "no directory named");
  } else if (IoResult missing = CheckRoot(current_)) {
    return missing;
  }
  Walk walk = walked_[current_];
  if (IoResult failure = WalkPath(path, walk)) return failure;
  walked_[current_] = std::move(walk);
  return std::nullopt;
}

// Walks path from the root (a leading separator) or from walk, checking each
// directory entered. "/" separates like "\": no host name can hold it.
IoResult DrivePaths::WalkPath(std::string_view path, Walk& walk) const {
  if (path.front() == '\\' || path.front() == '/') walk.clear();
  bool checked = false;  // whether the directory walk now names has been entered
  while (!path.empty()) {
    const std::size_t sep = path.find_first_of("\\/");
    const std::string_view step = path.substr(0, sep);
    path = sep == std::string_view::npos ? std::string_view() : path.substr(sep + 1);
    if (step.empty() || step == ".") continue;
    if (step == "..") {
      if (walk.empty()) return PlainFailure(kPathNotFound, "already at the root of the drive");
      walk.pop_back();
      checked = false;
      continue;
    }
    // A NUL would end the host's name early and enter another directory.
    if (step.find('\0') != std::string_view::npos) return FailureFromErrno(kPathNotFound, ENOENT);
    walk.push_back(Cp437NameToUtf8(step));
    if (IoResult failure = Enter(walk)) return failure;
    checked = true;
  }
  // "\", "." and ".." name a directory no step has checked yet; it may be gone.
  return checked ? std::nullopt : Enter(walk);
}

// Whether the directory walk names exists and the running user may enter it;
// a failure names the directory by its host path. The root itself has been
// looked at by the change already: only the user's right to enter it is asked.
IoResult DrivePaths::Enter(const Walk& walk) const {
  const std::string path = HostPath(current_, walk);
  struct stat st;
  const bool found = walk.empty() || stat(path.c_str(), &st) == 0;
  int failed = 0;
  if (found && !walk.empty() && !S_ISDIR(st.st_mode))
    failed = ENOTDIR;
  else if (!found || faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0)
    failed = errno;  // the reason of whichever call failed
  if (failed == 0) return std::nullopt;
  return About(FailureFromErrno(CodeForLookup(failed), failed), IoSubject::kDirectory, path);
}

}  // namespace filedesk

#include "host/link_rule.h"

#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace filedesk {

namespace {

// As many links in a row as the kernel follows before it gives up.
constexpr int kMaxLinks = 40;

// The kernel's own test: the follower owns the link, or the directory is not
// both sticky and writable by others, or its owner owns the link.
bool MayFollow(const struct stat& link, const struct stat& dir) {
  if (link.st_uid == geteuid()) return true;
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((dir.st_mode & kShared) != kShared) return true;
  return link.st_uid == dir.st_uid;
}

// Where the link at path leads: its text, taken from the link's directory
// when it is relative, as the kernel takes it (its ".." goes up from the
// directory the link is in, however that was reached).
bool NextName(std::string& path) {
  char text[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), text, sizeof text);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof text) return false;
  std::string next(text, static_cast<std::size_t>(n));
  path = next.front() == '/' ? std::move(next) : DirName(path) + "/" + next;
  return true;
}

}  // namespace

std::string DirName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool LinksMayBeFollowed(const std::string& path, std::string& end) {
  end = path;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat link;
    struct stat dir;
    if (lstat(end.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
    if (stat(DirName(end).c_str(), &dir) != 0) return true;
    if (!MayFollow(link, dir)) return false;
    if (IsOpenFileLink(end) || !NextName(end)) return true;
  }
  return true;  // the kernel gives up on so many too
}

bool IsOpenFileLink(const std::string& name) {
  struct stat link;
  struct statfs fs;
  return lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
         statfs(DirName(name).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

IoFailure RefusedLinkFailure() {
  return PlainFailure(
      kAccessDenied,
      "Permission denied (a symbolic link of another user in a sticky directory others may write)");
}

}  // namespace filedesk

#include "host/file_identity.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace filedesk {

namespace {

// A list or a value read whole: its size asked first, and asked again when it
// grew before it was read. Nothing when it cannot be read.
template <typename Read>
std::optional<std::string> ReadWhole(Read read) {
  for (int tries = 0; tries < 4; ++tries) {
    const ssize_t size = read(nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string buffer(static_cast<std::size_t>(size), '\0');
    const ssize_t n = read(buffer.data(), buffer.size());
    if (n < 0 && errno == ERANGE) continue;
    if (n < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
  }
  return std::nullopt;
}

// The names of the attributes of the file open at fd; none on a file system
// that has none.
std::optional<std::vector<std::string>> AttributeNames(int fd) {
  const std::optional<std::string> list =
      ReadWhole([fd](char* buffer, std::size_t size) { return flistxattr(fd, buffer, size); });
  if (!list) {
    if (errno == ENOTSUP) return std::vector<std::string>{};
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list->size();) {
    const std::size_t end = list->find('\0', at);
    names.push_back(list->substr(at, end - at));
    at = end == std::string::npos ? list->size() : end + 1;
  }
  return names;
}

std::optional<std::string> AttributeValue(int fd, const std::string& name) {
  return ReadWhole([fd, &name](char* buffer, std::size_t size) {
    return fgetxattr(fd, name.c_str(), buffer, size);
  });
}

bool Holds(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool MayGiveOwner(uid_t uid, gid_t gid) {
  if (geteuid() == 0) return true;
  if (uid != geteuid()) return false;
  if (gid == getegid()) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int n = getgroups(count, groups.data());
  return n > 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// A new file may bring attributes of its own (a directory's default access
// list, a security label): those the old file lacks go, and a value that is
// already the same is left alone.
bool CopyExtendedAttributes(int from, int to) {
  const std::optional<std::vector<std::string>> wanted = AttributeNames(from);
  const std::optional<std::vector<std::string>> present = AttributeNames(to);
  if (!wanted || !present) return false;
  const auto gone_or_wanted = [&](const std::string& name) {
    return Holds(*wanted, name) || fremovexattr(to, name.c_str()) == 0;
  };
  if (!std::ranges::all_of(*present, gone_or_wanted)) return false;
  return std::ranges::all_of(*wanted, [&](const std::string& name) {
    const std::optional<std::string> value = AttributeValue(from, name);
    if (!value) return false;
    return AttributeValue(to, name) == value ||
           fsetxattr(to, name.c_str(), value->data(), value->size(), 0) == 0;
  });
}

}  // namespace filedesk

#include "host/dir_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "host/host_name.h"
#include "host/io_error.h"

namespace filedesk {

namespace {

using Listed = DirScan::Listed;

struct CloseDir {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::string FoldedKey(std::string_view host_name) {
  std::string key(host_name);
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return key;
}

// Attributes and size from what the host says of the name inside dir_fd.
// Whatever cannot be looked at (a broken link, an entry gone meanwhile) is a
// system entry, which the browser's mask leaves out.
void FillAttrsAndSize(int dir_fd, const char* name, Listed& listed) {
  ScanEntry& entry = listed.entry;
  struct stat st;
  if (fstatat(dir_fd, name, &st, 0) != 0) {
    entry.attr = kAttrSystem;
    return;
  }
  const std::uint8_t hidden = name[0] == '.' ? kAttrHidden : 0;
  if (S_ISDIR(st.st_mode)) {
    listed.directory = true;
    entry.attr = kAttrDirectory | hidden;
    if (faccessat(dir_fd, name, X_OK, AT_EACCESS) != 0) entry.attr |= kAttrSystem;
  } else if (S_ISREG(st.st_mode)) {
    entry.attr = kAttrArchive | hidden;
    if (faccessat(dir_fd, name, W_OK, AT_EACCESS) != 0) entry.attr |= kAttrReadOnly;
    entry.size = st.st_size;
  } else {
    entry.attr = kAttrSystem;
  }
}

// Appends every showable entry of host_dir but "." and "..", unsorted.
bool ReadEntries(const std::string& host_dir, std::vector<Listed>& listed) {
  const int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  std::unique_ptr<DIR, CloseDir> dir(fdopendir(fd));
  if (!dir) {
    close(fd);
    return false;
  }
  for (;;) {
    errno = 0;  // readdir tells its end from a failure only this way
    const dirent* de = readdir(dir.get());
    if (de == nullptr) return errno == 0;
    const std::string_view name = de->d_name;
    if (name == "." || name == "..") continue;
    std::optional<std::string> shown = ShowableName(name);
    if (!shown) continue;
    Listed& item = listed.emplace_back();
    item.entry.name = std::move(*shown);
    item.key = FoldedKey(name);
    FillAttrsAndSize(fd, de->d_name, item);
  }
}

// Directories first, then the rest; each by folded host name, ties in byte
// order. The tie is broken on the code page 437 names: two host names that
// fold alike differ first in an ASCII letter, so both forms order them alike.
bool ShownBefore(const Listed& a, const Listed& b) {
  if (a.directory != b.directory) return a.directory;
  if (const int order = a.key.compare(b.key); order != 0) return order < 0;
  return a.entry.name < b.entry.name;
}

Listed DotEntry(std::string name) {
  Listed dot;
  dot.entry.attr = kAttrDirectory;
  dot.entry.name = std::move(name);
  dot.directory = true;
  return dot;
}

}  // namespace

int DirScan::First(const std::string& host_dir, bool below_root, std::string_view pattern,
                   std::uint8_t mask, ScanEntry& entry) {
  listed_.clear();
  next_ = 0;
  if (below_root) {
    listed_.push_back(DotEntry("."));
    listed_.push_back(DotEntry(".."));
  }
  const std::size_t dots = listed_.size();
  if (!ReadEntries(host_dir, listed_)) {
    listed_.clear();
    return kPathNotFound;
  }
  std::sort(listed_.begin() + dots, listed_.end(), ShownBefore);
  pattern_ = pattern;
  mask_ = mask;
  return Next(entry);
}

int DirScan::Next(ScanEntry& entry) {
  while (next_ < listed_.size()) {
    ScanEntry& candidate = listed_[next_++].entry;
    if (!Matches(candidate)) continue;
    entry = std::move(candidate);
    return kScanOk;
  }
  listed_ = {};  // the listing is used up: give its memory back
  next_ = 0;
  return kScanNoMoreFiles;
}

// An entry matches when each of its hidden, system, volume and directory bits
// is also in mask; read-only and archive never count.
bool DirScan::Matches(const ScanEntry& entry) const {
  constexpr std::uint8_t kSearched = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;
  if ((entry.attr & kSearched & ~mask_) != 0) return false;
  if (pattern_ == "*.*" || pattern_ == "*") return true;
  return fnmatch(pattern_.c_str(), entry.name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace filedesk

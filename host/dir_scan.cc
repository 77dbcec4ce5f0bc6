#include "host/dir_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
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
  ScanEntry& entry = listed.Entry;
  struct stat st;
  if (fstatat(dir_fd, name, &st, 0) != 0) {
    entry.Attr = kAttrSystem;
    return;
  }
  const std::uint8_t hidden = name[0] == '.' ? kAttrHidden : 0;
  if (S_ISDIR(st.st_mode)) {
    listed.Directory = true;
    entry.Attr = kAttrDirectory | hidden;
    if (faccessat(dir_fd, name, X_OK, AT_EACCESS) != 0) entry.Attr |= kAttrSystem;
  } else if (S_ISREG(st.st_mode)) {
    entry.Attr = kAttrArchive | hidden;
    if (faccessat(dir_fd, name, W_OK, AT_EACCESS) != 0) entry.Attr |= kAttrReadOnly;
    entry.Size = st.st_size;
  } else {
    entry.Attr = kAttrSystem;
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
    item.Entry.Name = std::move(*shown);
    item.Key = FoldedKey(name);
    FillAttrsAndSize(fd, de->d_name, item);
  }
}

// Directories first, then the rest; each by folded host name, ties in byte
// order. The tie is broken on the code page 437 names: two host names that
// fold alike differ first in an ASCII letter, so both forms order them alike.
bool ShownBefore(const Listed& a, const Listed& b) {
  if (a.Directory != b.Directory) return a.Directory;
  if (const int order = a.Key.compare(b.Key); order != 0) return order < 0;
  return a.Entry.Name < b.Entry.Name;
}

Listed DotEntry(std::string name) {
  Listed dot;
  dot.Entry.Attr = kAttrDirectory;
  dot.Entry.Name = std::move(name);
  dot.Directory = true;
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
  std::sort(listed_.begin() + static_cast<std::ptrdiff_t>(dots), listed_.end(), ShownBefore);
  pattern_ = pattern;
  mask_ = mask;
  return Next(entry);
}

int DirScan::Next(ScanEntry& entry) {
  while (next_ < listed_.size()) {
    ScanEntry& candidate = listed_[next_++].Entry;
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
  if ((entry.Attr & kSearched & ~mask_) != 0) return false;
  if (pattern_ == "*.*" || pattern_ == "*") return true;
  return fnmatch(pattern_.c_str(), entry.Name.c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace filedesk

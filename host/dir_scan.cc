#include "host/dir_scan.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>

#include "base/cp437.h"
#include "host/entry_access.h"
#include "host/host_name.h"
#include "host/io_error.h"

namespace filedesk {

namespace {

using Listed = ListedEntry;

struct CloseDir {
  void operator()(DIR* dir) const { closedir(dir); }
};

constexpr unsigned kStatFields = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_SIZE;

// What is looked up once per listing and holds for every entry.
struct ListingContext {
  int DirFd = -1;
  std::string_view HostDir;
  ListingUser User;
};

EntryFacts FactsOf(const struct statx& st) {
  EntryFacts facts;
  facts.Mode = st.stx_mode;
  facts.Uid = st.stx_uid;
  facts.Gid = st.stx_gid;
  facts.OwnerKnown = (st.stx_mask & (STATX_UID | STATX_GID)) == (STATX_UID | STATX_GID);
  return facts;
}

// The answer, asking the system only where the stat could not decide.
bool Allowed(Access access, const ListingContext& listing, const char* name, int what) {
  if (access == Access::kAsk) return faccessat(listing.DirFd, name, what, AT_EACCESS) == 0;
  return access == Access::kGranted;
}

// Whether a directory reached from the open listing can also be entered by its
// whole path, as the program enters it. It may not be: the path may be longer
// than the host lets a path be, or run through more symbolic links than the
// host resolves in one path (a link to its own directory, entered again and
// again). Only a link or a path at the limit can fail so; the others are not
// asked about.
bool EnterableByPath(const ListingContext& listing, const char* name, unsigned char type) {
  const std::size_t length = listing.HostDir.size() + 1 + std::strlen(name);
  if (type != DT_LNK && type != DT_UNKNOWN && length < PATH_MAX) return true;
  std::string path(listing.HostDir);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

// Attributes and size from the one stat of the name inside the directory.
// Whatever cannot be looked at (a broken link, an entry gone meanwhile) is a
// system entry, which the browser's mask leaves out; so is a directory the
// user cannot both enter and read, or not enter by its path. Files get no
// read-only bit: nothing shown or written depends on it, and where the stat
// cannot tell, finding it out would cost a call per file.
void Describe(const ListingContext& listing, const dirent& de, Listed& listed) {
  const char* name = de.d_name;
  struct statx st;
  if (statx(listing.DirFd, name, AT_STATX_SYNC_AS_STAT, kStatFields, &st) != 0 ||
      (st.stx_mask & STATX_TYPE) == 0) {
    listed.Attr = kAttrSystem;
    return;
  }
  const std::uint8_t hidden = name[0] == '.' ? kAttrHidden : 0;
  if (S_ISDIR(st.stx_mode)) {
    listed.Attr = kAttrDirectory | hidden;
    const Access access = EnterAndReadAccess(FactsOf(st), listing.User);
    if (!Allowed(access, listing, name, R_OK | X_OK) || !EnterableByPath(listing, name, de.d_type))
      listed.Attr |= kAttrSystem;
  } else if (S_ISREG(st.stx_mode)) {
    listed.Attr = kAttrArchive | hidden;
    listed.Size = static_cast<std::int64_t>(st.stx_size);
  } else {
    listed.Attr = kAttrSystem;
  }
}

// Every host directory has the directory bit, the ones the mask leaves out too.
bool IsHostDirectory(const Listed& listed) { return (listed.Attr & kAttrDirectory) != 0; }

std::uint64_t FoldedKey(std::string_view name) {
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < 8; ++i)
    key = key << 8 | (i < name.size() ? kCp437FoldCase[static_cast<std::uint8_t>(name[i])] : 0);
  return key;
}

// Case-insensitive over the code page 437 letters, a name before the longer
// names it begins; names that fold alike in byte order.
int CompareNames(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const std::uint8_t fa = kCp437FoldCase[static_cast<std::uint8_t>(a[i])];
    const std::uint8_t fb = kCp437FoldCase[static_cast<std::uint8_t>(b[i])];
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

std::string_view DirScan::NameOf(const Listed& listed) const {
  return TextOf(names_).substr(listed.NameAt, listed.NameSize);
}

void DirScan::AddDotEntry(std::string_view name) {
  Listed& dot = listed_.emplace_back();
  dot.NameAt = static_cast<std::uint32_t>(names_.size());
  dot.NameSize = static_cast<std::uint16_t>(name.size());
  dot.Attr = kAttrDirectory;
  names_.append(name.data(), name.size());
}

// Appends every showable entry of the directory but "." and "..", unsorted:
// its name to the block of names, and what one stat says of it.
bool DirScan::ReadEntries(std::string_view host_dir, int dir_fd) {
  std::unique_ptr<DIR, CloseDir> dir(fdopendir(dir_fd));
  if (!dir) {
    close(dir_fd);
    return false;
  }
  const ListingContext listing{dir_fd, host_dir, ListingUserOf()};
  for (;;) {
    if (GivingUp()) return false;
    errno = 0;  // readdir tells its end from a failure only this way
    const dirent* de = readdir(dir.get());
    if (de == nullptr) return errno == 0;
    const std::string_view name = de->d_name;
    if (name == "." || name == "..") continue;
    const std::size_t at = names_.size();
    const std::optional<std::size_t> shown = TurnIntoShowableName(name, names_.extend(name.size()));
    names_.truncate(at + shown.value_or(0));
    if (!shown) continue;
    Listed& listed = listed_.emplace_back();
    listed.NameAt = static_cast<std::uint32_t>(at);
    listed.NameSize = static_cast<std::uint16_t>(*shown);
    listed.Key = FoldedKey(NameOf(listed));
    Describe(listing, *de, listed);
  }
}

// Asked between entries, at most once per 20 ms of the coarse clock (a few
// nanoseconds a read): a fast listing pays next to nothing, and one on a file
// system that takes its time over each entry is broken off within a tenth of
// a second of the entry under way.
bool DirScan::GivingUp() {
  if (!give_up_) return false;
  constexpr long kLookNs = 20'000'000;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  const long passed =
      (now.tv_sec - last_look_.tv_sec) * 1'000'000'000L + (now.tv_nsec - last_look_.tv_nsec);
  if (passed < kLookNs) return false;
  last_look_ = now;
  return give_up_();
}

int DirScan::First(const std::string& host_dir, bool below_root, std::string_view pattern,
                   std::uint8_t mask, ScanEntry& entry) {
  Release();
  listed_ = std::move(spare_.Entries);
  names_ = std::move(spare_.Names);
  const int fd = open(host_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return kPathNotFound;
  if (below_root) {
    AddDotEntry(".");
    AddDotEntry("..");
  }
  const std::size_t dots = listed_.size();
  if (!ReadEntries(host_dir, fd)) {
    Release();
    return kPathNotFound;
  }
  // Directories first, then the rest; each in name order.
  auto* const first = listed_.begin() + static_cast<std::ptrdiff_t>(dots);
  auto* const files =
      std::partition(first, listed_.end(), [](const Listed& l) { return IsHostDirectory(l); });
  const auto in_name_order = [this](const Listed& a, const Listed& b) {
    if (a.Key != b.Key) return a.Key < b.Key;
    return CompareNames(NameOf(a), NameOf(b)) < 0;
  };
  std::sort(first, files, in_name_order);
  std::sort(files, listed_.end(), in_name_order);
  pattern_ = pattern;
  every_name_ = pattern == "*.*" || pattern == "*";
  mask_ = mask;
  return Next(entry);
}

int DirScan::Next(ScanEntry& entry) {
  while (next_ < listed_.size()) {
    const Listed& listed = listed_[next_++];
    if (!Matches(listed)) continue;
    entry.Attr = listed.Attr;
    entry.Size = listed.Size;
    entry.Name.assign(NameOf(listed));
    listed_[delivered_++] = listed;  // never ahead of next_: nothing unread is overwritten
    return kScanOk;
  }
  used_up_ = true;
  return kScanNoMoreFiles;
}

Listing DirScan::TakeListing() {
  Listing listing;
  if (!used_up_) return listing;
  listed_.truncate(delivered_);
  listing.Entries = std::move(listed_);
  listing.Names = std::move(names_);
  Release();
  return listing;
}

// Up to a megabyte, as a directory of a few thousand names takes, the pages
// stay for the next listing; a larger listing's would keep memory no later
// listing may need.
void DirScan::GiveBack(Listing listing) {
  constexpr std::size_t kKeptBytes = 1 << 20;
  if (listing.Entries.mapped_bytes() + listing.Names.mapped_bytes() > kKeptBytes) return;
  listing.Entries.truncate(0);
  listing.Names.truncate(0);
  spare_ = std::move(listing);
}

// The blocks' pages go back to the system at once.
void DirScan::Release() {
  listed_ = {};
  names_ = {};
  next_ = delivered_ = 0;
  used_up_ = false;
}

// An entry matches when each of its hidden, system, volume and directory bits
// is also in mask; read-only and archive never count.
bool DirScan::Matches(const Listed& listed) const {
  constexpr std::uint8_t kSearched = kAttrHidden | kAttrSystem | kAttrVolume | kAttrDirectory;
  if ((listed.Attr & kSearched & ~mask_) != 0) return false;
  if (every_name_) return true;
  return fnmatch(pattern_.c_str(), std::string(NameOf(listed)).c_str(), FNM_CASEFOLD) == 0;
}

}  // namespace filedesk

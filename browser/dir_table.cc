#include "browser/dir_table.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "browser/browser.h"
#include "frame/disk_error.h"
#include "frame/exchange_file.h"

namespace filedesk {

namespace {
// As many blanks as the widest padding.
constexpr std::string_view kPadBlanks = "             ";
static_assert(kPadBlanks.size() == kCellWidth);
}  // namespace

std::string_view PadBlanks(std::size_t size) {
  return kPadBlanks.substr(size < kCellWidth ? size : kCellWidth - 1);
}

std::string PaddedName(std::string_view name) {
  std::string padded(name);
  padded += PadBlanks(name.size());
  return padded;
}

std::string ListedName(const Browser& b, int e) { return PaddedName(b.Table.Name(e)); }

std::string CurrentDirPath(const Browser& b) { return DriveRoot(b.Drive) + b.CurDir; }

namespace {

// What every FlagPath in the current directory begins with: "C:\" at the
// root, "C:\GAMES\" below it.
std::string FlagDirectory(const Browser& b) {
  std::string dir = CurrentDirPath(b);
  if (!b.CurDir.empty()) dir += '\\';
  return dir;
}

}  // namespace

std::string FlagPath(const Browser& b, std::string_view name) {
  std::string path = FlagDirectory(b);
  path += name;
  return path;
}

void ReadCurrentDir(Browser& b) {
  b.CurDir = b.host.GetCurrentDir();
  if (b.host.TakeIoError() != 0) DiskErrorHalt(b.con, b.host);
  b.Drive = b.CurDir[0];
  b.CurDir = b.CurDir.substr(3);
}

namespace {

// The names of the files flagged in one directory, for the scan to mark its
// entries by: a set of a few names (40 at most), looked up by hash in constant
// time, since names of one length that share a long beginning are as common on
// a board as any. The names are views: the flag list must outlive the set.
class FlaggedNames {
 public:
  void Add(std::string_view name);
  bool Contains(std::string_view name) const;

 private:
  struct Slot {
    std::size_t Hash = 0;
    std::string_view Name;  // empty: a free slot (a listed name is never empty)
  };
  void Place(const Slot& slot);
  void Grow();

  std::vector<Slot> slots_;  // a power of two, at least twice the names
  std::size_t count_ = 0;
};

void FlaggedNames::Add(std::string_view name) {
  if (2 * (count_ + 1) > slots_.size()) Grow();
  Place({std::hash<std::string_view>{}(name), name});
  ++count_;
}

// Each listed name costs one hash and, as a rule, one look at a free slot;
// two names are compared only when their hashes are equal.
bool FlaggedNames::Contains(std::string_view name) const {
  if (count_ == 0) return false;
  const std::size_t hash = std::hash<std::string_view>{}(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.Name.empty()) return false;
    if (slot.Hash == hash && slot.Name == name) return true;
  }
}

// Linear probing: the slot the hash names, or the next free one after it.
void FlaggedNames::Place(const Slot& slot) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = slot.Hash & mask;
  while (!slots_[i].Name.empty()) i = (i + 1) & mask;
  slots_[i] = slot;
}

void FlaggedNames::Grow() {
  std::vector<Slot> old =
      std::exchange(slots_, std::vector<Slot>(std::max<std::size_t>(16, 2 * slots_.size())));
  for (const Slot& slot : old)
    if (!slot.Name.empty()) Place(slot);
}

// Changes into the directory shown once more: this is how a directory that
// vanished (or became unreadable) since the last pass is noticed. The result is
// not checked here: the failure stays pending (the texts that follow are
// silenced, the listing finds nothing) and the next pass's ReadCurrentDir stops
// with the disk error.
void NoticeVanishedDir(Browser& b) { b.host.ChangeDir(CurrentDirPath(b)); }

// The names (without pad blanks) of the flagged files in the current
// directory: the flagged paths that are FlagPath of some name here. Found once
// per scan, so that each listed entry is looked up among these few names only,
// and no path is built per entry.
FlaggedNames FlaggedNamesHere(const Browser& b) {
  FlaggedNames names;
  const std::string dir = FlagDirectory(b);
  for (const std::string& path : b.session.Flags.Paths()) {
    if (!path.starts_with(dir)) continue;
    const std::string_view padded = std::string_view(path).substr(dir.size());
    const std::string_view name = WithoutPadBlanks(padded);
    if (name.find('\\') == std::string_view::npos && PaddedName(name) == padded) names.Add(name);
  }
  return names;
}

bool IsFlagged(const FlaggedNames& flagged, std::string_view name) {
  return flagged.Contains(name);
}

}  // namespace

// Each entry the scan delivers is marked as it comes; the entries themselves,
// names and all, are then taken over from the scan in one piece, so that no
// name is held twice. The end of the table is the end of the listing, so no
// end marker follows. The last listing's table goes before the scan starts,
// so that the two are never held at once.
void ScanDirectory(Browser& b) {
  DirTable& t = b.Table;
  NoticeVanishedDir(b);
  const FlaggedNames flagged = FlaggedNamesHere(b);
  t.Reset();
  t.Append(DriveRoot(b.Drive), kAttrDirectory, 0, false);
  std::vector<bool> marks;
  ScanEntry entry;
  for (int status = b.host.ScanFirst("*.*", kScanMask, entry); status == kScanOk;
       status = b.host.ScanNext(entry))
    marks.push_back(IsFlagged(flagged, entry.Name));
  t.TakeOver(b.host.TakeListing(), marks);
}

}  // namespace filedesk

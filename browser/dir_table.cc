#include "browser/dir_table.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>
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
// entries by: a few names (40 at most), each looked up by its hash, since
// names of one length that share a long beginning are as common on a board as
// any. Every entry of the directory is looked up, and nearly all of them are
// none of these; so before the hash of the whole name comes a filter of 1024
// bits, one set for each flagged name by a quick mix of its length and its
// first and last eight bytes (where names of one length that share their
// beginning differ: BULLETIN-ISSUE-000042.ZIP). A name whose bit is clear is
// not flagged; with 40 names set, 96 in 100 others are told so at once. The
// names are views: the flag list must outlive the set.
class FlaggedNames {
 public:
  // Room for at most that many names, so that no insert grows the set.
  explicit FlaggedNames(std::size_t most) { names_.reserve(most); }
  void Insert(std::string_view name) {
    names_.insert(name);
    const std::size_t slot = SlotOf(name);
    filter_[slot / 64] |= std::uint64_t{1} << (slot % 64);
  }
  bool Contains(std::string_view name) const {
    const std::size_t slot = SlotOf(name);
    if ((filter_[slot / 64] >> (slot % 64) & 1) == 0) return false;
    return names_.contains(name);
  }

 private:
  static constexpr int kSlotBits = 10;

  static std::size_t SlotOf(std::string_view name) {
    std::uint64_t head = 0;
    std::uint64_t tail = 0;
    if (name.size() >= 8) {
      std::memcpy(&head, name.data(), 8);
      std::memcpy(&tail, name.data() + name.size() - 8, 8);
    } else {
      std::memcpy(&head, name.data(), name.size());
    }
    // Each multiplication carries every bit below into the top bits kept.
    const std::uint64_t mixed =
        ((head * 0x9E3779B97F4A7C15) ^ tail ^ name.size()) * 0xC2B2AE3D27D4EB4F;
    return static_cast<std::size_t>(mixed >> (64 - kSlotBits));
  }

  std::array<std::uint64_t, (1 << kSlotBits) / 64> filter_{};
  std::unordered_set<std::string_view> names_;
};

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
  const std::vector<std::string>& paths = b.session.Flags.Paths();
  FlaggedNames names(paths.size());
  const std::string dir = FlagDirectory(b);
  for (const std::string& path : paths) {
    if (!path.starts_with(dir)) continue;
    const std::string_view padded = std::string_view(path).substr(dir.size());
    const std::string_view name = WithoutPadBlanks(padded);
    // What follows the name is blanks only: as many as a listed name of its size gets.
    const bool padded_as_listed = padded.size() - name.size() == PadBlanks(name.size()).size();
    if (name.find('\\') == std::string_view::npos && padded_as_listed) names.Insert(name);
  }
  return names;
}

}  // namespace

// Each entry the scan delivers is marked as it comes; the entries themselves,
// names and all, are then taken over from the scan in one piece, so that no
// name is held twice. The end of the table is the end of the listing, so no
// end marker follows. The last listing goes back to the host before the scan
// starts: a small one's pages hold the new entries, a large one's go back to
// the system, so that two listings are never held at once.
void ScanDirectory(Browser& b) {
  DirTable& t = b.Table;
  NoticeVanishedDir(b);
  const FlaggedNames flagged = FlaggedNamesHere(b);
  b.host.GiveBackListing(t.Reset());
  t.Append(DriveRoot(b.Drive), kAttrDirectory, 0, false);
  std::vector<bool> marks;
  ScanEntry entry;
  for (int status = b.host.ScanFirst("*.*", kScanMask, entry); status == kScanOk;
       status = b.host.ScanNext(entry))
    marks.push_back(flagged.Contains(entry.Name));
  t.TakeOver(b.host.TakeListing(), marks);
}

}  // namespace filedesk

#include "browser/dir_table.h"

#include <algorithm>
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
// any. The names are views: the flag list must outlive the set.
using FlaggedNames = std::unordered_set<std::string_view>;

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
    if (name.find('\\') == std::string_view::npos && PaddedName(name) == padded) names.insert(name);
  }
  return names;
}

bool IsFlagged(const FlaggedNames& flagged, std::string_view name) {
  return flagged.contains(name);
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

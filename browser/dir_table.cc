#include "browser/dir_table.h"

#include <algorithm>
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

// Changes into the directory shown once more: this is how a directory that
// vanished (or became unreadable) since the last pass is noticed. The result is
// not checked here: the failure stays pending (the texts that follow are
// silenced, the listing finds nothing) and the next pass's ReadCurrentDir stops
// with the disk error.
void NoticeVanishedDir(Browser& b) { b.host.ChangeDir(CurrentDirPath(b)); }

// The names (without pad blanks) of the flagged files in the current
// directory: the flagged paths that are FlagPath of some name here. Found once
// per scan, so that each listed entry is matched against these few names only,
// and no path is built per entry.
std::vector<std::string_view> FlaggedNamesHere(const Browser& b) {
  std::vector<std::string_view> names;
  const std::string dir = FlagDirectory(b);
  for (const std::string& path : b.session.Flags.Paths()) {
    if (!path.starts_with(dir)) continue;
    const std::string_view padded = std::string_view(path).substr(dir.size());
    const std::string_view name = WithoutPadBlanks(padded);
    if (name.find('\\') == std::string_view::npos && PaddedName(name) == padded)
      names.push_back(name);
  }
  return names;
}

bool IsFlagged(const std::vector<std::string_view>& flagged, std::string_view name) {
  return std::find(flagged.begin(), flagged.end(), name) != flagged.end();
}

}  // namespace

// Each entry goes into the table once, as the scan delivers it, with its mark;
// the end of the table is the end of the listing, so no end marker follows.
// The table is emptied once the first match is known, so that it can take the
// room the whole listing needs at once.
void ScanDirectory(Browser& b) {
  DirTable& t = b.Table;
  NoticeVanishedDir(b);
  const std::vector<std::string_view> flagged = FlaggedNamesHere(b);
  const std::string root = DriveRoot(b.Drive);
  ScanEntry entry;
  int status = b.host.ScanFirst("*.*", kScanMask, entry);
  t.Reset(1 + entry.ListingEntries, root.size() + entry.ListingNameBytes);
  t.Append(root, kAttrDirectory, 0, false);
  for (; status == kScanOk; status = b.host.ScanNext(entry))
    t.Append(entry.Name, entry.Attr, entry.Size,
             !flagged.empty() && IsFlagged(flagged, entry.Name));
}

}  // namespace filedesk

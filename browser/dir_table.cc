#include "browser/dir_table.h"

#include <algorithm>
#include <vector>

#include "frame/disk_error.h"
#include "host/host_name.h"

namespace filedesk {

namespace {
constexpr int kNameWidth = 13;
}  // namespace

void FillPadTable(Browser& b) {
  for (int n = 1; n <= kNameWidth; ++n) b.PadTable[n] = std::string(kNameWidth - n, ' ');
}

std::string PaddedName(const Browser& b, std::string_view name) {
  std::string padded(name);
  padded += name.size() < kNameWidth ? b.PadTable[name.size()] : std::string(" ");
  return padded;
}

std::string RootEntryName(char drive) { return std::string(1, drive) + ":\\"; }

std::string ListedName(const Browser& b, int e) { return PaddedName(b, b.Table.Name(e)); }

namespace {

// What every FlagPath in the current directory begins with: "C:\" at the
// root, "C:\GAMES\" below it.
std::string FlagDirectory(const Browser& b) {
  std::string dir(1, b.Drive);
  dir += ":\\";
  if (!b.CurDir.empty()) {
    dir += b.CurDir;
    dir += '\\';
  }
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
void NoticeVanishedDir(Browser& b) { b.host.ChangeDir(std::string(1, b.Drive) + ":\\" + b.CurDir); }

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
    if (name.find('\\') == std::string_view::npos && PaddedName(b, name) == padded)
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
  const std::string root = RootEntryName(b.Drive);
  ScanEntry entry;
  int status = b.host.ScanFirst("*.*", kScanMask, entry);
  t.Reset(1 + entry.ListingEntries, root.size() + entry.ListingNameBytes);
  t.Append(root, kAttrDirectory, 0, false);
  for (; status == kScanOk; status = b.host.ScanNext(entry))
    t.Append(entry.Name, entry.Attr, entry.Size,
             !flagged.empty() && IsFlagged(flagged, entry.Name));
}

}  // namespace filedesk

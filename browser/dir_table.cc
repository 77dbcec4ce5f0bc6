#include "browser/dir_table.h"

#include "frame/disk_error.h"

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

std::string RootEntryName(char drive) {
  return std::string(1, drive) + ":\\" + std::string(10, ' ');
}

std::string FlagPath(const Browser& b, std::string_view name) {
  std::string path;
  path.reserve(3 + b.CurDir.size() + 1 + name.size());
  path += b.Drive;
  path += ":\\";
  if (!b.CurDir.empty()) {
    path += b.CurDir;
    path += '\\';
  }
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

}  // namespace

// Each entry is filled (name, size, mark, attribute) and then appended, which
// counts EntryEnd up; the end of the table is the end of the listing, so no end
// marker follows.
void ScanDirectory(Browser& b) {
  DirTable& t = b.Table;
  const FlagList& flags = b.session.Flags;
  NoticeVanishedDir(b);
  t.Clear();
  t.Append({.Name = RootEntryName(b.Drive), .Attr = kAttrDirectory});
  ScanEntry entry;
  for (int status = b.host.ScanFirst("*.*", kScanMask, entry); status == kScanOk;
       status = b.host.ScanNext(entry)) {
    DirEntry listed;
    listed.Name = PaddedName(b, entry.Name);
    listed.Size = entry.Size;
    listed.Marked = flags.Count() > 0 && flags.Contains(FlagPath(b, listed.Name));
    listed.Attr = entry.Attr;
    t.Append(std::move(listed));
  }
}

}  // namespace filedesk

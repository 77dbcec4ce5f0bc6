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

std::string RootEntryName(char drive) { return std::string(1, drive) + ":\\" + std::string(10, ' '); }

std::string FlagPath(const Browser& b, std::string_view name) {
  std::string path = std::string(1, b.Drive) + ":" + b.CurDir + "\\" + std::string(name);
  if (path[2] != '\\') path = std::string(1, b.Drive) + ":\\" + b.CurDir + "\\" + std::string(name);
  return path;
}

void ReadCurrentDir(Browser& b) {
  b.CurDir = b.host.GetCurrentDir();
  if (b.host.TakeIoError() != 0) DiskErrorHalt(b.con, b.host);
  b.Drive = b.CurDir[0];
  b.CurDir = b.CurDir.substr(3);
}

namespace {

bool IsFlagged(const Session& session, const std::string& path) {
  for (int i = 0; i < session.FlagCount; ++i)
    if (session.FlagList[i] == path) return true;
  return false;
}

// Changes into the directory shown once more: this is how a directory that
// vanished (or became unreadable) since the last pass is noticed. The result is
// not checked here: the failure stays pending (the texts that follow are
// silenced, the listing finds nothing) and the next pass's ReadCurrentDir stops
// with the disk error.
void NoticeVanishedDir(Browser& b) {
  b.host.ChangeDir(std::string(1, b.Drive) + ":\\" + b.CurDir);
}

}  // namespace

void ScanDirectory(Browser& b) {
  DirTable& t = b.Table;
  NoticeVanishedDir(b);
  t.Clear();
  t.Names[1] = RootEntryName(b.Drive);
  t.Attrs[1] = kAttrDirectory;
  t.EntryEnd = 2;
  ScanEntry entry;
  for (int status = b.host.ScanFirst("*.*", kScanMask, entry); status == kScanOk;
       status = b.host.ScanNext(entry)) {
    const int e = t.EntryEnd;
    t.Reserve(e + 1);  // room for the end marker behind it
    t.Names[e] = PaddedName(b, entry.name);
    t.Sizes[e] = entry.size;
    if (b.session.FlagCount > 0 && IsFlagged(b.session, FlagPath(b, t.Names[e]))) t.Marks[e] = 1;
    t.Attrs[e] = entry.attr;
    ++t.EntryEnd;
  }
  t.Names[t.EntryEnd] = kEndMarker;
}

}  // namespace filedesk

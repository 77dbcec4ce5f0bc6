// The directory table: the current drive and directory read back, the
// directory scanned into entries of name, attribute, size and mark, the pad
// blanks that bring a name to the width of a grid cell, and the rule that turns
// a listed name into the full path kept in the flag list.
#pragma once

#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"

namespace filedesk {

struct Browser;

// One listed entry: its attribute byte and size as the scan delivered it, and
// whether its FlagPath is in the flag list (Marked). Its name is kept by the
// table (DirTable::Name) as the scan delivered it, without pad blanks: those
// are added where the name is shown or written (PaddedName). It is the scan's
// own entry, taken over with the whole listing.
using DirEntry = ListedEntry;
static_assert(sizeof(DirEntry) == 24, "a table entry stays small: a directory may hold 1,000,000");

// The listing of the current directory: the root entry, then the entries as the
// scan delivered them, as many as the directory holds. Its storage is the
// root entry, and the scan's listing taken over whole: one entry per name and
// one block holding the names.
//
// The routines number the entries from 1, as the operator counts them: entry 1 is
// the root entry, and the cursor and grid cells name entry Top + 18 * col +
// row + 1. The vector inside counts from 0 from entry 2 on; At(), Name() and
// EntryEnd() are the one place where the two meet. There is no end marker: the
// vector ends where the listing does, and EntryEnd() is the number the
// marker's slot had.
class DirTable {
 public:
  // Entry e, 1 <= e < EntryEnd().
  DirEntry& At(int e) { return e == 1 ? Root() : listing_.Entries[Index(e)]; }
  const DirEntry& At(int e) const { return e == 1 ? Root() : listing_.Entries[Index(e)]; }
  // The name of entry e, without pad blanks; valid until the table changes.
  std::string_view Name(int e) const {
    if (e == 1) return root_name_;
    const DirEntry& entry = listing_.Entries[Index(e)];
    return TextOf(listing_.Names).substr(entry.NameAt, entry.NameSize);
  }

  // The number of the slot after the last entry: the entries, the root entry
  // among them, plus 1. The cursor keeps 1 <= CursorEntry < EntryEnd, and the
  // grid and the page keys are written in it.
  int EntryEnd() const { return has_root_ ? static_cast<int>(listing_.Entries.size()) + 2 : 1; }
  // What the footer shows as the number of files: EntryEnd - 4, which leaves
  // out the root entry, "." and "..". A drive's root lists no "." and "..", so
  // there it is two short: -2 for an empty root.
  int FileCount() const { return EntryEnd() - 4; }

  // No entry at all (EntryEnd 1); the last listing is returned, for its
  // storage to be used again or given back.
  Listing Reset() {
    has_root_ = false;
    root_name_.clear();
    return std::exchange(listing_, Listing());
  }
  // The next entry, numbered EntryEnd() before it is added: the root entry
  // first. Names are at most 255 characters (a host name), the block of them
  // less than 4 GiB.
  void Append(std::string_view name, std::uint8_t attr, std::int64_t size, bool marked) {
    assert(name.size() <= UINT16_MAX && listing_.Names.size() + name.size() <= UINT32_MAX);
    DirEntry entry;
    entry.Size = size;
    entry.Attr = attr;
    entry.Marked = marked;
    if (!has_root_) {
      root_ = entry;
      root_name_ = name;
      has_root_ = true;
      return;
    }
    entry.NameAt = static_cast<std::uint32_t>(listing_.Names.size());
    entry.NameSize = static_cast<std::uint16_t>(name.size());
    listing_.Names.append(name.data(), name.size());
    listing_.Entries.push_back(entry);
  }
  // After the root entry, the scan's listing as the entries: taken over, its
  // names and all, not copied; marks[i] says whether its entry i is marked.
  void TakeOver(Listing listing, const std::vector<bool>& marks) {
    assert(has_root_ && listing_.Entries.empty() && marks.size() == listing.Entries.size());
    listing_ = std::move(listing);
    for (std::size_t i = 0; i < marks.size(); ++i) listing_.Entries[i].Marked = marks[i];
  }

 private:
  DirEntry& Root() {
    assert(has_root_);
    return root_;
  }
  const DirEntry& Root() const {
    assert(has_root_);
    return root_;
  }
  std::size_t Index(int e) const {
    assert(e >= 2 && e < EntryEnd());
    return static_cast<std::size_t>(e - 2);
  }

  bool has_root_ = false;
  DirEntry root_;
  std::string root_name_;
  Listing listing_;  // the entries from 2 on, and the block of their names
};

// What the scan asks for: read-only, hidden, directory and archive entries.
inline constexpr std::uint8_t kScanMask = 0x33;

// A directory is an entry whose attribute byte is exactly 0x10; with any other
// bit as well it counts as a file.
inline bool IsDirectory(std::uint8_t attr) { return attr == 0x10; }

// The pad blanks after a name of size characters: 13 - size of them, so that
// name and blanks fill a cell; a name as wide as a cell or wider gets one.
std::string_view PadBlanks(std::size_t size);
// The name with its pad blanks, as it is shown and written.
std::string PaddedName(std::string_view name);
// The name of entry e as it is shown and written, with its pad blanks.
std::string ListedName(const Browser& b, int e);

// The full path of a listed name (pad blanks and all) in the current directory:
// drive letter, ":\", below the root CurDir and "\", then the name.
std::string FlagPath(const Browser& b, std::string_view name);

// The current directory as the host names it: "C:\" at the root, "C:\GAMES" below it.
std::string CurrentDirPath(const Browser& b);

void ReadCurrentDir(Browser& b);
void ScanDirectory(Browser& b);

}  // namespace filedesk

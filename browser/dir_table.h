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

namespace filedesk {

struct Browser;

// One listed entry: its attribute byte and size as the scan delivered them,
// and whether its FlagPath is in the flag list. Its name is kept by the table
// (DirTable::Name) as the scan delivered it, without pad blanks: those are
// added where the name is shown or written (PaddedName).
struct DirEntry {
  std::int64_t Size = 0;

 private:
  friend class DirTable;
  std::uint32_t name_at_ = 0;
  std::uint16_t name_size_ = 0;

 public:
  std::uint8_t Attr = 0;
  bool Marked = false;
};
static_assert(sizeof(DirEntry) == 16, "a table entry stays small: a directory may hold 100,000");

// The listing of the current directory: the root entry, then the entries as the
// scan delivered them, as many as the directory holds. Its storage is one
// entry per name and one block holding the names.
//
// The routines number the entries from 1, as the operator counts them: entry 1 is
// the root entry, and the cursor and grid cells name entry Top + 18 * col +
// row + 1. The vector inside counts from 0; At(), Name() and EntryEnd() are the
// one place where the two meet. There is no end marker: the vector ends where
// the listing does, and EntryEnd() is the number the marker's slot had.
class DirTable {
 public:
  // Entry e, 1 <= e < EntryEnd().
  DirEntry& At(int e) { return entries_[Index(e)]; }
  const DirEntry& At(int e) const { return entries_[Index(e)]; }
  // The name of entry e, without pad blanks; valid until the table changes.
  std::string_view Name(int e) const {
    const DirEntry& entry = At(e);
    return std::string_view(names_).substr(entry.name_at_, entry.name_size_);
  }

  // The number of the slot after the last entry: the entries, the root entry
  // among them, plus 1. The cursor keeps 1 <= CursorEntry < EntryEnd, and the
  // grid and the page keys are written in it.
  int EntryEnd() const { return static_cast<int>(entries_.size()) + 1; }
  // What the footer shows as the number of files: EntryEnd - 4, which leaves
  // out the root entry, "." and "..". A drive's root lists no "." and "..", so
  // there it is two short: -2 for an empty root.
  int FileCount() const { return EntryEnd() - 4; }

  // No entry at all (EntryEnd 1), with room for a listing of that many entries
  // holding that many bytes of names. The last listing's storage is kept when
  // it is about that size (a rescan of the same directory), else given back:
  // the table never holds much more than its listing needs.
  void Reset(std::size_t entries, std::size_t name_bytes) {
    ResetStorage(entries_, entries);
    ResetStorage(names_, name_bytes);
  }
  // The next entry, numbered EntryEnd() before it is added. Names are at most
  // 255 characters (a host name), the block of them less than 4 GiB.
  void Append(std::string_view name, std::uint8_t attr, std::int64_t size, bool marked) {
    assert(name.size() <= UINT16_MAX && names_.size() + name.size() <= UINT32_MAX);
    DirEntry& entry = entries_.emplace_back();
    entry.Size = size;
    entry.name_at_ = static_cast<std::uint32_t>(names_.size());
    entry.name_size_ = static_cast<std::uint16_t>(name.size());
    entry.Attr = attr;
    entry.Marked = marked;
    names_ += name;
  }

 private:
  template <class Storage>
  static void ResetStorage(Storage& storage, std::size_t size) {
    storage.clear();
    if (storage.capacity() >= size && storage.capacity() - size <= size / 8) return;
    Storage().swap(storage);  // clear() and "= {}" would keep the capacity
    storage.reserve(size);
  }

  std::size_t Index(int e) const {
    assert(e >= 1 && e < EntryEnd());
    return static_cast<std::size_t>(e - 1);
  }

  std::vector<DirEntry> entries_;
  std::string names_;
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

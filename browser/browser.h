// One run of the file browser: the console, host and session of the program it
// runs in, and the browser's own state for the whole run: the directory table of
// the current directory, the grid cursor, the flags through which key handlers
// ask for redrawing, the status line's pace and the drive dialog's drives.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/cell_image.h"
#include "frame/program.h"

namespace filedesk {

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

inline constexpr int kGridCols = 5;
inline constexpr int kGridRows = 18;
inline constexpr int kGridCells = kGridCols * kGridRows;

struct Browser {
  explicit Browser(Program& p) : program(p), con(p.con), host(p.host), session(p.session) {}

  Program& program;
  Console& con;
  Host& host;
  Session& session;

  DirTable Table;
  // PadTable[n] holds 13 - n blanks for n = 1 to 13.
  std::array<std::string, 14> PadTable;
  char Drive = 'C';
  std::string CurDir;

  int Row = 0;
  int Col = 0;
  int Top = 0;
  std::array<int, kGridCols> ColX{3, 18, 33, 48, 63};
  std::uint8_t Key = 0;
  bool Redraw = false;
  bool Rescan = false;

  std::int32_t Tick = 0;
  std::int32_t Threshold = 0;
  bool StatusPhase = false;

  char SavedDrive = 'C';
  int MaxDrive = 0;

  // The screen as it was before the viewer ran, put back when it has ended.
  CellImage ViewerSaveArea;

  int CursorEntry() const { return Top + kGridRows * Col + Row + 1; }
};

}  // namespace filedesk

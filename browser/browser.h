// One run of the file browser: the console, host and session of the program it
// runs in, and the browser's own state for the whole run: the directory table of
// the current directory, the grid cursor, the flags through which key handlers
// ask for redrawing, the status line's pace and the drive dialog's drives.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/cell_image.h"
#include "frame/program.h"

namespace filedesk {

// One listed entry: its name padded with blanks to the width of a grid cell
// (PaddedName), its attribute byte and size as the scan delivered them, and
// whether its FlagPath is in the flag list.
struct DirEntry {
  std::string Name;
  std::uint8_t Attr = 0;
  std::int64_t Size = 0;
  bool Marked = false;
};

// The listing of the current directory: the root entry, then the entries as the
// scan delivered them, as many as the directory holds.
//
// The routines number the entries from 1, as the operator counts them: entry 1 is
// the root entry, and the cursor and grid cells name entry Top + 18 * col +
// row + 1. The vector inside counts from 0; At() and EntryEnd() are the one
// place where the two meet. There is no end marker: the vector ends where the
// listing does, and EntryEnd() is the number the marker's slot had.
class DirTable {
 public:
  // Entry e, 1 <= e < EntryEnd().
  DirEntry& At(int e) { return entries_[Index(e)]; }
  const DirEntry& At(int e) const { return entries_[Index(e)]; }

  // The number of the slot after the last entry: the entries, the root entry
  // among them, plus 1. The cursor keeps 1 <= CursorEntry < EntryEnd, and the
  // grid and the page keys are written in it.
  int EntryEnd() const { return static_cast<int>(entries_.size()) + 1; }
  // What the footer shows as the number of files: EntryEnd - 4, which leaves
  // out the root entry, "." and "..". A drive's root lists no "." and "..", so
  // there it is two short: -2 for an empty root.
  int FileCount() const { return EntryEnd() - 4; }

  // No entry at all (EntryEnd 1), the room kept for the next listing.
  void Clear() { entries_.clear(); }
  // The next entry, numbered EntryEnd() before it is added.
  void Append(DirEntry entry) { entries_.push_back(std::move(entry)); }

 private:
  std::size_t Index(int e) const {
    assert(e >= 1 && e < EntryEnd());
    return static_cast<std::size_t>(e - 1);
  }

  std::vector<DirEntry> entries_;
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

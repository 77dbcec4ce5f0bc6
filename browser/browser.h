// One run of the file browser: the console, host and session of the program it
// runs in, and the browser's own state for the whole run: the directory table of
// the current directory, the grid cursor, the flags through which key handlers
// ask for redrawing, the status line's pace and the drive dialog's drives.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "console/cell_image.h"
#include "frame/program.h"

namespace filedesk {

// The listing of the current directory in four parallel columns. Slots are
// numbered from 1 (slot 0 is unused): slot 1 is the root entry, then the entries
// as the scan delivered them, then the end marker at EntryEnd. The table holds at
// least kMinSlots slots and grows as the directory needs.
struct DirTable {
  static constexpr int kMinSlots = 1000;

  std::vector<std::string> Names;
  std::vector<std::uint8_t> Attrs;
  std::vector<std::uint8_t> Marks;
  std::vector<std::int64_t> Sizes;
  int EntryEnd = 2;

  DirTable() { Clear(); }

  // Every slot empty, and room for at least kMinSlots of them.
  void Clear() {
    const std::size_t slots = kMinSlots + 1;
    Names.assign(slots, std::string());
    Attrs.assign(slots, 0);
    Marks.assign(slots, 0);
    Sizes.assign(slots, 0);
  }

  // Makes slot e usable, growing the columns when needed.
  void Reserve(int e) {
    if (static_cast<std::size_t>(e) < Names.size()) return;
    const std::size_t slots = static_cast<std::size_t>(e) * 2;
    Names.resize(slots);
    Attrs.resize(slots, 0);
    Marks.resize(slots, 0);
    Sizes.resize(slots, 0);
  }

  int Slots() const { return static_cast<int>(Names.size()) - 1; }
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

// One run of the file browser: the console, host and session of the program it
// runs in, and the browser's own state for the whole run: the directory table of
// the current directory, the grid cursor and the status line's pace. A new one
// is ready to browse; what a key handler asks of the loop is its KeyOutcome.
#pragma once

#include <cstdint>
#include <string>

#include "browser/dir_table.h"
#include "browser/grid_geometry.h"
#include "frame/program.h"

namespace filedesk {

// What a key handler asks of the browse loop when it returns. Each asks for
// at least as much as the one before it.
enum class KeyOutcome : std::uint8_t {
  Nothing,  // the next key
  Redraw,   // the counters and the grid drawn again
  Rescan,   // the directory read and the whole screen drawn again
};

struct Browser {
  explicit Browser(Program& p) : program(p), con(p.con), host(p.host), session(p.session) {}

  Program& program;
  Console& con;
  Host& host;
  Session& session;

  DirTable Table;
  char Drive = 'C';
  std::string CurDir;

  int Row = 0;
  int Col = 0;
  int Top = 0;

  std::int32_t Tick = 0;
  std::int32_t Threshold = 0;
  bool StatusPhase = false;

  int CursorEntry() const { return CellEntry(Top, Col, Row); }
};

}  // namespace filedesk

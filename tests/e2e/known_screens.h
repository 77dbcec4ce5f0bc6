// What several end-to-end tests wait for or check at the end: the browser's and
// the menu's first screens, the cursor row, the terminal given back, and a
// screen as the operator sees it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process_stat.h"
#include "tests/support/pty_session.h"
#include "tests/support/terminal_given_back.h"

namespace filedesk::testing {

// The browser's first screen is up: the frame title, the cursor on the root
// entry, and the footer's last row (a screen is painted from the top down).
inline bool BrowserUp(const PtySession& s) {
  return s.RowText(1).find("MORVANE-FILEDESK") != std::string::npos && s.At(3, 5).bg == 1 &&
         s.At(3, 5).glyph == U'C' && s.RowText(25).find("FLAGGED : ") != std::string::npos &&
         s.At(59, 25).glyph == U'K';
}

// The menu is up with the bar on item n (rows 13 to 17, the bar in light grey).
inline bool MenuBarOn(const PtySession& s, int item) {
  return s.At(11, 12 + item).glyph == U'\u258C' && s.At(12, 12 + item).bg == 7 &&
         s.RowText(13).find("FLAG TXT/ANSi/RiP") != std::string::npos;
}

// The grid row (5 to 22) of column 1 where the cursor cell is highlighted.
inline int CursorRow(const PtySession& s) {
  for (int row = 5; row <= 22; ++row)
    if (s.At(3, row).bg == 1) return row;
  return 0;
}

// Every cell's glyph and colours, but for what changes on its own in the
// browser: the status line (the left of row 1) and the disk figures (the left
// of rows 24 and 25), read again with every rescan.
inline bool ChangesOnItsOwn(int col, int row) {
  return (row == 1 && col < 50) || (row >= 24 && col < 22);
}

using Screen = std::vector<Cell>;  // row by row, what changes on its own left blank

// A cell as the operator sees it: of a blank, only the background shows.
inline Cell Seen(Cell cell) {
  if (cell.glyph != U' ') return cell;
  Cell blank;
  blank.bg = cell.bg;
  blank.reverse = cell.reverse;
  return blank;
}

inline Screen Snapshot(const PtySession& s, bool browser) {
  Screen cells;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      cells.push_back(browser && ChangesOnItsOwn(col, row) ? Cell{} : Seen(s.At(col, row)));
  return cells;
}

// The first cell in which two screens differ, for a failure's message.
inline std::string FirstDifference(const Screen& expected, const Screen& shown) {
  for (std::size_t i = 0; i < expected.size() && i < shown.size(); ++i)
    if (!(expected[i] == shown[i]))
      return "at column " + std::to_string(i % 80 + 1) + ", row " + std::to_string(i / 80 + 1) +
             ": expected " + ::testing::PrintToString(expected[i]) + ", shown " +
             ::testing::PrintToString(shown[i]);
  return "none";
}

// The snapshot once the screen is painted to its end: a screen may arrive in
// pieces, and what a test waits for is often drawn before the rest.
inline Screen SettledSnapshot(PtySession& s, bool browser) {
  s.WaitQuiet(std::chrono::milliseconds(100));
  return Snapshot(s, browser);
}

}  // namespace filedesk::testing

// The file browser: three nested loops driven by Redraw and Rescan. Every outer
// pass reads the directory and draws the whole screen, every middle pass draws
// the counters and the grid, every inner pass waits for one key byte and runs it
// through the key table.
#pragma once

#include "browser/browser.h"

namespace filedesk {

// Returns when Esc has been read.
void BrowseLoop(Browser& b);
void RescanPass(Browser& b);
// Runs the key byte in Key through the key table.
void RunKeyTable(Browser& b);

}  // namespace filedesk

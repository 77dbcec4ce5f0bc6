// The file browser: three nested loops driven by what the key handlers return
// (KeyOutcome). Every outer pass reads the directory and draws the whole screen,
// every middle pass draws the counters and the grid, every inner pass waits for
// one key byte and runs it through the key table.
#pragma once

#include <cstdint>

#include "browser/browser.h"

namespace filedesk {

// Returns when Esc has been read.
void BrowseLoop(Browser& b);
void RescanPass(Browser& b);
// Runs the key byte through the key table: what the handler of its row asks
// for, Nothing when no row holds it.
KeyOutcome RunKeyTable(Browser& b, std::uint8_t key);

}  // namespace filedesk

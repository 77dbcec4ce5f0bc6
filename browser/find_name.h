// Finding a name in the listing: "/" opens a search in the status line's
// place, and each character typed takes the cursor to the next entry whose
// name starts with the text (else holds it), compared without regard to case
// as the listing sorts. The grid moves only when the entry is not shown.
#pragma once

#include "browser/browser.h"

namespace filedesk {

// The key-table handler for "/" (also the second byte of Alt-V): the search,
// open until Enter or Esc.
KeyOutcome FindName(Browser& b);

// The Top that shows entry e: the grid paging would show it in, or the last
// full grid where that one would leave cells empty, so that a scrolled grid
// still has every cell filled.
int TopShowing(int e, int entry_end);

}  // namespace filedesk

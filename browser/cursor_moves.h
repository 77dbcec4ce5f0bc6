// The movement keys of the browser: arrows, Home, End, Page Down and Page Up.
// Each keeps the cursor on an entry and the grid either unscrolled or full.
#pragma once

#include "browser/browser.h"

namespace filedesk {

KeyOutcome MoveDown(Browser& b);
KeyOutcome MoveUp(Browser& b);
KeyOutcome MoveLeft(Browser& b);
KeyOutcome MoveRight(Browser& b);
KeyOutcome MoveHome(Browser& b);
KeyOutcome MoveEnd(Browser& b);
KeyOutcome PageDown(Browser& b);
KeyOutcome PageUp(Browser& b);

}  // namespace filedesk

// The movement keys of the browser: arrows, Home, End, Page Down and Page Up.
// Each keeps the cursor on an entry and the grid either unscrolled or full.
#pragma once

#include "browser/browser.h"

namespace filedesk {

void MoveDown(Browser& b);
void MoveUp(Browser& b);
void MoveLeft(Browser& b);
void MoveRight(Browser& b);
void MoveHome(Browser& b);
void MoveEnd(Browser& b);
void PageDown(Browser& b);
void PageUp(Browser& b);

}  // namespace filedesk

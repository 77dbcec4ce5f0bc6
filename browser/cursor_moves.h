// The movement keys of the browser: arrows, Home, End, Page Down and Page Up.
// Each keeps the cursor on an entry and the grid either unscrolled or full.
#pragma once

#include "frame/program.h"

namespace filedesk {

void MoveDown(Program& p);
void MoveUp(Program& p);
void MoveLeft(Program& p);
void MoveRight(Program& p);
void MoveHome(Program& p);
void MoveEnd(Program& p);
void PageDown(Program& p);
void PageUp(Program& p);

}  // namespace filedesk

// Going to another directory or drive: Enter on the root entry, ".." or a
// directory, and the drive dialog. Both change the current directory and ask
// the browse loop for a rescan, which reads it back.
#pragma once

#include "browser/browser.h"

namespace filedesk {

KeyOutcome EnterDirectory(Browser& b);
KeyOutcome DriveSelect(Browser& b);

// The screen column of drive A in the dialog for drives A to the one of index
// max_drive (A = 0), kept so that every letter and its box stay on the screen.
int DriveRowLeftEdge(int max_drive);

}  // namespace filedesk

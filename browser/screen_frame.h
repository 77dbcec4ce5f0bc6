// The fixed parts of the browser screen: title rows, drive and path row, the
// rules around the work area, and the footer with disk size, free space, file
// count and flag counters.
#pragma once

#include <cstdint>
#include <string>

#include "browser/browser.h"

namespace filedesk {

void DrawFrame(Browser& b);
void DrawDriveInfo(Browser& b);
void DrawFileCount(Browser& b);
void DrawFlagCounters(Browser& b);
// Rows 5 to 22 blank in the current attribute; the cursor ends at column 1 of row 22.
void ClearWorkArea(Browser& b);

// CurDir as the path field shows it: a path too long for row 3 keeps its end,
// behind "...".
std::string ShownPath(const std::string& cur_dir);

}  // namespace filedesk

// The fixed parts of the browser screen: title rows, drive and path row, the
// rules around the work area, and the footer with disk size, free space, file
// count and flag counters.
#pragma once

#include <cstdint>
#include <string>

#include "frame/program.h"

namespace filedesk {

void DrawFrame(Program& p);
void DrawDriveInfo(Program& p);
void DrawFileCount(Program& p);
void DrawFlagCounters(Program& p);
// Rows 5 to 22 blank in the current attribute; the cursor ends at column 1 of row 22.
void ClearWorkArea(Program& p);

// A drive's size or free space for the footer's 8 digits: kilobytes while they
// fit, else megabytes. unit is 'K' or 'M'.
std::string DriveFigure(std::int64_t bytes, char& unit);

// CurDir as the path field shows it: a path too long for row 3 keeps its end,
// behind "...".
std::string ShownPath(const std::string& cur_dir);

}  // namespace filedesk

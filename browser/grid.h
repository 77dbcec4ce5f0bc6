// The grid of five columns by eighteen rows that shows the directory table, and
// the cursor cell drawn highlighted or in its grid colours.
#pragma once

#include <string>
#include <string_view>

#include "browser/browser.h"

namespace filedesk {

// What a cell shows of a listed name: the name, or for one longer than a cell
// its first 12 characters and a ».
std::string CellText(std::string_view name);

void DrawGrid(Browser& b);
void HighlightCursor(Browser& b);
void UnhighlightCursor(Browser& b);

}  // namespace filedesk

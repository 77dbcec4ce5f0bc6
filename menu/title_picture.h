// The title picture behind the sysop menu: the whole 80x25 screen, drawn
// once at compile time from the art in title_picture.cc.
#pragma once

#include "console/cell_image.h"

namespace filedesk {

// Where the menu is drawn over the picture: a field of blanks in green on
// black that the art leaves free, framed by it.
inline constexpr int kTitleMenuFieldLeft = 8;
inline constexpr int kTitleMenuFieldRight = 55;
inline constexpr int kTitleMenuFieldTop = 11;
inline constexpr int kTitleMenuFieldBottom = 18;

// The text panel at the right: program name, version, credits, greetings.
inline constexpr int kTitlePanelLeft = 61;
inline constexpr int kTitlePanelRight = 76;
inline constexpr int kTitlePanelTop = 6;
inline constexpr int kTitlePanelBottom = 19;

const CellImage& TitleScreen();

}  // namespace filedesk

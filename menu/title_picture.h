// The title picture behind the sysop menu, compiled into the program.
#pragma once

#include "frame/cell_image.h"

namespace filedesk {

const CellImage& TitlePicture();

}  // namespace filedesk

// The colours that several parts of the browser's screen share by meaning. Each
// part names its other colours where it draws them.
#pragma once

#include "console/colours.h"

namespace filedesk {

// The background of the whole screen, that every bar and field ends on.
inline constexpr int kScreenBackground = kBlack;

}  // namespace filedesk

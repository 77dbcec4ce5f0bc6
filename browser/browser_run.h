// The browser's run in modes V, D and U, from the viewer command read at start
// to the results written when the operator leaves with Esc.
#pragma once

#include "browser/browser.h"

namespace filedesk {

[[noreturn]] void RunBrowser(Browser& b);

}  // namespace filedesk

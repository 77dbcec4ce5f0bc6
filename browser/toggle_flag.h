// Flagging: Space adds the file under the cursor to the flag list or takes it
// out again, up to 40 files.
#pragma once

#include "browser/browser.h"

namespace filedesk {

KeyOutcome ToggleFlag(Browser& b);

}  // namespace filedesk

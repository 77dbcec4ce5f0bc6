// The stop with the disk-error message, for a failure found pending.
#pragma once

#include "console/console.h"
#include "host/host.h"

namespace filedesk {

// Light red on the cleared screen; no results are written, so exit code 1.
[[noreturn]] void DiskErrorHalt(Console& con, Host& host);

}  // namespace filedesk

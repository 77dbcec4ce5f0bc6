// The stop with the disk-error message, for a failure found pending.
#pragma once

#include <string>

#include "console/console.h"
#include "host/host.h"
#include "host/io_error.h"

namespace filedesk {

// Light red on the cleared screen; no results are written, so exit code 1.
// One line for standard error says what failed, from the host's last failure.
[[noreturn]] void DiskErrorHalt(Console& con, const Host& host);

// That line: what failed (the exchange file, a directory or a drive, by its
// host path) and the system's reason.
std::string DiskErrorLine(const IoFailure& failure);

}  // namespace filedesk

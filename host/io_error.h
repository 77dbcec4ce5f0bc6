// Failures of the disk services: the MS-DOS codes they report, the sticky code of
// the last failure (set by the services, cleared by TakeIoError; while it is
// pending every text read and write is skipped, screen text included), and a
// failure as a value with the reason the operator is shown for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace filedesk {

// MS-DOS and runtime error codes that the disk services report.
enum IoErrorCode : std::uint16_t {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInvalidDrive = 15,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kFileNotOpenForInput = 104,
  kFileNotOpenForOutput = 105,
};

struct IoError {
  std::uint16_t Code = 0;
  bool Pending() const { return Code != 0; }
};

// A failed disk operation: the code that goes into IoError and its reason.
struct IoFailure {
  std::uint16_t Code = 0;
  std::string Reason;
};

// Nothing when the operation succeeded.
using IoResult = std::optional<IoFailure>;

// A failure whose reason is the system's text for errno_value.
IoFailure FailureFromErrno(std::uint16_t code, int errno_value);

}  // namespace filedesk

// The sticky code of the last failed file or directory operation. Disk services
// set it, TakeIoError clears it, and while it is pending every text read and write
// (screen text included) is skipped.
#pragma once

#include <cstdint>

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
  std::uint16_t code = 0;
  bool Pending() const { return code != 0; }
};

}  // namespace filedesk

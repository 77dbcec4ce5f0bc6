// Drive letters over host directories: each mapped letter names the host
// directory that is that drive's root.
#pragma once

#include <array>
#include <string>

namespace filedesk {

struct DriveMap {
  // Roots[0] is drive A. An empty text: no such drive.
  std::array<std::string, 26> Roots;

  // From FILEDESK_DRIVE_A ... FILEDESK_DRIVE_Z; when none is set, drive C is "/".
  static DriveMap FromEnvironment();
};

}  // namespace filedesk

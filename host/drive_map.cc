#include "host/drive_map.h"

#include <cstdlib>

namespace filedesk {

DriveMap DriveMap::FromEnvironment() {
  DriveMap map;
  bool any = false;
  std::string name = "FILEDESK_DRIVE_A";
  for (int i = 0; i < 26; ++i) {
    name.back() = static_cast<char>('A' + i);
    // An empty value maps nothing: there is no directory to be that drive's root.
    const char* value = std::getenv(name.c_str());
    if (value == nullptr || *value == '\0') continue;
    map.Roots[i] = value;
    any = true;
  }
  if (!any) map.Roots['C' - 'A'] = "/";
  return map;
}

}  // namespace filedesk

// The listing of a host directory as the directory search delivers it: read
// whole at once so that its order is fixed, then handed out match by match.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace filedesk {

class DirScan {
 public:
  // Lists host_dir whole and delivers its first match. below_root adds "." and
  // "..". Status kScanOk, kScanNoMoreFiles, or 3 when the directory cannot be read.
  int First(const std::string& host_dir, bool below_root, std::string_view pattern,
            std::uint8_t mask, ScanEntry& entry);
  // The next match of the listing First made.
  int Next(ScanEntry& entry);

  struct Listed {
    ScanEntry Entry;
    std::string Key;  // the host name, letters code page 437 has in both cases made small
    bool Directory = false;
  };

 private:
  bool Matches(const ScanEntry& entry) const;

  std::vector<Listed> listed_;
  std::size_t next_ = 0;
  std::string pattern_;
  std::uint8_t mask_ = 0;
};

}  // namespace filedesk

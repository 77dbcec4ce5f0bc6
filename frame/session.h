// What a run carries from start to end: the run mode, the exchange file and the
// viewer command read from it, and the browser's results, the flag list.
#pragma once

#include <array>
#include <cstdint>
#include <string>


namespace filedesk {

enum RunMode : std::int16_t {
  ModeNone = 0,
  ModeView = 1,
  ModeDownload = 2,
  ModeUpload = 3,
};

inline constexpr int kMaxFlags = 40;

struct Session {
  RunMode Mode = ModeNone;
  std::string ExchangeFile;  // a host path, as the command line gave it
  std::string ViewerCommand;

  // Full paths of the flagged files in positions 0 to FlagCount - 1, in the order
  // they were flagged; every later position holds the empty text.
  std::array<std::string, kMaxFlags> FlagList;
  int FlagCount = 0;
  std::int64_t FlagBytes = 0;
};

}  // namespace filedesk

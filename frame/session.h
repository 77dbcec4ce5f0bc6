// What a run carries from start to end: the run mode, the exchange file and the
// viewer command read from it, and the browser's results, the flag list.
#pragma once

#include <cstdint>
#include <string>

#include "frame/flag_list.h"

namespace filedesk {

enum RunMode : std::int16_t {
  ModeNone = 0,
  ModeView = 1,
  ModeDownload = 2,
  ModeUpload = 3,
};

struct Session {
  RunMode Mode = ModeNone;
  std::string ExchangeFile;  // a host path, as the command line gave it
  std::string ViewerCommand;

  // The browser's results: the flagged paths and their byte total.
  FlagList Flags;
};

}  // namespace filedesk

#include "frame/disk_error.h"

#include <string>
#include <utility>

#include "console/colours.h"
#include "frame/program_exit.h"

namespace filedesk {

namespace {

std::string WhatFailed(const IoFailure& failure) {
  switch (failure.Subject) {
    case IoSubject::kTextRead:
      return failure.Path.empty() ? "cannot read the viewer command from standard input"
                                  : "cannot read the exchange file " + failure.Path;
    case IoSubject::kTextWrite:
      return failure.Path.empty() ? "cannot write to standard output"
                                  : "cannot write the exchange file " + failure.Path;
    case IoSubject::kDirectory: return "cannot enter " + failure.Path;
    case IoSubject::kDrive: {
      const std::string missing = std::string("drive ") + failure.Drive + " does not exist";
      return failure.Path.empty() ? missing : missing + ": " + failure.Path;
    }
    case IoSubject::kNone: break;
  }
  return "disk error " + std::to_string(failure.Code);
}

}  // namespace

// A drive without a directory has no system reason to give.
std::string DiskErrorLine(const IoFailure& failure) {
  const bool unmapped_drive = failure.Subject == IoSubject::kDrive && failure.Path.empty();
  std::string line = "filedesk: " + WhatFailed(failure);
  if (!unmapped_drive && !failure.Reason.empty()) line += ": " + failure.Reason;
  return LogLine(std::move(line));
}

void DiskErrorHalt(Console& con, const Host& host) {
  static constexpr const char* kFirst = "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!";
  static constexpr const char* kSecond = "HALTiNG!!!!";
  static constexpr int kErrorColour = kLightRed;
  con.SetFg(kErrorColour);
  con.ClearScreen();
  con.PutLine(kFirst);
  con.PutLine();
  con.PutLine(kSecond);
  throw ProgramExit{kExitNoResults, std::string(kFirst) + "\r\n\r\n" + kSecond + "\r\n",
                    DiskErrorLine(host.LastFailure()), con.TextAttr()};
}

}  // namespace filedesk

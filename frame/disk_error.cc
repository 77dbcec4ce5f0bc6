/*
 * Turns the host's last I/O failure into one line for standard error, and stops the run on a light
 * red disk-error screen. The line is put together in a fixed order: what failed, the system's
 * reason, then the advice. Both helpers switch on the failure's Subject and must stay in step,
 * since their texts end up in the same line.
 */
#include "frame/disk_error.h"

#include <string>
#include <utility>

#include "console/colours.h"
#include "frame/program_exit.h"

namespace filedesk {

namespace {

// An empty Path is a case of its own: for the text subjects it means standard input or output, for
// a drive that no directory is known. kNone leaves the switch and gets only the number, so Code 5
// reads "disk error 5".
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

// What the sysop or the board can do about it; empty when there is nothing to say.
std::string WhatToDo(const IoFailure& failure) {
  switch (failure.Subject) {
    case IoSubject::kTextRead:
      return failure.Path.empty()
                 ? "give the exchange file's name as the second parameter, or the viewer command "
                   "as the first line of standard input"
                 : "the board writes it before the call, with the viewer command as its first "
                   "line, where the board's user may read it";
    case IoSubject::kTextWrite:
      return failure.Path.empty() ? std::string(kCheckStandardOutput)
                                  : "check that the board's user may write the file and its "
                                    "directory, and the free space";
    case IoSubject::kDirectory:
      return "check that it is there and that the board's user may enter and read it";
    // Drive D with an empty Path gives "set FILEDESK_DRIVE_D to its directory"; with a Path the
    // setting exists but its directory does not serve.
    case IoSubject::kDrive:
      return std::string("set FILEDESK_DRIVE_") + failure.Drive +
             (failure.Path.empty() ? " to its directory" : " to a directory that is there");
    case IoSubject::kNone: break;
  }
  return {};
}

}  // namespace

// A drive without a directory has no system reason to give.
std::string DiskErrorLine(const IoFailure& failure) {
  const bool unmapped_drive = failure.Subject == IoSubject::kDrive && failure.Path.empty();
  std::string line = "filedesk: " + WhatFailed(failure);
  if (!unmapped_drive && !failure.Reason.empty()) line += ": " + failure.Reason;
  // kNone has no advice, and the test keeps its line from ending in a stray "; ".
  if (const std::string what_to_do = WhatToDo(failure); !what_to_do.empty())
    line += "; " + what_to_do;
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
  // The farewell repeats the screen's text, blank line included, and TextAttr() still holds the
  // colour set above, so both look alike.
  throw ProgramExit{kExitNoResults, std::string(kFirst) + "\r\n\r\n" + kSecond + "\r\n",
                    DiskErrorLine(host.LastFailure()), con.TextAttr()};
}

}  // namespace filedesk

// Failures of the disk services: the MS-DOS codes they report, the sticky code of
// the last failure (set by the services, cleared by TakeIoError; while it is
// pending every text read and write is skipped, screen text included), and a
// failure as a value: its code, the system's reason, and what failed, by its
// host path, so that a board's log can be told why the program stopped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// What a failed operation was doing, and so what Path names.
enum class IoSubject : std::uint8_t {
  kNone,       // nothing to name: a file used that was not open, an empty path
  kTextRead,   // reading a text file; an empty Path is standard input
  kTextWrite,  // writing a text file; an empty Path is standard output
  kDirectory,  // entering the directory at Path
  kDrive,      // selecting Drive; Path is its root, empty when the letter has none
};

// A failed disk operation: the code that goes into IoError, the system's
// reason, and what failed.
struct IoFailure {
  std::uint16_t Code = 0;
  std::string Reason;
  IoSubject Subject = IoSubject::kNone;
  std::string Path;  // a host path, in the host's bytes
  char Drive = 0;    // the letter, for IoSubject::kDrive
};

// Nothing when the operation succeeded.
using IoResult = std::optional<IoFailure>;

// A failure with its reason, naming nothing.
IoFailure PlainFailure(std::uint16_t code, std::string reason);

// A failure whose reason is the system's text for errno_value.
IoFailure FailureFromErrno(std::uint16_t code, int errno_value);

// Whether errno_value says that the way to a file is wrong: a missing or
// non-directory step, a name too long, too many links.
bool IsPathError(int errno_value);

// The failure for errno_value: code 3 when the way to the file is wrong, 5 for
// whatever else stops it.
IoFailure PathOrAccessFailure(int errno_value);

// The same failure, about subject at host_path.
IoFailure About(IoFailure failure, IoSubject subject, std::string host_path);

// What to do when standard output takes no text.
inline constexpr std::string_view kCheckStandardOutput =
    "check where standard output goes (a full disk, a closed pipe)";

// text fit to be one line of a board's log: its control bytes (a line feed in
// a path among them) each shown as '?', so that one failure is one line.
std::string LogLine(std::string text);

}  // namespace filedesk

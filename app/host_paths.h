// filedesk --host-paths: the flagged paths of a results file turned back into
// the host paths of the files they name, for the board's own scripts. Nothing
// is drawn and no terminal is needed.
#pragma once

#include <limits.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/drive_paths.h"

namespace filedesk {

// The longest line read: a few KB more than the longest the browser writes
// (the drive, a path below the root as long as the host allows, a name and its
// pad). A longer line ends the reading with that line's error, so that a
// device or a stray file that never ends a line cannot keep it reading.
inline constexpr std::size_t kHostPathsLineMax = 3 + PATH_MAX + NAME_MAX + 13 + 4096;

// The host path a flagged path names, or why the line names none.
struct HostPathOrWhy {
  std::string Path;  // empty when the line names no file
  std::string Why;   // empty when it does
};

// One line of a results file, its line end removed, as the host path of the
// file: the drive's root, then the path below it with slashes, the pad blanks
// dropped, the names turned back from code page 437 into the host's bytes.
HostPathOrWhy HostPathOfLine(std::string_view line, const DrivePaths& drives);

// Reads results from in_fd up to the "**" line and writes the host path of
// each flagged path to out_fd, one a line, LF-terminated; each line that names
// no file gets one line on err_fd, with input_name and its number. The exit
// code: 0, or 1 when a line named no file or the input or output failed.
int PrintHostPaths(int in_fd, std::string_view input_name, const DrivePaths& drives, int out_fd,
                   int err_fd);

// The --host-paths command when params ask for it (its first word), FILE as
// the second, standard input when it is missing, empty or "-": its exit code.
std::optional<int> HostPathsCommand(const std::vector<std::string>& params);

}  // namespace filedesk

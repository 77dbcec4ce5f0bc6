// Symbolic links followed only where the kernel's protected-link rule lets
// the running user follow them: a link that another user owns, in a sticky
// directory that others may write, is followed only when that user owns the
// directory too. The kernel applies the rule only where the system switches
// it on; the program applies it always, to every link of a chain.
#pragma once

#include <string>

#include "host/io_error.h"

namespace filedesk {

// The directory a name is in, as a path ("." for a bare name).
std::string DirName(const std::string& path);

// Whether the rule lets every link from path on be followed. end is then the
// name the links lead to, which is no link itself (or is not there): path
// itself when it is no link. Where a link cannot be looked at, end is the name
// reached so far, and opening it tells why. A link that stands for a file this
// process has open (/dev/stdin, /proc/self/fd/N) ends the walk: its text names
// no path, only the kernel can follow it, and end is that link.
bool LinksMayBeFollowed(const std::string& path, std::string& end);

// Whether name is a link of /proc that stands for an open file, which only the
// kernel can follow.
bool IsOpenFileLink(const std::string& name);

// The failure of a name whose link the rule refuses.
IoFailure RefusedLinkFailure();

}  // namespace filedesk

// Host names as the program sees them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace filedesk {

// The code page 437 form of a host name, or nothing when the program cannot
// show it: not convertible, or holding a byte below 32, a backslash or a
// trailing blank. Such a name would become another name once it is written
// into a path, padded with blanks or read back from the exchange file.
std::optional<std::string> ShowableName(std::string_view host_name);

// The same, appended to names (where a listing keeps all its names in one
// block); false, with names as it was, when the name cannot be shown.
bool AppendShowableName(std::string_view host_name, std::string& names);

}  // namespace filedesk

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

// The same, written to dest, which has room for host_name.size() bytes (where
// a listing keeps all its names in one block): the bytes written, or nothing
// when the name cannot be shown.
std::optional<std::size_t> TurnIntoShowableName(std::string_view host_name, char* dest);

}  // namespace filedesk

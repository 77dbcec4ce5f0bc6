// A failed disk operation as a value: the code that goes into IoError and the
// reason the operator is shown for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace filedesk {

struct IoFailure {
  std::uint16_t code = 0;
  std::string reason;
};

// Nothing when the operation succeeded.
using IoResult = std::optional<IoFailure>;

// A failure whose reason is the system's text for errno_value.
IoFailure FailureFromErrno(std::uint16_t code, int errno_value);

}  // namespace filedesk

#include "host/io_error.h"

#include <cstring>

namespace filedesk {

IoFailure FailureFromErrno(std::uint16_t code, int errno_value) {
  return IoFailure{code, std::strerror(errno_value)};
}

}  // namespace filedesk

/*
 * Failures are built here in layers, code and reason first, subject and path added by About, and
 * returned as values for the caller to record.
 */
#include "host/io_error.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace filedesk {

IoFailure PlainFailure(std::uint16_t code, std::string reason) {
  IoFailure failure;
  failure.Code = code;
  failure.Reason = std::move(reason);
  return failure;
}

IoFailure FailureFromErrno(std::uint16_t code, int errno_value) {
  return PlainFailure(code, std::strerror(errno_value));
}

bool IsPathError(int errno_value) {
  return errno_value == ENOENT || errno_value == ENOTDIR || errno_value == ENAMETOOLONG ||
         errno_value == ELOOP;
}

IoFailure PathOrAccessFailure(int errno_value) {
  // ENOTDIR gives code 3, EACCES and EIO both 5; only the reason still tells those two apart.
  return FailureFromErrno(IsPathError(errno_value) ? kPathNotFound : kAccessDenied, errno_value);
}

IoFailure About(IoFailure failure, IoSubject subject, std::string host_path) {
  failure.Subject = subject;
  failure.Path = std::move(host_path);
  return failure;
}

std::string LogLine(std::string text) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and become '?'.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return text;
}

}  // namespace filedesk

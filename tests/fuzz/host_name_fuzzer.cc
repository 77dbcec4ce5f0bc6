// Fuzzes the turn of host names into the names the program shows and writes.
// Any byte string is a host name: either it is not listed, or its code page
// 437 form holds no byte below 32, no backslash and no trailing blank, and
// turns back into exactly the same bytes, so that every host call and every
// path in the exchange file names the file that was listed. The same bytes
// read as a code page 437 name that may be listed come back from the host
// turn as themselves.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/cp437.h"
#include "host/host_name.h"
#include "tests/fuzz/fuzz_check.h"

namespace filedesk {
namespace {

using fuzz::Check;

// What the program may list: no control byte, no backslash, no trailing blank.
bool IsListable(std::string_view cp437) {
  if (!cp437.empty() && cp437.back() == ' ') return false;
  for (char c : cp437)
    if (static_cast<std::uint8_t>(c) < 32 || c == '\\') return false;
  return true;
}

void CheckHostName(std::string_view host_name) {
  const std::optional<std::string> shown = ShowableName(host_name);
  if (!shown) return;
  Check(IsListable(*shown), "a listed name holds a byte it may not", host_name);
  Check(Cp437NameToUtf8(*shown) == host_name, "a listed name turns back into other bytes",
        host_name);
}

void CheckShownName(std::string_view cp437) {
  if (!IsListable(cp437)) return;
  const std::string host_name = Cp437NameToUtf8(cp437);
  const std::optional<std::string> shown = ShowableName(host_name);
  Check(shown.has_value(), "a code page 437 name is not listed once on the host", cp437);
  Check(*shown == cp437, "a code page 437 name comes back from the host as another", cp437);
}

}  // namespace
}  // namespace filedesk

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  filedesk::CheckHostName(bytes);
  filedesk::CheckShownName(bytes);
  return 0;
}

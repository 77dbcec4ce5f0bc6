#include "host/host_name.h"

#include "console/cp437.h"

namespace filedesk {

std::optional<std::string> ShowableName(std::string_view host_name) {
  std::optional<std::string> name = Utf8ToCp437(host_name);
  if (!name) return std::nullopt;
  if (!name->empty() && name->back() == ' ') return std::nullopt;
  for (char c : *name)
    if (static_cast<unsigned char>(c) < 32 || c == '\\') return std::nullopt;
  return name;
}

}  // namespace filedesk

#include "host/host_name.h"

#include <algorithm>

#include "base/cp437.h"

namespace filedesk {

namespace {

bool Showable(std::string_view name) {
  if (!name.empty() && name.back() == ' ') return false;
  return std::ranges::none_of(
      name, [](char c) { return static_cast<unsigned char>(c) < 32 || c == '\\'; });
}

}  // namespace

std::optional<std::string> ShowableName(std::string_view host_name) {
  std::string name;
  if (!AppendShowableName(host_name, name)) return std::nullopt;
  return name;
}

bool AppendShowableName(std::string_view host_name, std::string& names) {
  const std::size_t start = names.size();
  if (!AppendUtf8AsCp437(host_name, names)) return false;
  if (Showable(std::string_view(names).substr(start))) return true;
  names.resize(start);
  return false;
}

}  // namespace filedesk

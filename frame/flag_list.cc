#include "frame/flag_list.h"

#include <algorithm>

namespace filedesk {

bool FlagList::Contains(std::string_view path) const {
  return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
}

bool FlagList::Add(std::string path, std::int64_t size) {
  if (Full() || Contains(path)) return false;
  paths_.push_back(std::move(path));
  bytes_ += size;
  return true;
}

bool FlagList::Remove(std::string_view path, std::int64_t size) {
  const auto found = std::find(paths_.begin(), paths_.end(), path);
  if (found == paths_.end()) return false;
  paths_.erase(found);
  bytes_ -= size;
  return true;
}

void FlagList::Clear() {
  paths_.clear();
  bytes_ = 0;
}

std::vector<std::string> FlagList::ResultLines(bool with_total) const {
  std::vector<std::string> lines = paths_;
  lines.emplace_back("**");
  if (with_total) lines.push_back(std::to_string(bytes_));
  return lines;
}

}  // namespace filedesk

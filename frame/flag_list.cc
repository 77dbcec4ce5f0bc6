#include "frame/flag_list.h"

#include <algorithm>
#include <limits>

namespace filedesk {

bool FlagList::Contains(std::string_view path) const {
  return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
}

bool FlagList::Add(std::string path, std::int64_t size) {
  if (Full() || Contains(path)) return false;
  paths_.push_back(std::move(path));
  sizes_.push_back(size);
  Total();
  return true;
}

bool FlagList::Remove(std::string_view path) {
  const auto found = std::find(paths_.begin(), paths_.end(), path);
  if (found == paths_.end()) return false;
  sizes_.erase(sizes_.begin() + (found - paths_.begin()));
  paths_.erase(found);
  Total();
  return true;
}

void FlagList::Clear() {
  paths_.clear();
  sizes_.clear();
  bytes_ = 0;
}

// Summed afresh from the kept sizes, so that the total can never drift from
// the list; forty huge sparse files stop at the largest value.
void FlagList::Total() {
  bytes_ = 0;
  for (const std::int64_t size : sizes_)
    if (__builtin_add_overflow(bytes_, size, &bytes_)) {
      bytes_ = std::numeric_limits<std::int64_t>::max();
      return;
    }
}

std::vector<std::string> FlagList::ResultLines(bool with_total) const {
  std::vector<std::string> lines = paths_;
  lines.emplace_back("**");
  if (with_total) lines.push_back(std::to_string(bytes_));
  return lines;
}

}  // namespace filedesk

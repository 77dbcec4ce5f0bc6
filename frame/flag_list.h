// The flag list, the browser's results: the full paths of the flagged files in
// the order they were flagged, at most kMaxFlags of them, each with the size its
// file had when it was flagged, and the total of those sizes. The browser
// changes it; the frame writes it out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filedesk {

inline constexpr int kMaxFlags = 40;

// FlagList, FlagCount and FlagBytes in one: Paths() holds the list's positions
// 1 to FlagCount (0-based here), Count() is FlagCount and Bytes() is FlagBytes.
class FlagList {
 public:
  const std::vector<std::string>& Paths() const { return paths_; }
  int Count() const { return static_cast<int>(paths_.size()); }
  // The sum of the sizes the listed paths were flagged with (at most the
  // largest 64-bit value): a file that grew or shrank since cannot make it
  // wrong or negative.
  std::int64_t Bytes() const { return bytes_; }
  bool Full() const { return Count() == kMaxFlags; }

  // Byte for byte, case and pad blanks included.
  bool Contains(std::string_view path) const;

  // The path goes to the end with size, the size of its file now. A full list,
  // or one that already holds the path, stays as it is: false.
  bool Add(std::string path, std::int64_t size);
  // The path leaves the list with the size it was added with, and the paths
  // behind it move up one position. A path not in the list changes nothing:
  // false.
  bool Remove(std::string_view path);
  // No path, and a total of 0.
  void Clear();

  // What the browser writes to the exchange file: the paths in order, "**",
  // and with_total (upload mode) the total in decimal.
  std::vector<std::string> ResultLines(bool with_total) const;

 private:
  void Total();

  std::vector<std::string> paths_;
  std::vector<std::int64_t> sizes_;  // beside paths_, position for position
  std::int64_t bytes_ = 0;
};

}  // namespace filedesk

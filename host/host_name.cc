#include "host/host_name.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/cp437.h"

namespace filedesk {

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Whether any of the eight bytes of word is below 32 or a backslash: a byte
// below n borrows into its top bit when n is taken from it, which a byte of
// 0x80 and over, whose top bit is set already, is kept from showing.
bool HoldsRefusedByte(std::uint64_t word) {
  constexpr std::uint64_t kTopBits = kEveryByte * 0x80;
  const std::uint64_t below_32 = (word - kEveryByte * 32) & ~word;
  const std::uint64_t backslash = word ^ (kEveryByte * '\\');  // 0 where the backslash is
  const std::uint64_t is_backslash = (backslash - kEveryByte) & ~backslash;
  return ((below_32 | is_backslash) & kTopBits) != 0;
}

bool IsRefusedByte(char c) { return static_cast<unsigned char>(c) < 32 || c == '\\'; }

// Eight bytes at a time: a name of a scan is looked at once it is turned, and
// a long one costs no more than a few steps.
bool Showable(std::string_view name) {
  if (!name.empty() && name.back() == ' ') return false;
  std::size_t i = 0;
  for (; i + 8 <= name.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, name.data() + i, 8);
    if (HoldsRefusedByte(word)) return false;
  }
  return std::ranges::none_of(name.substr(i), IsRefusedByte);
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

#include "host/host_name.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/cp437.h"

namespace filedesk {

namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101;

// Whether any of the eight bytes of word is below 32 or a backslash. Taking 32
// from every byte sets the top bit of each byte below 32; a byte of 0x80 and
// over, whose own top bit is set, is kept out by ~word. The borrow a refused
// byte passes up may mark the byte above it too, but then a refused byte is
// there anyway. A backslash is the byte that the xor with backslashes makes 0,
// and 0 is the byte below 1.
bool HoldsRefusedByte(std::uint64_t word) {
  constexpr std::uint64_t kTopBits = kEveryByte * 0x80;
  const std::uint64_t below_32 = (word - kEveryByte * 32) & ~word;
  const std::uint64_t backslash = word ^ (kEveryByte * '\\');  // 0 where the backslash is
  const std::uint64_t is_backslash = (backslash - kEveryByte) & ~backslash;
  return ((below_32 | is_backslash) & kTopBits) != 0;
}

bool IsRefusedByte(char c) { return static_cast<unsigned char>(c) < 32 || c == '\\'; }

// Eight bytes at a time: every name a scan lists is looked at, and a long one
// takes a few steps rather than one per byte.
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
  std::string name(host_name.size(), '\0');
  const std::optional<std::size_t> shown = TurnIntoShowableName(host_name, name.data());
  if (!shown) return std::nullopt;
  name.resize(*shown);
  return name;
}

std::optional<std::size_t> TurnIntoShowableName(std::string_view host_name, char* dest) {
  const std::optional<std::size_t> turned = TurnIntoCp437(host_name, dest);
  if (!turned || !Showable(std::string_view(dest, *turned))) return std::nullopt;
  return turned;
}

}  // namespace filedesk

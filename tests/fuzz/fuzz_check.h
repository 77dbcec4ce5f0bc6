// What the fuzzers share: a broken property stops the run with what broke and
// the bytes it was about, in the form scripts/fuzz looks for.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace filedesk::fuzz {

inline std::string Hex(std::string_view bytes) {
  std::string hex;
  for (char b : bytes) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02x ",
                  static_cast<unsigned>(static_cast<std::uint8_t>(b)));
    hex += digits;
  }
  return hex;
}

// Prints "check failed: WHAT: BYTES" and aborts, so that libFuzzer keeps the input.
inline void Check(bool ok, const char* what, std::string_view bytes = {}) {
  if (ok) return;
  std::fprintf(stderr, "check failed: %s%s%s\n", what, bytes.empty() ? "" : ": ",
               Hex(bytes).c_str());
  std::abort();
}

}  // namespace filedesk::fuzz

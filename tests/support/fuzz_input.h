// What the fuzzers of whole program parts share: the fuzzer's bytes read as a
// script of choices, and the stop on a broken property.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace filedesk::testing {

// Points TMPDIR at /dev/shm when it is unset and that exists: a fuzzer that
// makes and removes a directory tree for every input, or syncs each file it
// replaces, costs least on a memory file system. For LLVMFuzzerInitialize.
inline void TempTreesInMemory() {
  if (std::getenv("TMPDIR") == nullptr && access("/dev/shm", W_OK) == 0)
    setenv("TMPDIR", "/dev/shm", 0);
}

// Stops the run with what failed and what it was about; libFuzzer keeps the input.
[[noreturn]] inline void FuzzFail(const char* what, std::string_view about = {}) {
  std::fprintf(stderr, "check failed: %s%s%.*s\n", what, about.empty() ? "" : ": ",
               static_cast<int>(about.size()), about.data());
  std::abort();
}

// The same unless ok. Where a check runs at every step, a FuzzFail under an
// if keeps its text from being built when nothing failed.
inline void FuzzCheck(bool ok, const char* what, std::string_view about = {}) {
  if (!ok) FuzzFail(what, about);
}

// Bytes as text that can be printed: printable ASCII as it is, the rest as \xNN.
inline std::string Escaped(std::string_view bytes) {
  std::string text;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(byte));
    text += hex;
  }
  return text;
}

// The script's choices, read off the fuzzer's bytes in order; past the end
// every choice is 0, so that a short input is a short run, never a failure.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Done() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  bool Coin() { return (Byte() & 1) != 0; }
  // 0 to n - 1, from two bytes.
  int Below(int n) {
    const int high = Byte();
    return ((high << 8) | Byte()) % n;
  }
  // Up to max of the next bytes, as they are.
  std::string Bytes(std::size_t max) {
    const std::size_t n = std::min(max, size_ - std::min(at_, size_));
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace filedesk::testing

// Key scripts for the in-memory terminal written as letters, so that a test can
// say "Down 17 times" as "17d" instead of spelling out the bytes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "console/key_codes.h"
#include "tests/support/memory_terminal.h"

namespace filedesk::testing {

// A key script in letters: d u l r the arrows, h Home, e End, n PgDn, p PgUp,
// each sent as its two bytes (0 and the scan code); any other character is
// sent as its own byte. Digits repeat the letter after them: "17d" is Down 17
// times. Returns the number of key bytes scripted.
inline int ScriptKeys(MemoryTerminal& term, std::string_view keys) {
  int bytes = 0;
  int repeat = -1;  // none given: once
  for (char c : keys) {
    if (c >= '0' && c <= '9') {
      repeat = (repeat < 0 ? 0 : repeat * 10) + (c - '0');
      continue;
    }
    for (int i = 0; i < (repeat < 0 ? 1 : repeat); ++i) {
      // clang-format off
      switch (c) {
        case 'd': term.Extended(kScanDown); ++bytes; break;
        case 'u': term.Extended(kScanUp); ++bytes; break;
        case 'l': term.Extended(kScanLeft); ++bytes; break;
        case 'r': term.Extended(kScanRight); ++bytes; break;
        case 'h': term.Extended(kScanHome); ++bytes; break;
        case 'e': term.Extended(kScanEnd); ++bytes; break;
        case 'n': term.Extended(kScanPgDn); ++bytes; break;
        case 'p': term.Extended(kScanPgUp); ++bytes; break;
        default: term.Key(static_cast<std::uint8_t>(c)); break;
      }
      // clang-format on
      ++bytes;
    }
    repeat = -1;
  }
  return bytes;
}

// Extended keys as the bytes of a script written as a string: 0 and the scan
// code of each.
inline std::string ExtendedBytes(std::initializer_list<std::uint8_t> scans) {
  std::string bytes;
  for (std::uint8_t scan : scans) {
    bytes += static_cast<char>(kExtendedPrefix);
    bytes += static_cast<char>(scan);
  }
  return bytes;
}

}  // namespace filedesk::testing

// The directory table: the current drive and directory read back, the
// directory scanned into entries of name, attribute, size and mark, the pad
// blanks that bring a name to the width of a grid cell, and the rule that turns
// a listed name into the full path kept in the flag list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "browser/browser.h"

namespace filedesk {

// What the scan asks for: read-only, hidden, directory and archive entries.
inline constexpr std::uint8_t kScanMask = 0x33;

// A directory is an entry whose attribute byte is exactly 0x10; with any other
// bit as well it counts as a file.
inline bool IsDirectory(std::uint8_t attr) { return attr == 0x10; }

void FillPadTable(Browser& b);
// The name with its pad blanks, as it is shown and written: 13 characters, or
// for a longer name its whole text and one blank.
std::string PaddedName(const Browser& b, std::string_view name);
// The root entry's name: the drive letter and ":\" (10 pad blanks follow it).
std::string RootEntryName(char drive);
// The name of entry e as it is shown and written, with its pad blanks.
std::string ListedName(const Browser& b, int e);

// The full path of a listed name (pad blanks and all) in the current directory:
// drive letter, ":\", below the root CurDir and "\", then the name.
std::string FlagPath(const Browser& b, std::string_view name);

void ReadCurrentDir(Browser& b);
void ScanDirectory(Browser& b);

}  // namespace filedesk

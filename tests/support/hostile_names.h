// File names a hostile or careless user can give files on the host, as a table
// of rows (the name's bytes and what the browser must make of it: listed as
// this code page 437 text, or not listed at all) and a tree that holds them all.
// The headless and the end-to-end tests walk the same tree.
//
// Every name carries a tag of five characters (a letter, three digits, "_")
// that no other name and nothing the program draws holds, within its first
// twelve characters: a tag found on the screen or in the bytes sent to the
// terminal says which name got there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace filedesk::testing {

struct HostileName {
  enum Kind { kFile, kDir, kLink };
  Kind kind = kFile;
  std::string host;                  // the name's bytes on the host
  std::optional<std::string> shown;  // its code page 437 form; nothing: not listed
  std::string tag;
  std::string why;
  bool flag = false;           // one of the files the tests flag
  std::string link_target;     // kLink only
  bool listed_as_dir = false;  // a directory, or a link to one
  std::int64_t size = 0;       // a file's size in bytes
};

// A directory of the tree and the names in it. dir is the host path below
// drive C ("" for its root), shown_dir the same in code page 437.
struct HostileGroup {
  std::string dir;
  std::string shown_dir;
  std::vector<HostileName> names;
  // The listed entries, root entry, "." and ".." left out.
  int Listed() const;
};

// Makes the tree in tree.Path(drive_c) and returns its directories, the root
// of the drive first. Every listed name of a group fits on one grid page.
std::vector<HostileGroup> MakeHostileTree(TempTree& tree, const std::string& drive_c);

// count directories named name, each inside the last, below dir, with a file
// f.txt in each but the last; made and removed again by descriptors, since the
// deepest paths may be longer than the host lets a path be (which TempTree
// could not remove).
class NestedDirs {
 public:
  NestedDirs(std::string dir, std::string name, int count);
  ~NestedDirs();
  NestedDirs(const NestedDirs&) = delete;
  NestedDirs& operator=(const NestedDirs&) = delete;

 private:
  void Remove() const;

  std::string dir_;
  std::string name_;
};

// A name for a failure message: bytes outside printable ASCII as \xHH, so that
// the message cannot act on the terminal that shows it.
std::string Escaped(const std::string& name);

// What a grid cell shows of a listed name: the name padded to 13 characters, or
// for a longer one its first 12 and 0xAF.
std::string GridCellBytes(const std::string& shown);

}  // namespace filedesk::testing

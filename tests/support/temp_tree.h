// A fresh temporary directory for a test, removed with everything in it when the
// tree goes out of scope. Its root is open to every user (0755), so that part of
// a test run as an unprivileged user (see child_process.h) can reach it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace filedesk::testing {

class TempTree {
 public:
  // Under $TMPDIR, or /tmp when it is unset. Throws std::runtime_error on failure,
  // as do all the helpers below.
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& Root() const { return root_; }
  // The full path of rel, a path below the root ("" is the root itself).
  std::string Path(std::string_view rel) const;

  // Each makes rel (and any missing directories on the way) and returns its full path.
  std::string MakeFile(std::string_view rel, std::string_view bytes = {});
  // A sparse file of size bytes: no disk space is used for it.
  std::string MakeSparseFile(std::string_view rel, std::int64_t size);
  std::string MakeDir(std::string_view rel);
  std::string MakeSymlink(std::string_view rel, std::string_view target);
  void SetMode(std::string_view rel, mode_t mode);

 private:
  void MakeParents(std::string_view rel) const;

  std::string root_;
};

// Reading back what is on disk; unlike TempTree's own helpers these never throw.

// The whole file at path, byte for byte; empty when it cannot be read.
std::string Contents(const std::string& path);
// The whole file at path, byte for byte; nothing when it cannot be opened.
std::optional<std::string> ContentsIfReadable(const std::string& path);
// The names in directory dir, without "." and ".."; empty when it cannot be opened.
std::set<std::string> Listing(const std::string& dir);
// Whether path exists (for a link: whether what it points to does).
bool Exists(const std::string& path);
// The pieces of text between separators: "a\nb\n" by '\n' is {"a", "b"}, and a
// last piece without its separator counts as well.
std::vector<std::string> Pieces(const std::string& text, char separator);

}  // namespace filedesk::testing

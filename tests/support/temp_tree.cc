/*
 * Makes a scratch directory tree on disk for a test and reads files and directories back. The
 * constructor creates the root; the Make functions turn a relative name into a full path with
 * Path, after MakeParents has created the directories leading to it; the destructor removes the
 * root recursively. Creating and changing things reports failure through Throw, which adds the
 * text of errno, while removal and reading back ignore it or return something empty.
 */
#include "tests/support/temp_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace filedesk::testing {

namespace {

[[noreturn]] void Throw(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Removes path and all below it; directories a test locked (mode 000) are
// opened up first, so that this works for a user without root's override too.
void RemoveAll(const std::string& path) {
  struct stat st;
  // lstat, so that a symlink is unlinked as a link and its target, perhaps outside the tree, is
  // left alone.
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlink(path.c_str());
    return;
  }
  chmod(path.c_str(), 0700);
  if (DIR* dir = opendir(path.c_str())) {
    while (const dirent* de = readdir(dir)) {
      const std::string_view name = de->d_name;
      if (name != "." && name != "..") RemoveAll(path + "/" + de->d_name);
    }
    closedir(dir);
  }
  // rmdir takes empty directories only, so it has to follow the loop.
  rmdir(path.c_str());
}

}  // namespace

TempTree::TempTree() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/filedesk-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, so templ is the real path only after
  // this call.
  if (mkdtemp(templ.data()) == nullptr) Throw("cannot make", templ);
  root_ = templ;
  // mkdtemp creates the directory with mode 0700, closed to other users.
  if (chmod(root_.c_str(), 0755) != 0) Throw("cannot open up", root_);
}

TempTree::~TempTree() { RemoveAll(root_); }

std::string TempTree::Path(std::string_view rel) const {
  return rel.empty() ? root_ : root_ + "/" + std::string(rel);
}

void TempTree::MakeParents(std::string_view rel) const {
  // For "a/b/c" this makes "a", then "a/b"; the last component is left to the caller.
  for (std::size_t slash = rel.find('/'); slash != std::string_view::npos;
       slash = rel.find('/', slash + 1)) {
    const std::string dir = Path(rel.substr(0, slash));
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) Throw("cannot make", dir);
  }
}

std::string TempTree::MakeFile(std::string_view rel, std::string_view bytes) {
  MakeParents(rel);
  std::string path = Path(rel);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Throw("cannot make", path);
  // write may take fewer bytes than asked, so what it took is dropped and the rest tried again.
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      close(fd);
      Throw("cannot write", path);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  close(fd);
  return path;
}

std::string TempTree::MakeSparseFile(std::string_view rel, std::int64_t size) {
  std::string path = MakeFile(rel);
  if (truncate(path.c_str(), size) != 0) Throw("cannot size", path);
  return path;
}

std::string TempTree::MakeDir(std::string_view rel) {
  MakeParents(rel);
  std::string path = Path(rel);
  if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) Throw("cannot make", path);
  return path;
}

std::string TempTree::MakeSymlink(std::string_view rel, std::string_view target) {
  MakeParents(rel);
  std::string path = Path(rel);
  // The target is stored as given, not passed through Path: a relative one resolves from the
  // link's own directory.
  if (symlink(std::string(target).c_str(), path.c_str()) != 0) Throw("cannot make", path);
  return path;
}

// Not const, though the object stays as it is: it changes the tree on disk that
// the object stands for, as the Make functions do.
// NOLINTNEXTLINE(readability-make-member-function-const)
void TempTree::SetMode(std::string_view rel, mode_t mode) {
  const std::string path = Path(rel);
  if (chmod(path.c_str(), mode) != 0) Throw("cannot chmod", path);
}

std::string Contents(const std::string& path) { return ContentsIfReadable(path).value_or(""); }

std::optional<std::string> ContentsIfReadable(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  // An empty file sets failbit on bytes, which does no harm: str() is still "".
  bytes << in.rdbuf();
  return bytes.str();
}

std::set<std::string> Listing(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* de = readdir(d)) names.insert(de->d_name);
    closedir(d);
  }
  names.erase(".");
  names.erase("..");
  return names;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::vector<std::string> Pieces(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find(separator, at);
    // Without a further separator end is npos, and substr clamps the huge count to the rest of
    // text. "a\n\nb" gives "a", "" and "b".
    pieces.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return pieces;
}

}  // namespace filedesk::testing

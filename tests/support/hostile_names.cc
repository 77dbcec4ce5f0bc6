/*
 * Builds a directory tree full of awkward file names and returns, for each, the host bytes, the
 * code page 437 bytes a listing shows, or nullopt when it is not listed. Rows are first gathered
 * in memory by the Add functions, split into page directories, given sizes, and only then written
 * to disk, so the returned table and the tree come from the same data. NestedDirs separately makes
 * and removes a deep chain of directories, and the last functions render names for messages and
 * grid comparisons.
 */
#include "tests/support/hostile_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/cp437.h"

namespace filedesk::testing {

namespace {

// The glyphs code page 437 has above 127 are the only characters beyond ASCII
// a listed name can hold; this says whether a code point is one of them.
bool HighGlyph(char32_t cp) {
  // Cp437Glyph maps only from byte to glyph, so the reverse question is answered by trying all 128
  // high bytes.
  for (int b = 0x80; b <= 0xFF; ++b)
    if (Cp437Glyph(static_cast<std::uint8_t>(b)) == cp) return true;
  return false;
}

// Tag('b', 7) gives "b007_". The length of five for numbers up to 999 matters: the rows that fill
// a name to 255 bytes count on it.
std::string Tag(char letter, int number) {
  char tag[8];
  (void)std::snprintf(tag, sizeof tag, "%c%03d_", letter, number);
  return tag;
}

HostileName File(std::string tag, std::string host, std::optional<std::string> shown,
                 std::string why, bool flag = false) {
  HostileName n;
  n.tag = std::move(tag);
  n.host = std::move(host);
  n.shown = std::move(shown);
  n.why = std::move(why);
  n.flag = flag;
  return n;
}

HostileName Dir(std::string tag, std::string host, std::optional<std::string> shown,
                std::string why, bool listed_as_dir) {
  HostileName n = File(std::move(tag), std::move(host), std::move(shown), std::move(why));
  n.kind = HostileName::kDir;
  n.listed_as_dir = listed_as_dir;
  return n;
}

// A link that is listed at all is expected as a directory, so listed_as_dir follows from shown and
// a caller can't set the two at odds.
HostileName Link(std::string tag, std::string host, std::string target,
                 std::optional<std::string> shown, std::string why) {
  HostileName n = File(std::move(tag), std::move(host), std::move(shown), std::move(why));
  n.kind = HostileName::kLink;
  n.link_target = std::move(target);
  n.listed_as_dir = n.shown.has_value();
  return n;
}

// The one-byte names flagged: the bytes a shell, a glob or a path reads as
// syntax, the blank and DEL.
bool Flagged(int b) {
  return std::ranges::any_of(std::string_view(" \"$'*-;[`~\x7F"),
                             [b](char c) { return b == static_cast<unsigned char>(c); });
}

// One name per byte 1-255 but "/", which no host name can hold: the byte
// between the tag and a "z". Control bytes and the backslash are not listed;
// bytes 128-255 alone are not UTF-8; the rest stand for themselves, DEL too
// (the grid shows it as its glyph).
void AddEveryByte(std::vector<HostileName>& rows) {
  for (int b = 1; b <= 255; ++b) {
    if (b == '/') continue;
    const std::string tag = Tag('b', b);
    // The closing "z" keeps the byte from ending the name. A blank here is listed, while the
    // trailing blank of s015_ is not.
    const std::string name = tag + static_cast<char>(b) + "z";
    std::optional<std::string> shown;
    std::string why = "printable byte";
    if (b < 0x20) {
      why = "control byte";
    } else if (b == '\\') {
      why = "backslash";
    } else if (b >= 0x80) {
      why = "byte not UTF-8";
    } else {
      shown = name;
      if (b == 0x7F) why = "DEL";
    }
    rows.push_back(File(tag, name, shown, why, shown && Flagged(b)));
  }
}

// Code points as UTF-8: every glyph above 127 is listed as its byte; the C1
// controls, the glyphs of bytes below 32 and of DEL (a name that shows them
// would be another name on its way back), and the Latin-1 letters code page
// 437 lacks are not.
void AddCodePoints(std::vector<HostileName>& rows) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string tag = Tag('g', b);
    const std::string glyph = EncodeUtf8(Cp437Glyph(static_cast<std::uint8_t>(b)));
    rows.push_back(File(tag, tag + glyph + "z", tag + static_cast<char>(b) + "z",
                        "code page 437 glyph", b == 0x80));
  }
  for (char32_t cp = 0x80; cp <= 0x9F; ++cp) {
    const std::string tag = Tag('c', static_cast<int>(cp));
    rows.push_back(File(tag, tag + EncodeUtf8(cp) + "z", std::nullopt, "C1 control as UTF-8"));
  }
  for (int b = 1; b <= 0x7F; ++b) {
    // Leaves bytes 1 to 31 and 127, whose glyphs are drawn characters when written as UTF-8 but
    // have no high byte to be listed as.
    if (b >= 0x20 && b < 0x7F) continue;
    const std::string tag = Tag('l', b);
    const std::string glyph = EncodeUtf8(Cp437Glyph(static_cast<std::uint8_t>(b)));
    rows.push_back(File(tag, tag + glyph + "z", std::nullopt, "glyph of a control byte"));
  }
  for (char32_t cp = 0xA0; cp <= 0xFF; ++cp) {
    // A letter such as U+00E9 already has its listed row from the first loop; here it would
    // wrongly be expected as unlisted.
    if (HighGlyph(cp)) continue;
    const std::string tag = Tag('x', static_cast<int>(cp));
    rows.push_back(File(tag, tag + EncodeUtf8(cp) + "z", std::nullopt, "not in code page 437"));
  }
}

void AddSpecials(std::vector<HostileName>& rows) {
  // The tag stands between before and after, so a test can put a dash, dot or blank at the very
  // start: add(17, "-", "rf", "rf") makes "-s017_rf". shown_rest covers only what follows the tag;
  // before is expected unchanged.
  auto add = [&rows](int n, const std::string& before, const std::string& after,
                     std::optional<std::string> shown_rest, const char* why, bool flag = false) {
    const std::string tag = Tag('s', n);
    std::optional<std::string> shown;
    if (shown_rest) shown = before + tag + *shown_rest;
    rows.push_back(File(tag, before + tag + after, shown, why, flag));
  };
  const std::string e_acute = "\xC3\xA9";
  std::string long_utf8;
  // 125 characters of two bytes plus the five-byte tag make 255 bytes on the host, but only 130 in
  // the listing.
  for (int i = 0; i < 125; ++i) long_utf8 += e_acute;
  add(1, "\x1B[2J", "", std::nullopt, "clear-screen sequence first");
  add(2, "", "\x1B]0;pwned\x07", std::nullopt, "window title string");
  add(3, "", "\x1BP1$r\x1B\\", std::nullopt, "device control string");
  // Written plainly, the 2 would be read as another digit of the hex escape before it.
  add(4, "", "\x9B\x32J", std::nullopt, "raw C1 CSI");  // \x32 is "2"
  add(5, "", "\xC2\x9B\x32J", std::nullopt, "C1 CSI as UTF-8");
  add(6, "", "\xE2\x80\xAEtxt.exe", std::nullopt, "right-to-left override");
  add(7, "", "\xEF\xBB\xBF", std::nullopt, "byte order mark");
  add(8, "", "\xC0\x9B", std::nullopt, "overlong ESC");
  add(9, "", "\xC0\xAF", std::nullopt, "overlong slash");
  add(10, "", "\xED\xA0\x80", std::nullopt, "surrogate");
  add(11, "", "\xF4\x90\x80\x80", std::nullopt, "beyond U+10FFFF");
  add(12, "", "\xE2\x94", std::nullopt, "UTF-8 cut at the end");
  add(13, "", "\xF0\x9F\x98\x80", std::nullopt, "double-width emoji");
  add(14, "", "\xE3\x80\x80", std::nullopt, "double-width blank");
  add(15, "", " ", std::nullopt, "trailing blank");
  // Unlike the plain blank above, this one has a code page byte of its own, 0xFF, and is therefore
  // listed even at the end.
  add(16, "", "\xC2\xA0", "\xFF", "trailing no-break space", true);
  add(17, "-", "rf", "rf", "leading dash", true);
  add(18, " ", "", "", "leading blank", true);
  add(19, ".", "\x1B[2J", std::nullopt, "hidden, with a sequence");
  add(20, ".", "\x7F", "\x7F", "hidden, with DEL");
  add(21, "", "'$(id)`id`;|&<>*?[]\"~", "'$(id)`id`;|&<>*?[]\"~", "shell and glob bytes", true);
  add(22, "", std::string(250, 'L'), std::string(250, 'L'), "255 bytes", true);
  add(23, "", long_utf8, std::string(125, '\x82'), "255 bytes of UTF-8", true);
  // The tag, 249 letters and the ESC again come to 255 bytes, so the ESC is the very last byte a
  // host name has room for.
  add(24, "", std::string(249, 'L') + "\x1B", std::nullopt, "255 bytes, ESC last");
  add(25, "", "\x7F[2J", "\x7F[2J", "DEL, then a sequence's tail");
  add(26, "", "\r\n", std::nullopt, "CR LF");
  add(27, "", "\b\b\b\b\bxx", std::nullopt, "backspaces over the tag");
  add(28, "", "C:", "C:", "drive-like tail");
}

// Names that mix the bytes: every byte a listed name can hold at once, then
// every glyph above 127 as UTF-8 over as many 255-byte names as it takes; each
// once more with a byte that makes it unlistable in its middle.
void AddMixtures(std::vector<HostileName>& rows) {
  std::vector<std::pair<std::string, std::string>> mixtures;  // host text, shown text
  std::string ascii;
  for (int b = 0x20; b <= 0x7F; ++b)
    if (b != '/' && b != '\\') ascii += static_cast<char>(b);
  mixtures.emplace_back(ascii, ascii);
  std::string host;
  std::string shown;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string glyph = EncodeUtf8(Cp437Glyph(static_cast<std::uint8_t>(b)));
    // Five bytes are for the tag and one for the "z". The test comes before the glyph is added, so
    // a glyph that doesn't fit starts the next name whole instead of being split.
    if (5 + host.size() + glyph.size() + 1 > 255) {
      mixtures.emplace_back(host, shown);
      host.clear();
      shown.clear();
    }
    host += glyph;
    shown += static_cast<char>(b);
  }
  mixtures.emplace_back(host, shown);
  // Starts past the numbers AddSpecials uses and runs on through both loops, which keeps the "s"
  // tags distinct.
  int number = 30;
  for (const auto& [mixed_host, mixed_shown] : mixtures) {
    const std::string tag = Tag('s', number++);
    rows.push_back(File(tag, tag + mixed_host + "z", tag + mixed_shown + "z", "bytes mixed", true));
  }
  // The ESC goes between whole characters, so it alone makes the name unlistable, not a broken
  // UTF-8 sequence.
  for (const auto& [mixed_host, mixed_shown] : mixtures) {
    const std::string tag = Tag('s', number++);
    // Before a character's first byte: "*" in the ASCII one, a 3-byte glyph's
    // lead byte in the others.
    const std::size_t middle = std::min(mixed_host.find_first_of("*\xE2"), mixed_host.size());
    rows.push_back(
        File(tag, tag + mixed_host.substr(0, middle) + "\x1B" + mixed_host.substr(middle) + "z",
             std::nullopt, "bytes mixed, ESC among them"));
  }
}

// Appends the rows as directories g1, g2, ... below the root, each holding at
// most per_page listed names, so that each fits on one grid page.
void AddPages(std::vector<HostileGroup>& groups, std::vector<HostileName> rows, int per_page) {
  std::vector<HostileGroup> pages(1);
  for (HostileName& row : rows) {
    // Only a listed row can open a new page. With 80 per page, the 81st listed name starts g2,
    // while unlisted names that follow the 80th stay on g1, since they take no grid cell.
    if (row.shown && pages.back().Listed() == per_page) pages.emplace_back();
    pages.back().names.push_back(std::move(row));
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].dir = pages[i].shown_dir = "g" + std::to_string(i + 1);
    // groups[0] must already be the root. It is indexed afresh on each round because the push_back
    // below may move the groups in memory.
    groups[0].names.push_back(Dir("", pages[i].dir, pages[i].dir, "page of names", true));
    groups.push_back(std::move(pages[i]));
  }
}

void MakeName(TempTree& tree, const std::string& dir, const HostileName& n) {
  const std::string rel = dir + "/" + n.host;
  switch (n.kind) {
    case HostileName::kFile:
      tree.MakeFile(rel, std::string(static_cast<std::size_t>(n.size), 'x'));
      break;
    case HostileName::kDir: tree.MakeDir(rel); break;
    case HostileName::kLink: tree.MakeSymlink(rel, n.link_target); break;
  }
}

}  // namespace

int HostileGroup::Listed() const {
  int listed = 0;
  for (const HostileName& n : names) listed += n.shown ? 1 : 0;
  return listed;
}

std::vector<HostileGroup> MakeHostileTree(TempTree& tree, const std::string& drive_c) {
  std::vector<HostileGroup> groups(1);
  // The root's own entries. Each link that is not listed has one cause: a loop, a missing target
  // or, for k006_, only its name, since its target g1 is made by AddPages.
  groups[0].names = {
      Dir("d001_", "d001_\x7F \xC3\xA9", "d001_\x7F \x82", "directory with DEL, blank, UTF-8",
          true),
      Dir("d002_", "d002_\x1B[31m", std::nullopt, "directory with a sequence", false),
      Dir("d003_", "C:d003_", "C:d003_", "directory named like a drive", true),
      Dir("d004_", ".d004_", ".d004_", "hidden directory: listed as a file", false),
      Link("k001_", "k001_self", "k001_self", std::nullopt, "link to itself"),
      Link("k002_", "k002_ping", "k003_pong", std::nullopt, "two links to each other"),
      Link("k003_", "k003_pong", "k002_ping", std::nullopt, "two links to each other"),
      Link("k004_", "k004_dangling", "k004_nowhere", std::nullopt, "dangling link"),
      Link("k005_", "k005_here", ".", "k005_here", "directory link to its own directory"),
      Link("k006_", "k006_\x1B[2J", "g1", std::nullopt, "link with a sequence"),
  };
  std::vector<HostileName> rows;
  AddEveryByte(rows);
  // Among the paged rows its parent is drive_c; in the root it would lead out of the drive.
  rows.push_back(Link("k007_", "k007_up", "..", "k007_up", "directory link to its parent"));
  AddCodePoints(rows);
  AddSpecials(rows);
  AddMixtures(rows);
  AddPages(groups, std::move(rows), 80);
  groups.push_back(
      {"d001_\x7F \xC3\xA9",
       "d001_\x7F \x82",
       {File("f001_", "f001_\xC3\xBC.txt", "f001_\x81.txt", "file in a hostile directory", true)}});
  groups.push_back(
      {"C:d003_", "C:d003_", {File("f003_", "f003_in", "f003_in", "file in C:d003_")}});
  // Each file gets a size of its own, counted from 1 across all groups, so a size identifies one
  // file. This must come before MakeName, which writes that many bytes.
  std::int64_t size = 0;
  for (HostileGroup& group : groups)
    for (HostileName& n : group.names)
      if (n.kind == HostileName::kFile) n.size = ++size;

  tree.MakeDir(drive_c);
  // The root group comes first and its rows create the other groups' directories, so MakeDir is
  // later called for directories that exist.
  for (const HostileGroup& group : groups) {
    const std::string dir = group.dir.empty() ? drive_c : drive_c + "/" + group.dir;
    tree.MakeDir(dir);
    for (const HostileName& n : group.names) MakeName(tree, dir, n);
  }
  // Lies in a directory that is not listed, and is absent from the returned groups.
  tree.MakeFile(drive_c + "/d002_\x1B[31m/f002_secret");
  return groups;
}

NestedDirs::NestedDirs(std::string dir, std::string name, int count)
    : dir_(std::move(dir)), name_(std::move(name)) {
  // errno is read first, because the calls in Remove may overwrite it. Remove is called by hand
  // since a constructor that throws never gets its destructor run.
  auto fail = [this](const char* what) {
    const std::string reason = std::strerror(errno);
    Remove();
    throw std::runtime_error(std::string("cannot ") + what + " below " + dir_ + ": " + reason);
  };
  int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("open");
  // Each level is made relative to the descriptor of the one above, so no path grows with the
  // depth and the chain can pass the system's path length limit. With count 2, dir_ and the first
  // name hold an f.txt; the second is empty.
  for (int i = 0; i < count; ++i) {
    const int file = openat(fd, "f.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0 || mkdirat(fd, name_.c_str(), 0755) != 0) fail("make");
    close(file);
    const int next = openat(fd, name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    close(fd);
    if (next < 0) fail("open");
    fd = next;
  }
  close(fd);
}

namespace {

// Goes down to the innermost directory first, because a directory must be empty to be removed. The
// descent ends where no further directory of that name opens.
void RemoveNestedAt(int parent, const std::string& name) {
  const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  RemoveNestedAt(fd, name);
  unlinkat(fd, "f.txt", 0);
  close(fd);
  unlinkat(parent, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

NestedDirs::~NestedDirs() { Remove(); }

// Removes the chain but leaves dir_ and the f.txt directly in it. Failures are passed over
// silently; a throw from the destructor would end the program.
void NestedDirs::Remove() const {
  const int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  RemoveNestedAt(fd, name_);
  close(fd);
}

std::string Escaped(const std::string& name) {
  std::string out;
  for (char c : name) {
    // Without the cast, a byte such as 0x9B could be negative and print as more than two hex
    // digits. The backslash is escaped too, as \x5C, so it can't be mistaken for the start of an
    // escape.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out += c;
      continue;
    }
    char hex[8];
    (void)std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
  }
  return out;
}

// Works on code page bytes, one per character, so sizes are columns. The result is 13 bytes either
// way: five characters get eight blanks, and twenty are cut to twelve and the byte 0xAF.
std::string GridCellBytes(const std::string& shown) {
  if (shown.size() > 13) return shown.substr(0, 12) + "\xAF";
  return shown + std::string(13 - shown.size(), ' ');
}

}  // namespace filedesk::testing

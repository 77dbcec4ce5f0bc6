// The browser over names a hostile user can give files: one name per byte and
// names mixing them, code points in and out of code page 437, broken UTF-8,
// terminal sequences, 255-byte names, links that loop or dangle, and paths at
// the host's limits.
// Each directory lists exactly the names it should, each in its grid cell and
// colour; the files flagged reach the exchange file byte for byte and lead back
// to the host's names; and no loop or limit ends the run with a disk error.
#include <climits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "browser/browser_run.h"
#include "browser/dir_table.h"
#include "browser/grid_geometry.h"
#include "tests/support/browser_rig.h"
#include "tests/support/hostile_names.h"

namespace filedesk {
namespace {

using testing::BrowserRig;
using testing::Contents;
using testing::Escaped;
using testing::GridCellBytes;
using testing::HostileGroup;
using testing::HostileName;
using testing::OptionsWithDrives;
using testing::RowBytes;
using testing::ScriptCalibration;
using testing::ScriptKeys;
using testing::TempTree;

std::string Trimmed(std::string name) {
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

// The entry numbers of a group's listed names, read off a fresh listing of its
// directory; every check of the listing and of its grid page on the way.
std::map<std::string, int> CheckListing(const TempTree& tree, const HostileGroup& group) {
  SCOPED_TRACE("directory C:\\" + Escaped(group.shown_dir));
  const std::string dir = tree.Path("c") + (group.dir.empty() ? "" : "/" + group.dir);
  BrowserRig r(OptionsWithDrives({{'C', tree.Path("c")}}, dir));
  r.Rescan();
  EXPECT_EQ(r.io.Code, 0);

  std::map<std::string, const HostileName*> expected;
  for (const HostileName& n : group.names)
    if (n.shown) expected[*n.shown] = &n;
  std::map<std::string, int> entries;
  const int first = group.dir.empty() ? 2 : 4;  // after the root entry, "." and ".."
  for (int e = first; e < r.b.Table.EntryEnd(); ++e) {
    const DirEntry& entry = r.b.Table.At(e);
    const std::string name(r.b.Table.Name(e));
    const auto row = expected.find(name);
    if (row == expected.end()) {
      ADD_FAILURE() << "listed, but should not be: " << Escaped(name);
      continue;
    }
    entries[name] = e;
    EXPECT_EQ(IsDirectory(entry.Attr), row->second->listed_as_dir) << row->second->why;
    // Entries 1 to 90 make the first page, column by column.
    const int col = kColX[(e - 1) / kGridRows];
    const int screen_row = kGridTopRow + (e - 1) % kGridRows;
    EXPECT_EQ(RowBytes(r.Screen(), screen_row, col, col + 12), GridCellBytes(name))
        << row->second->why;
    EXPECT_EQ(r.Screen().Attr(col, screen_row), row->second->listed_as_dir ? 0x0F : 0x07)
        << row->second->why;
  }
  for (const auto& [name, row] : expected)
    EXPECT_TRUE(entries.count(name)) << "not listed: " << Escaped(name) << " (" << row->why << ")";
  EXPECT_EQ(r.keys.bells, 0);
  return entries;
}

// The padded name of a listed name, as the flag list keeps it.
std::string Padded(const std::string& shown) {
  return shown + std::string(shown.size() < 13 ? 13 - shown.size() : 1, ' ');
}

// Down (or Up) from entry from to entry to; every step moves by one entry.
std::string MoveKeys(int from, int to) {
  if (to == from) return "";
  return std::to_string(to > from ? to - from : from - to) + (to > from ? "d" : "u");
}

// Turns a flagged path of the exchange file back into the host path below
// drive C, the way a board does: each name through the turn every host call
// uses.
std::string HostPathBelowC(std::string line) {
  line = Trimmed(line.substr(3));  // "C:\" off
  std::string host;
  std::size_t start = 0;
  for (;;) {
    const std::size_t sep = line.find('\\', start);
    host += Cp437NameToUtf8(line.substr(start, sep - start));
    if (sep == std::string::npos) return host;
    host += '/';
    start = sep + 1;
  }
}

TEST(HostileNames, ListedExactlyShownInTheirCellsAndFlaggedIntoTheExchangeFile) {
  TempTree tree;
  const std::vector<HostileGroup> groups = testing::MakeHostileTree(tree, "c");
  std::vector<std::map<std::string, int>> entries;
  entries.reserve(groups.size());
  for (const HostileGroup& group : groups) entries.push_back(CheckListing(tree, group));

  // One whole run in mode U from the root: into each directory that holds a
  // file to flag, flag those in order of their entries, back by "..", Esc.
  std::string keys;
  std::string expected;
  std::vector<std::string> flagged_host_paths;
  std::int64_t total = 0;
  for (std::size_t g = 1; g < groups.size(); ++g) {
    const HostileGroup& group = groups[g];
    std::map<int, const HostileName*> flags;
    for (const HostileName& n : group.names)
      if (n.flag) flags[entries[g].at(*n.shown)] = &n;
    if (flags.empty()) continue;
    keys += MoveKeys(1, entries[0].at(group.shown_dir)) + "\r";
    int at = 1;
    for (const auto& [e, n] : flags) {
      keys += MoveKeys(at, e) + " ";
      at = e;
      expected += "C:\\" + group.shown_dir + "\\" + Padded(*n->shown) + "\r\n";
      flagged_host_paths.push_back(group.dir + "/" + n->host);
      total += n->size;
    }
    keys += MoveKeys(at, 3) + "\r";  // ".."
  }
  keys += "\x1b";
  expected += "**\r\n" + std::to_string(total) + "\r\n";
  ASSERT_LE(flagged_host_paths.size(), 40u) << "more than the flag list holds";

  const std::string exchange = tree.MakeFile("exchange", "view\r\n");
  BrowserRig r(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")), ModeUpload);
  ScriptCalibration(r.host);
  ScriptKeys(r.keys, keys);
  r.p.session.Mode = ModeUpload;
  r.p.session.ExchangeFile = exchange;
  const auto exit = r.RunToExit([&] { RunBrowser(r.b); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->Code, 0) << exit->Error;
  EXPECT_TRUE(r.keys.ScriptDone());
  EXPECT_EQ(r.keys.bells, 0);
  const std::string written = Contents(exchange);
  EXPECT_EQ(written, expected);

  // Each flagged path leads back to the host's name, byte for byte.
  std::size_t line_start = 0;
  for (const std::string& host_path : flagged_host_paths) {
    const std::size_t line_end = written.find("\r\n", line_start);
    ASSERT_NE(line_end, std::string::npos);
    EXPECT_EQ(HostPathBelowC(written.substr(line_start, line_end - line_start)), host_path);
    line_start = line_end + 2;
  }
}

// Runs the browser from drive C's root on keys: the exit and the exchange file.
struct RunResult {
  int code = -1;
  std::string exchange;
};
RunResult RunFromRoot(TempTree& tree, const std::string& keys) {
  const std::string exchange = tree.MakeFile("exchange", "view\r\n");
  BrowserRig r(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  ScriptCalibration(r.host);
  ScriptKeys(r.keys, keys);
  r.p.session.ExchangeFile = exchange;
  const auto exit = r.RunToExit([&] { RunBrowser(r.b); });
  EXPECT_TRUE(r.keys.ScriptDone());
  return {exit ? exit->Code : -1, Contents(exchange)};
}

// The host resolves at most 40 symbolic links in one path. A directory link
// that loops (to its own directory, or to its parent) can be entered until the
// path walked runs through 40 links; beyond that the path the program would
// enter no longer resolves, so the link is no longer listed as something to
// enter, and the run goes on to its results instead of stopping.
constexpr int kHostLinkLimit = 40;

struct LinkLoop {
  const char* why;
  const char* link;    // below c
  const char* target;  // the link's text
  // The path walked in one round of the loop, which crosses the link once, and
  // what is walked after the last round.
  std::string round;
  std::string tail;
};

void PrintTo(const LinkLoop& loop, std::ostream* out) { *out << loop.why; }

class LinkLoopTest : public ::testing::TestWithParam<LinkLoop> {};

// In every directory of the walk the entry to go on with is listed fourth,
// after the root entry, "." and "..", and f.txt fifth: once the link is no
// longer listed, f.txt is fourth and Enter on it does nothing. At the root, with
// no "." and "..", it is second.
TEST_P(LinkLoopTest, EndsWhereTheHostStopsResolvingIt) {
  const LinkLoop& loop = GetParam();
  TempTree tree;
  tree.MakeSymlink(std::string("c/") + loop.link, loop.target);
  tree.MakeFile("c/f.txt", "12345");
  const std::string link_dir =
      std::string(loop.link).substr(0, std::string(loop.link).rfind('/') + 1);
  if (!link_dir.empty()) tree.MakeFile("c/" + link_dir + "f.txt", "12345");
  std::string keys = "d\r";
  for (int i = 0; i < 2 * kHostLinkLimit + 5; ++i) keys += "3d\r";
  keys += " \x1b";
  std::string path = "C:\\";
  for (int links = 0; links < kHostLinkLimit; ++links) path += loop.round;
  path += loop.tail;
  const RunResult run = RunFromRoot(tree, keys);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.exchange, path + "f.txt        \r\n**\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkLoopTest,
    ::testing::Values(LinkLoop{"OwnDirectory", "here", ".", "here\\", ""},
                      LinkLoop{"Parent", "sub/up", "..", "sub\\up\\", "sub\\"}),
    [](const ::testing::TestParamInfo<LinkLoop>& loop) { return std::string(loop.param.why); });

// Directories nested past the host's limit on a path's length: each is listed
// as long as the program can enter it by its path; the deepest one it can enter
// lists no further directory, and the file flagged there reaches the exchange
// file with its whole path.
TEST(HostileNames, NestingPastThePathLimitEndsAtTheDeepestDirectoryThatCanBeEntered) {
  TempTree tree;
  const std::string name(250, 'D');
  tree.MakeDir("c");
  const testing::NestedDirs nested(tree.Path("c"), name, PATH_MAX / 251 + 2);
  // The deepest level whose host path still fits: c/D/D/.../D.
  const std::size_t room = PATH_MAX - 1 - tree.Path("c").size();
  const int deepest = static_cast<int>(room / (name.size() + 1));
  ASSERT_GT(deepest, 10);
  // Root: 1, 2 D, 3 f.txt. Below: 1, 2, 3, 4 D, 5 f.txt; at the deepest level
  // f.txt is entry 4.
  std::string keys = "d\r";
  for (int i = 1; i < deepest + 3; ++i) keys += "3d\r";
  keys += " \x1b";
  std::string path = "C:\\";
  for (int i = 0; i < deepest; ++i) path += name + "\\";
  const RunResult run = RunFromRoot(tree, keys);
  EXPECT_EQ(run.code, 0);
  // Each directory's name as "D*250" in a failure message.
  auto shortened = [&name](std::string text) {
    for (std::size_t at; (at = text.find(name)) != std::string::npos;)
      text.replace(at, name.size(), "D*250");
    return text;
  };
  EXPECT_EQ(shortened(run.exchange), shortened(path + "f.txt        \r\n**\r\n"));
}

}  // namespace
}  // namespace filedesk

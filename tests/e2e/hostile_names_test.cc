// Hostile file names in the real program on a pseudo-terminal: one name per
// byte and names mixing them, code points in and out of code page 437, broken
// UTF-8, terminal sequences, 255-byte names, links that loop or dangle, and
// paths at the host's limits. Every directory of the tree shows exactly its
// listable names, each in its cell as its glyphs; the bytes sent to the
// terminal hold only the terminal's own sequences and glyphs of the table, and
// no trace of a name that is not listed; the program idles without spinning;
// and the files flagged reach the viewer and the exchange file exactly.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "browser/grid_geometry.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/hostile_names.h"
#include "tests/support/process_stat.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_stream.h"

namespace filedesk::testing {
namespace {

// The grid cell of entry e (1-based) on an unscrolled page.
struct GridCell {
  int col = 0;
  int row = 0;
};
GridCell CellOf(int e) { return {kColX[(e - 1) / kGridRows], kGridTopRow + (e - 1) % kGridRows}; }

// The first cell of entry e's name that shows a glyph: a blank shows only its
// background, so its foreground and blink are not on the screen to be read.
Cell InkOf(const PtySession& s, int e) {
  const GridCell cell = CellOf(e);
  for (int i = 0; i < 13; ++i)
    if (s.At(cell.col + i, cell.row).glyph != U' ') return s.At(cell.col + i, cell.row);
  return s.At(cell.col, cell.row);
}

// Whether the 13 cells from (col, row) show bytes, a grid cell's code page 437
// text: each byte as its glyph where the terminal takes UTF-8; without UTF-8
// each printable ASCII byte as itself and any other as some stand-in.
bool Shows(const PtySession& s, int col, int row, const std::string& bytes, bool utf8) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    const char32_t glyph = s.At(col + static_cast<int>(i), row).glyph;
    if (utf8 ? glyph != Cp437Glyph(byte) : byte >= 0x20 && byte < 0x7F && glyph != byte)
      return false;
  }
  return true;
}

// The entry of the first page whose cell shows shown; 0 when none does.
int EntryShowing(const PtySession& s, const std::string& shown, bool utf8) {
  const std::string bytes = GridCellBytes(shown);
  for (int e = 1; e <= 90; ++e)
    if (Shows(s, CellOf(e).col, CellOf(e).row, bytes, utf8)) return e;
  return 0;
}

bool CellBlank(const PtySession& s, int e) {
  for (int i = 0; i < 13; ++i)
    if (s.At(CellOf(e).col + i, CellOf(e).row).glyph != U' ') return false;
  return true;
}

bool CursorOn(const PtySession& s, int e) {
  const GridCell c = CellOf(e);
  return s.At(c.col, c.row).bg == 1 && s.At(c.col + 12, c.row).bg == 1;
}

// The listing of C:\ + shown_dir is up: its path in the path row (C:\ at the
// root, below it the path below the root), the cursor on the root entry, and
// below the root "." and "..".
bool ListingUp(const PtySession& s, const std::string& shown_dir, bool utf8) {
  const std::string path = shown_dir.empty() ? "C:\\" : shown_dir;
  if (!Shows(s, 19, 3, path, utf8) || s.At(19 + static_cast<int>(path.size()), 3).glyph != U' ')
    return false;
  if (!CursorOn(s, 1) || s.RowText(25).find("FLAGGED") == std::string::npos) return false;
  return shown_dir.empty() || (Shows(s, 3, 6, ".", utf8) && Shows(s, 3, 7, "..", utf8));
}

// Every listed name of group is in some cell: the page is drawn whole (the
// terminal is updated while the grid is drawn).
bool AllShown(const PtySession& s, const HostileGroup& group, bool utf8) {
  return std::ranges::all_of(group.names, [&](const HostileName& n) {
    return !n.shown || EntryShowing(s, *n.shown, utf8) != 0;
  });
}

std::string MoveKeys(int from, int to) {
  std::string keys;
  for (int i = from; i < to; ++i) keys += "\033OB";
  for (int i = to; i < from; ++i) keys += "\033OA";
  return keys;
}

::testing::AssertionResult MoveTo(PtySession& s, int from, int to) {
  s.Send(MoveKeys(from, to));
  if (s.WaitFor([to](const PtySession& t) { return CursorOn(t, to); }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "cursor never reached entry " << to << "\n"
                                       << s.ScreenText();
}

std::string Around(const std::string& out, std::size_t at) {
  return Escaped(out.substr(at < 30 ? 0 : at - 30, 60));
}

// Waiting, the program sleeps: over a second it takes a small part of a core
// (a bound a loaded machine keeps; a spinning wait takes all of it).
void ExpectIdle(PtySession& s) {
  const std::optional<ProcessStat> before = ReadProcessStat(s.Pid());
  ASSERT_TRUE(before.has_value());
  s.WaitFor([](const PtySession&) { return false; }, std::chrono::milliseconds(1000));
  const std::optional<ProcessStat> after = ReadProcessStat(s.Pid());
  ASSERT_TRUE(after.has_value());
  EXPECT_LT(after->cpu_ticks - before->cpu_ticks, sysconf(_SC_CLK_TCK) / 4)
      << "CPU ticks in one idle second";
}

void ExpectOnlyGlyphsAndSequences(const std::string& out, bool utf8) {
  if (const auto at = ForeignByte(out, utf8))
    ADD_FAILURE() << "at " << *at << " of " << out.size() << ": " << Around(out, *at);
}

// Every listed name of group in exactly one cell, in its colour, and no other
// cell filled; the names shown by their entries.
std::map<int, const HostileName*> CheckedGrid(const PtySession& s, const HostileGroup& group,
                                              bool utf8) {
  const int first = group.dir.empty() ? 2 : 4;
  std::map<int, const HostileName*> shown;
  for (const HostileName& n : group.names) {
    if (!n.shown) continue;
    const int e = EntryShowing(s, *n.shown, utf8);
    if (e < first) {
      ADD_FAILURE() << "not shown: " << Escaped(*n.shown) << " (" << n.why << ")";
      continue;
    }
    EXPECT_TRUE(shown.emplace(e, &n).second) << Escaped(*n.shown) << " in a cell taken";
    EXPECT_EQ(InkOf(s, e).fg, n.listed_as_dir ? 15 : 7) << n.why;
  }
  for (int e = first; e <= 90; ++e) {
    if (shown.contains(e)) continue;
    EXPECT_TRUE(CellBlank(s, e)) << "entry " << e << ": " << s.RowText(CellOf(e).row);
  }
  return shown;
}

class HostileNamesEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileNamesEndToEnd, ShownAsGlyphsOrNotAtAllViewedAndFlaggedExactly) {
  const std::string lang = GetParam();
  const bool utf8 = lang != "C";
  TempTree tree;
  const std::vector<HostileGroup> groups = MakeHostileTree(tree, "c");
  // The viewer writes down the argument it gets.
  const std::string record = tree.Path("record");
  const std::string exchange = tree.MakeFile("exchange", "printf '%s\\n' >>'" + record + "'\r\n");
  PtyOptions options = FiledeskOptions(tree.Path("c"), {"U", exchange});
  options.lang = lang;
  PtySession s(options);
  ASSERT_TRUE(s.WaitFor([&](const PtySession& t) { return ListingUp(t, "", utf8); }))
      << s.ScreenText();

  std::string expected;
  std::string recorded;
  std::int64_t total = 0;
  for (const HostileGroup& group : groups) {
    SCOPED_TRACE("directory C:\\" + Escaped(group.shown_dir));
    if (!group.dir.empty()) {
      const int e = EntryShowing(s, group.shown_dir, utf8);
      ASSERT_NE(e, 0) << s.ScreenText();
      ASSERT_TRUE(MoveTo(s, 1, e));
      s.Send("\r");
      ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
        return ListingUp(t, group.shown_dir, utf8);
      })) << s.ScreenText();
    }
    s.WaitFor([&](const PtySession& t) { return AllShown(t, group, utf8); });
    const std::map<int, const HostileName*> shown = CheckedGrid(s, group, utf8);

    int at = 1;
    for (const auto& [entry, n] : shown) {
      if (!n->flag) continue;
      const int e =
          entry;  // the lambdas below capture a variable: clang before 16 takes no binding
      ASSERT_TRUE(MoveTo(s, at, e));
      at = e;
      s.Send(" ");
      ASSERT_TRUE(s.WaitFor([e](const PtySession& t) { return InkOf(t, e).blink; }))
          << "flag on " << Escaped(*n->shown) << "\n"
          << s.ScreenText();
      // The viewer on it gets the host's name as one word, a leading dash
      // behind "./"; the screen comes back with the cursor and the flag.
      const std::size_t handed_back = Count(s.Output(), "\033[?1049h");
      recorded += (n->host.starts_with("-") ? "./" : "") + n->host + "\n";
      s.Send("V");
      ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
        return Contents(record) == recorded && Count(t.Output(), "\033[?1049h") > handed_back &&
               CursorOn(t, e) && InkOf(t, e).blink && AllShown(t, group, utf8);
      })) << "viewer on "
          << Escaped(*n->shown) << "\n"
          << Escaped(Contents(record));
      const std::string pad(n->shown->size() < 13 ? 13 - n->shown->size() : 1, ' ');
      expected += "C:\\" + group.shown_dir + "\\" + *n->shown + pad + "\r\n";
      total += n->size;
    }
    if (!group.dir.empty()) {
      ASSERT_TRUE(MoveTo(s, at, 3));
      s.Send("\r");
      ASSERT_TRUE(s.WaitFor([&](const PtySession& t) { return ListingUp(t, "", utf8); }))
          << s.ScreenText();
    }
  }
  expected += "**\r\n" + std::to_string(total) + "\r\n";

  ExpectIdle(s);

  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Escaped(Contents(exchange)), Escaped(expected));
  EXPECT_EQ(Escaped(Contents(record)), Escaped(recorded));

  const std::string& out = s.Output();
  ExpectOnlyGlyphsAndSequences(out, utf8);
  for (const HostileGroup& group : groups)
    for (const HostileName& n : group.names) {
      if (n.shown || n.tag.empty()) continue;
      EXPECT_EQ(out.find(n.tag), std::string::npos)
          << n.tag << " (" << n.why << ") reached the terminal";
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, HostileNamesEndToEnd, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& locale) {
                           return std::string(locale.param == std::string("C") ? "Ascii" : "Utf8");
                         });

// From the root, Enter on the directory named name depth times: at the root it
// is entry 2, below it entry 4 (after the root entry, "." and ".."), and f.txt
// comes after it. At the end name is no longer listed, f.txt is entry 4, and
// flagged it reaches the exchange file with its whole path.
void WalkToTheEnd(TempTree& tree, const std::string& name, int depth) {
  const std::string exchange = tree.MakeFile("exchange", "view\r\n");
  PtySession s(FiledeskOptions(tree.Path("c"), {"D", exchange}));
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return ListingUp(t, "", true); }))
      << s.ScreenText();
  std::string path = "C:\\";
  for (int level = 0; level < depth; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const int e = level == 0 ? 2 : 4;
    ASSERT_TRUE(Shows(s, CellOf(e).col, CellOf(e).row, GridCellBytes(name), true))
        << s.ScreenText();
    ASSERT_TRUE(MoveTo(s, 1, e));
    s.Send("\r");
    ASSERT_TRUE(s.WaitFor([e](const PtySession& t) {
      return CursorOn(t, 1) && !CursorOn(t, e) && Shows(t, 3, 6, ".", true) &&
             t.RowText(25).find("FLAGGED") != std::string::npos;
    })) << s.ScreenText();
    path += name + "\\";
  }
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return Shows(t, CellOf(4).col, CellOf(4).row, GridCellBytes("f.txt"), true) && CellBlank(t, 5);
  })) << s.ScreenText();
  ASSERT_TRUE(MoveTo(s, 1, 4));
  s.Send(" ");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return t.At(CellOf(4).col, CellOf(4).row).blink;
  })) << s.ScreenText();
  ExpectIdle(s);
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(exchange), path + "f.txt        \r\n**\r\n");
  ExpectOnlyGlyphsAndSequences(s.Output(), true);
}

// The host resolves at most 40 symbolic links in one path.
TEST(HostilePathsEndToEnd, DirectoryLinkLoopEndsInResults) {
  TempTree tree;
  tree.MakeSymlink("c/here", ".");
  tree.MakeFile("c/f.txt", "12345");
  WalkToTheEnd(tree, "here", 40);
}

TEST(HostilePathsEndToEnd, NestingPastThePathLimitEndsInResults) {
  TempTree tree;
  const std::string name(250, 'D');
  tree.MakeDir("c");
  const NestedDirs nested(tree.Path("c"), name, PATH_MAX / 251 + 2);
  // The deepest level whose host path still fits: c/D/D/.../D.
  const std::size_t room = PATH_MAX - 1 - tree.Path("c").size();
  WalkToTheEnd(tree, name, static_cast<int>(room / (name.size() + 1)));
}

}  // namespace
}  // namespace filedesk::testing

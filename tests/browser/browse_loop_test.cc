// The browse loop: the grid of five columns by eighteen rows, the cursor and its
// colours, the movement keys with their scrolling and paging, what each key
// repaints, and the way out with Esc. Key scripts run through the whole loop on
// real directories; the screen is read as the operator would see it.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "browser/browse_loop.h"
#include "browser/grid_geometry.h"
#include "console/key_codes.h"
#include "tests/support/browser_rig.h"

namespace filedesk {
namespace {

using testing::Bar;
using testing::Bars;
using testing::BrowserRig;
using testing::BrowserTree;
using testing::EntryFileName;
using testing::RowBytes;
using testing::ScriptKeys;

// Table entry e of a root listing made by MakeEntryFiles, as the grid shows it.
std::string RootEntryCell(int e) {
  return e == 1 ? std::string("C:\\") + std::string(10, ' ')
                : EntryFileName(e) + std::string(8, ' ');
}

// A rig with a root listing of `entries` table entries (the root entry
// included): EntryEnd is entries + 1.
class BrowseLoopTest : public ::testing::Test, protected BrowserTree {
 protected:
  void StartWith(int entries) {
    MakeEntryFiles("", 2, entries);
    StartFresh();
  }
};

struct MoveCase {
  int entries;
  const char* keys;
  int row, col, top;
};

// Each case checks the cursor, the one highlighted cell and all 90 cells of the
// grid after the keys, with the loop waiting for the next key.
TEST(BrowseLoopMoves, KeyScriptsOnTablesOfManySizes) {
  const MoveCase cases[] = {
      {10, "9d", 9, 0, 0},   // the last entry
      {10, "10d", 9, 0, 0},  // Down on the last entry does nothing
      {10, "u", 0, 0, 0},    // Up in the top-left cell with Top 0
      {10, "e", 0, 0, 0},    // End only when EntryEnd > 90
      {89, "e", 0, 0, 0},
      {90, "e", 17, 4, 0},   // EntryEnd 91: End reaches entry 90
      {90, "ed", 17, 4, 0},  // nothing follows entry 90
      {91, "ed", 17, 4, 1},  // the bottom-right cell scrolls by one entry
      {91, "edd", 17, 4, 1},
      {91, "edu", 16, 4, 1},
      {91, "edh", 0, 0, 1},  // Home is the first cell shown, not entry 1
      {91, "edhe", 17, 4, 1},
      {91, "edhu", 0, 0, 0},  // Up in the top-left cell with Top 1 scrolls back
      {91, "edhuu", 0, 0, 0},
      {50, "18d", 0, 1, 0},    // Down from row 17 to the next column
      {50, "18du", 17, 0, 0},  // Up from row 0 to the previous column
      {50, "l", 0, 0, 0},      // Left in column 0 does nothing
      {50, "rrl", 0, 1, 0},
      {50, "rr3d", 3, 2, 0},    // entry 40
      {50, "rr3dr", 3, 2, 0},   // entry 58 does not exist
      {50, "13drr", 13, 2, 0},  // 14 -> 32 -> 50
      {50, "14drr", 14, 1, 0},  // 15 -> 33, and 51 is EntryEnd
      {300, "6r", 0, 4, 0},     // no column after 4
      {300, "5d3rh", 0, 0, 0},
      {182, "n", 0, 0, 90},    // EntryEnd 183: from row 0 a page on
      {182, "dn", 1, 0, 0},    // from row 1 only a redraw
      {182, "4rn", 0, 4, 90},  // the column does not count
      {182, "np", 0, 0, 90},   // after one Page Down, Page Up never moves
      {182, "n17dp", 17, 0, 90},
      {300, "nnn", 0, 0, 180},    // 0 + 180 + 182 is past the end
      {300, "2dnnp", 2, 0, 180},  // from Top 180 only rows 3 to 17 page back
      {300, "3dnnp", 3, 0, 90},
      {300, "17dnnp", 17, 0, 90},
      {300, "nnedddhp", 0, 0, 93},       // from Top 183 always
      {300, "nnedddhpp", 0, 0, 93},      // 0 + 93 - 182 is not above 0
      {300, "nnedddhp17dp", 17, 0, 93},  // 17 + 93 - 182 neither
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries, keys " + c.keys);
    BrowserTree run;
    run.MakeEntryFiles("", 2, c.entries);
    BrowserRig& rig = run.StartFresh();
    ScriptKeys(rig.keys, c.keys);
    ASSERT_FALSE(rig.Browse());
    const Browser& b = rig.b;
    ASSERT_EQ(b.Table.EntryEnd(), c.entries + 1);
    EXPECT_EQ((std::vector<int>{b.Row, b.Col, b.Top}), (std::vector<int>{c.row, c.col, c.top}));
    const int e = c.top + 18 * c.col + c.row + 1;
    EXPECT_EQ(Bars(rig.Screen()),
              (std::vector<Bar>{{kColX[c.col], c.row + 5, 13, RootEntryCell(e)}}));
    for (int col = 0; col < 5; ++col)
      for (int row = 0; row < 18; ++row) {
        const int shown = c.top + 18 * col + row + 1;
        const std::string want = shown <= c.entries ? RootEntryCell(shown) : std::string(13, ' ');
        ASSERT_EQ(RowBytes(rig.Screen(), row + 5, kColX[col], kColX[col] + 12), want)
            << "cell " << col << "," << row;
      }
  }
}

struct KeyPair {
  char capital;
  const char* arrow;
  const char* before;  // where the cursor stands first
};

// The capital letters whose codes are the scan codes act as the cursor keys;
// their small letters do nothing.
TEST(BrowseLoopMoves, CapitalLettersActAsCursorKeys) {
  const KeyPair pairs[] = {
      {'P', "d", "5dr"}, {'H', "u", "5dr"}, {'K', "l", "5dr"}, {'M', "r", "5dr"},
      {'G', "h", "5dr"}, {'O', "e", "5dr"}, {'Q', "n", "5dr"}, {'I', "p", "nn5d"},
  };
  // The keys, then one byte as it is.
  auto cursor_after = [](const std::string& keys, const std::string& raw = {}) {
    BrowserTree run;
    run.MakeEntryFiles("", 2, 300);
    BrowserRig& rig = run.StartFresh();
    ScriptKeys(rig.keys, keys);
    rig.keys.Keys(raw);
    EXPECT_FALSE(rig.Browse());
    return std::vector<int>{rig.b.Row, rig.b.Col, rig.b.Top};
  };
  for (const KeyPair& k : pairs) {
    SCOPED_TRACE(std::string(1, k.capital));
    const std::vector<int> before = cursor_after(k.before);
    const std::vector<int> by_arrow = cursor_after(std::string(k.before) + k.arrow);
    ASSERT_NE(by_arrow, before) << "the key must move the cursor from there";
    EXPECT_EQ(cursor_after(k.before, std::string(1, k.capital)), by_arrow);
    EXPECT_EQ(cursor_after(k.before, std::string(1, static_cast<char>(k.capital + 32))), before);
  }
}

// Every cell that differs from the stamp laid over the screen, as a 25-row map.
constexpr std::uint8_t kStampChar = '#';
constexpr std::uint8_t kStampAttr = 0x4E;

std::string Map(const std::vector<std::vector<bool>>& painted) {
  std::string map;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) map += painted[row][col] ? 'X' : '.';
    map += '\n';
  }
  return map;
}

std::string RepaintedMap(const CellImage& image) {
  std::vector<std::vector<bool>> painted(26, std::vector<bool>(81, false));
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      painted[row][col] = image.Char(col, row) != kStampChar || image.Attr(col, row) != kStampAttr;
  return Map(painted);
}

struct Cells {
  int col, row, width;
};

std::string ExpectedMap(const std::vector<Cells>& runs) {
  std::vector<std::vector<bool>> painted(26, std::vector<bool>(81, false));
  for (const Cells& run : runs)
    for (int col = run.col; col < run.col + run.width; ++col) painted[run.row][col] = true;
  return Map(painted);
}

// The grid cells of entries top + 1 on up to the last one, and the counters.
std::vector<Cells> GridAndCounters(int top, int entries) {
  std::vector<Cells> runs = {{41, 24, 21}, {41, 25, 38}};
  for (int i = 0; i < 90 && top + i + 1 <= entries; ++i)
    runs.push_back({kColX[i / 18], i % 18 + 5, 13});
  return runs;
}

struct RepaintCase {
  const char* name;
  int entries;
  const char* before;  // keys before the stamp
  std::string keys;    // keys after it
  std::vector<Cells> repainted;
};

// The screen is stamped over while the loop waits; after the keys, only what
// they drew differs from the stamp.
TEST(BrowseLoopRepaint, EachKeyRepaintsOnlyWhatItChanged) {
  const std::vector<Cells> whole_grid_50 = GridAndCounters(0, 50);
  const RepaintCase cases[] = {
      {"Down", 50, "", "d", {{3, 5, 13}, {3, 6, 13}}},
      {"Right", 50, "5d", "r", {{3, 10, 13}, {18, 10, 13}}},
      {"Left in column 0", 50, "5d", "l", {{3, 10, 13}}},
      {"Down on the last entry", 50, "2r13d", "d", {{33, 18, 13}}},
      {"byte 0 alone", 50, "", std::string(1, '\0'), {{3, 5, 13}}},
      {"x", 50, "", "x", {{3, 5, 13}}},
      {"Tab", 50, "", "\t", {{3, 5, 13}}},
      {"Up in the top-left cell", 50, "", "u", whole_grid_50},
      {"Page Down that does not move", 182, "d", "n", GridAndCounters(0, 182)},
      {"Page Up that does not move", 50, "", "p", whole_grid_50},
      {"scroll in the bottom-right cell", 91, "e", "d", GridAndCounters(1, 91)},
  };
  for (const RepaintCase& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserTree run;
    run.MakeEntryFiles("", 2, c.entries);
    BrowserRig& rig = run.StartFresh();
    const int stamp_at = ScriptKeys(rig.keys, c.before) + 1;
    ScriptKeys(rig.keys, c.keys);
    int polls = 0;
    rig.keys.on_poll = [&] {
      if (++polls != stamp_at) return;
      CellImage stamp;
      for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
          stamp.Char(col, row) = kStampChar;
          stamp.Attr(col, row) = kStampAttr;
        }
      rig.con.RestoreScreen(stamp);
    };
    ASSERT_FALSE(rig.Browse());
    EXPECT_EQ(RepaintedMap(rig.Screen()), ExpectedMap(c.repainted));
  }
}

// One inner pass per key byte, each with one idle poll at least: an extended
// key takes two.
TEST_F(BrowseLoopTest, EveryKeyByteTakesAPassOfItsOwn) {
  StartWith(50);
  rig->keys.Extended(kScanDown);
  rig->keys.Keys("x\t");
  rig->keys.Extended(kScanF1);  // no row for either byte
  ASSERT_FALSE(rig->Browse());
  EXPECT_EQ(rig->keys.polls, 7);
  EXPECT_EQ(rig->b.Tick, 7);
  EXPECT_EQ((std::vector<int>{rig->b.Row, rig->b.Col, rig->b.Top}), (std::vector<int>{1, 0, 0}));
  // While the loop waits, the text cursor stands in column 79 of row 25.
  EXPECT_EQ(rig->keys.shown_col, 79);
  EXPECT_EQ(rig->keys.shown_row, 25);
}

// Ten entries: the cells after the tenth stay empty, with no end marker (0xFF
// 0xFE) anywhere; a long name shows its first 12 characters and a ».
TEST_F(BrowseLoopTest, ShortListingLeavesLaterCellsEmpty) {
  MakeEntryFiles("", 2, 9);
  tree.MakeFile("c/X-a-long-name-for-a-cell.txt");
  StartFresh();
  rig->keys.Key(kKeyEsc);
  ASSERT_TRUE(rig->Browse());
  const CellImage& s = rig->Screen();
  for (int e = 1; e <= 9; ++e) EXPECT_EQ(RowBytes(s, e + 4, 3, 15), RootEntryCell(e)) << e;
  EXPECT_EQ(RowBytes(s, 14, 1, 20), "  X-a-long-nam\xAF     ");
  EXPECT_EQ(RowBytes(s, 14, 3, 80), "X-a-long-nam\xAF" + std::string(65, ' '));
  for (int row = 15; row <= 22; ++row) EXPECT_EQ(RowBytes(s, row), std::string(80, ' ')) << row;
  for (int row = 5; row <= 13; ++row) EXPECT_EQ(RowBytes(s, row, 16), std::string(65, ' ')) << row;
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowBytes(s, row).find('\xFF'), std::string::npos) << row;
    EXPECT_EQ(RowBytes(s, row).find('\xFE'), std::string::npos) << row;
  }
}

struct ColourCase {
  int entry;
  const char* what;
  std::uint8_t in_grid;
  std::uint8_t under_cursor;
};

// The colours of each kind of entry, in the grid and under the cursor; the
// cursor visits each one in turn and every entry it left is back in its grid
// colours.
TEST(BrowseLoopColours, CellColoursByKindOfEntry) {
  const ColourCase cases[] = {
      {1, "root entry", 0x0F, 0x1F},
      {2, "hidden directory", 0x07, 0x17},
      {3, "hidden directory, marked", 0x82, 0x9A},
      {4, "directory", 0x0F, 0x1F},
      {5, "directory, marked", 0x0F, 0x1F},  // white wins and stops the blinking
      {6, "hidden file", 0x07, 0x17},
      {7, "file", 0x07, 0x17},
      {8, "file, marked", 0x82, 0x9A},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.what);
    BrowserTree run;
    run.tree.MakeDir("c");
    for (const char* dir : {".hdir", ".mdir", "DIR", "MDIR"})
      run.tree.MakeDir(std::string("c/") + dir);
    for (const char* file : {".hid", "file", "mfile"}) run.tree.MakeFile(std::string("c/") + file);
    BrowserRig& rig = run.StartFresh();
    for (const char* path : {"C:\\.mdir        ", "C:\\MDIR         ", "C:\\mfile        "})
      rig.p.session.Flags.Add(path, 0);
    ScriptKeys(rig.keys, std::to_string(c.entry - 1) + "d");
    ASSERT_FALSE(rig.Browse());
    ASSERT_EQ(rig.b.CursorEntry(), c.entry);
    for (const ColourCase& other : cases) {
      const std::uint8_t want = other.entry == c.entry ? other.under_cursor : other.in_grid;
      for (int col = 3; col <= 15; ++col)
        ASSERT_EQ(rig.Screen().Attr(col, other.entry + 4), want) << other.what << " column " << col;
    }
  }
}

// After every reading of the directory the cursor is on the root entry in the
// top-left cell, however far it had moved.
TEST_F(BrowseLoopTest, CursorStartsOnTheRootEntryAfterEveryReading) {
  for (int e = 2; e <= 191; ++e) tree.MakeDir("c/" + EntryFileName(e));
  StartFresh();
  ScriptKeys(rig->keys, "nr\r");  // Top 90, entry 109: a directory
  ASSERT_FALSE(rig->Browse());
  EXPECT_EQ(rig->b.CurDir, EntryFileName(109));
  EXPECT_EQ((std::vector<int>{rig->b.Row, rig->b.Col, rig->b.Top}), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(Bars(rig->Screen()), (std::vector<Bar>{{3, 5, 13, RootEntryCell(1)}}));
  EXPECT_EQ(RowBytes(rig->Screen(), 6, 3, 15), ".            ");
}

TEST_F(BrowseLoopTest, EscLeavesAllThreeLoops) {
  tree.MakeDir("c/SUB");
  StartFresh();
  ScriptKeys(rig->keys, "d\r");  // into SUB: a new outer pass
  ScriptKeys(rig->keys, "u");    // a new middle pass
  rig->keys.Keys("\x1bxd");
  EXPECT_TRUE(rig->Browse());
  EXPECT_EQ(rig->b.CurDir, "SUB");
  EXPECT_EQ(rig->keys.keys_read, 6);  // nothing after the Esc was read
  EXPECT_FALSE(rig->keys.ScriptDone());
  // The cursor cell is back in its grid colours.
  EXPECT_TRUE(Bars(rig->Screen()).empty());
}

}  // namespace
}  // namespace filedesk

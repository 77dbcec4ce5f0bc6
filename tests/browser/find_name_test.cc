// Finding a name with "/": where each typed character, Backspace and Tab take
// the cursor and the grid over listings of a few to hundreds of entries, what
// row 1 shows meanwhile, the status line's pause, and that the keys outside
// an open search act as they always did.
#include "browser/find_name.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "browser/dir_table.h"
#include "browser/status_line.h"
#include "console/key_codes.h"
#include "tests/support/browser_rig.h"
#include "tests/support/key_script.h"
#include "tests/support/screen_text.h"

namespace filedesk {
namespace {

using testing::AttrRuns;
using testing::BrowserRig;
using testing::BrowserTree;
using testing::ExtendedBytes;
using testing::Padded;
using testing::RowBytes;
using testing::ScriptKeys;
using testing::Visible;

constexpr std::uint8_t kFileAttr = 0x07;          // light grey on black
constexpr std::uint8_t kCursorBackground = 0x10;  // blue
constexpr std::uint8_t kSearchAttr = 0x0A;        // light green on black
constexpr std::uint8_t kMissAttr = 0x0C;          // light red on black
constexpr std::uint8_t kRootEntryAttr = 0x0F;     // white: the root entry is a directory

// The grid rows 5 to 22 as they must show the listing from Top, with the bar on
// the cursor entry: each cell the entry's name with its pad blanks, the cells
// after the last entry and the columns between cells as the cleared screen
// left them (taken from a screen of the same listing, where they are the same).
CellImage ExpectedGrid(const BrowserRig& r, const CellImage& cleared, int top, int cursor) {
  CellImage want = cleared;
  for (int col = 0; col < kGridCols; ++col)
    for (int row = 0; row < kGridRows; ++row) {
      const int e = CellEntry(top, col, row);
      const std::string text = e < r.b.Table.EntryEnd() ? ListedName(r.b, e) : std::string(13, ' ');
      std::uint8_t attr = cleared.Attr(kColX[col], row + 5);
      if (e < r.b.Table.EntryEnd()) attr = e == 1 ? kRootEntryAttr : kFileAttr;
      if (e == cursor) attr |= kCursorBackground;
      for (int i = 0; i < 13; ++i) {
        want.Char(kColX[col] + i, row + 5) = static_cast<std::uint8_t>(text[i]);
        want.Attr(kColX[col] + i, row + 5) = attr;
      }
    }
  return want;
}

void ExpectGridRows(const CellImage& shown, const CellImage& want) {
  for (int row = 5; row <= 22; ++row) {
    EXPECT_EQ(RowBytes(shown, row), RowBytes(want, row)) << "row " << row;
    EXPECT_EQ(AttrRuns(shown, row), AttrRuns(want, row)) << "row " << row;
  }
}

// Row 1 with the search open: "FiND: " and the text in the first 50 columns,
// the text light red when no name holds it, the rest of the row as before.
void ExpectSearchRow(const CellImage& shown, const CellImage& before, const std::string& text,
                     bool missed) {
  const std::string field = Padded("FiND: " + text).substr(0, 50);
  CellImage want = before;
  for (int col = 1; col <= 50; ++col) {
    const bool in_text = col > 6 && col <= 6 + static_cast<int>(text.size());
    want.Char(col, 1) = static_cast<std::uint8_t>(field[col - 1]);
    want.Attr(col, 1) = missed && in_text ? kMissAttr : kSearchAttr;
  }
  EXPECT_EQ(RowBytes(shown, 1), RowBytes(want, 1));
  EXPECT_EQ(AttrRuns(shown, 1), AttrRuns(want, 1));
}

struct Area {
  std::vector<std::string> names;  // host names (UTF-8) of the files at the root
  int numbered = 0;                // or files making entries 2 to numbered (EntryFileName)
};

struct FindCase {
  const char* what;
  Area area;
  const char* moves;  // cursor keys before the search, as ScriptKeys letters
  std::string typed;  // the bytes from "/" on
  std::string found;  // the name the cursor is on ("" for the root entry)
  int top;
  std::string text;  // what the search line shows after "FiND: "
  bool missed;
};

const Area kFew{{"ALPHA.TXT", "BETA.TXT", "GAMMA.TXT"}};
const Area kCab{{"AB.TXT", "CAB.TXT", "XYZ.TXT"}};
const Area k300{{}, 300};
// Sorted by their folded bytes: A, E, then é (0x82) before ä (0x84).
const Area kAccented{{"ARGER.TXT", "ÄRGER.TXT", "ÉCOLE.TXT", "ECOLE.TXT"}};

// Each case runs the browse loop until the script runs out with the search
// still open, and reads the screen the operator then sees.
TEST(FindName, CursorAndGridOverATableOfAreas) {
  const FindCase cases[] = {
      {"a prefix", kFew, "", "/b", "BETA.TXT", 0, "b", false},
      {"a prefix in capitals", kFew, "", "/GA", "GAMMA.TXT", 0, "GA", false},
      {"no name starts with it: one that holds it", kFew, "", "/mm", "GAMMA.TXT", 0, "mm", false},
      {"no name holds it", kFew, "", "/zq", "", 0, "zq", true},
      {"a miss after a match keeps the match", kFew, "", "/bz", "BETA.TXT", 0, "bz", true},
      {"Backspace after a miss", kFew, "", "/bz\b", "BETA.TXT", 0, "b", false},
      {"Backspace to no text: back where it stood", kFew, "d", "/g\b", "ALPHA.TXT", 0, "", false},
      {"Backspace on no text", kFew, "", "/\b\b", "", 0, "", false},
      {"a prefix before the cursor wins over a later holder", kCab, "dd", "/ab", "AB.TXT", 0, "ab",
       false},
      {"a holder before the cursor, round the table", kCab, "3d", "/b.t", "AB.TXT", 0, "b.t",
       false},
      {"Tab to the next holder", kFew, "", "/t\t", "BETA.TXT", 0, "t", false},
      {"Tab with the one match stays", kFew, "", "/al\t", "ALPHA.TXT", 0, "al", false},
      {"Tab round the table", kFew, "", "/t\t\t\t", "ALPHA.TXT", 0, "t", false},
      {"the third grid", k300, "", "/e0205", "E0205", 180, "e0205", false},
      {"Tab and / again", k300, "", "/e01\t/", "E0102", 90, "e01", false},
      {"a shown entry does not move the grid", k300, "n", "/e0150", "E0150", 90, "e0150", false},
      {"the last grid is full, not paged", k300, "", "/e0290", "E0290", 210, "e0290", false},
      {"round the table to the first grid", k300, "nn", "/e0010", "E0010", 0, "e0010", false},
      {"Backspace takes the grid back", k300, "", "/e02\b", "E0002", 0, "e0", false},
      {"ä folds with Ä", kAccented, "", "/\x84", "ÄRGER.TXT", 0, "\x84", false},
      {"Ä typed", kAccented, "", "/\x8E", "ÄRGER.TXT", 0, "\x8E", false},
      {"é folds with É, not e", kAccented, "", "/\x82", "ÉCOLE.TXT", 0, "\x82", false},
      {"a is not Ä", kAccented, "d", "/ar", "ARGER.TXT", 0, "ar", false},
      {"an extended key is no character", kFew, "", "/" + ExtendedBytes({kScanDown}) + "g",
       "GAMMA.TXT", 0, "g", false},
      {"Alt-V opens the search", kFew, "", ExtendedBytes({47}) + "g", "GAMMA.TXT", 0, "g", false},
      {"the text stops at the field's end", kFew, "", "/" + std::string(50, 'q'), "", 0,
       std::string(43, 'q'), true},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.what);
    BrowserTree run;
    for (const std::string& name : c.area.names) run.tree.MakeFile("c/" + name);
    if (c.area.numbered > 0) run.MakeEntryFiles("", 2, c.area.numbered);
    BrowserRig& r = run.StartFresh();
    ScriptKeys(r.keys, c.moves);
    r.keys.Keys(c.typed);
    ASSERT_FALSE(r.Browse());
    ASSERT_TRUE(r.keys.ScriptDone());
    const int want = c.found.empty() ? 1 : r.Entry(*Utf8ToCp437(c.found));
    ASSERT_NE(want, 0) << c.found;
    EXPECT_EQ(r.b.CursorEntry(), want);
    EXPECT_EQ(r.b.Top, c.top);
    const CellImage& listing = r.term.at_key.front();
    ExpectSearchRow(r.Screen(), listing, c.text, c.missed);
    EXPECT_EQ(r.con.CursorCol(), 7 + static_cast<int>(c.text.size()));
    EXPECT_EQ(r.con.CursorRow(), 1);
    ExpectGridRows(r.Screen(), ExpectedGrid(r, listing, c.top, want));
  }
}

class FindNameRun : public ::testing::Test, protected BrowserTree {
 protected:
  BrowserRig& StartOnFew() {
    for (const std::string& name : kFew.names) tree.MakeFile("c/" + name);
    return StartFresh();
  }
};

// Enter and Esc close the search with the cursor where it is: Esc does not end
// the browser, row 1 shows again what it showed before, and the keys that
// follow act from the entry found.
TEST_F(FindNameRun, EnterAndEscCloseWithTheCursorOnTheEntryFound) {
  for (const char closer : {'\r', '\x1B'}) {
    SCOPED_TRACE(int(closer));
    BrowserRig& r = StartOnFew();
    r.keys.Keys(std::string("/b") + closer + "P");
    r.keys.Key(kKeyEsc);
    ASSERT_TRUE(r.Browse());
    ASSERT_EQ(r.term.at_key.size(), 5u);
    EXPECT_EQ(r.b.CursorEntry(), r.Entry("GAMMA.TXT"));
    const CellImage& before = r.term.at_key[0];
    const CellImage& after = r.term.at_key[4];
    EXPECT_EQ(RowBytes(after, 1), RowBytes(before, 1));
    EXPECT_EQ(AttrRuns(after, 1), AttrRuns(before, 1));
    EXPECT_EQ(RowBytes(after, 8, 3, 15), "GAMMA.TXT    ");
    EXPECT_EQ(AttrRuns(after, 8, 3, 15), "3-15:17");
    EXPECT_EQ(AttrRuns(after, 5, 3, 15), "3-15:0F");  // the root entry, its bar gone
  }
}

// With the line due to change at every third idle poll, a search of many keys
// changes nothing on row 1 but its own line; once it has closed, the line
// changes at the poll where it would have without the search.
TEST_F(FindNameRun, StatusLinePausesWhileTheSearchIsOpen) {
  const auto run = [this](const std::string& keys) {
    BrowserRig& r = StartOnFew();
    r.b.Threshold = 2;
    r.keys.Keys(keys);
    EXPECT_FALSE(r.Browse());
    return r.term.at_key;
  };
  // Keys read: x, then "/" and the search's eleven keys, then x and x; the
  // screen is kept at each read.
  const std::vector<CellImage> plain = run("xxx");
  const std::vector<CellImage> searched = run("x/galbt\b\t\b\b\b\rxx");
  ASSERT_EQ(plain.size(), 3u);
  ASSERT_EQ(searched.size(), 15u);
  for (std::size_t k = 2; k <= 12; ++k)
    EXPECT_EQ(RowBytes(searched[k], 1, 1, 6), "FiND: ") << "key " << k;
  // The third poll of each run changes the line to the mode's title.
  EXPECT_EQ(RowBytes(plain[2], 1, 1, 50),
            Padded(std::string(ModeTitle(ModeDownload))).substr(0, 50));
  EXPECT_EQ(RowBytes(searched[13], 1), RowBytes(plain[2], 1));
  // Blanks as the operator sees them: the line's blanks take whatever pen the
  // last drawing left.
  EXPECT_EQ(AttrRuns(Visible(searched[13]), 1), AttrRuns(Visible(plain[2]), 1));
  EXPECT_EQ(RowBytes(searched[14], 1), RowBytes(plain[2], 1));
}

TEST_F(FindNameRun, CtrlCBreaksWithTheSearchOpen) {
  BrowserRig& r = StartOnFew();
  r.keys.Keys("/b");
  r.keys.Break();
  const std::optional<ProgramExit> exit = r.RunToExit([&r] { BrowseLoop(r.b); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->Code, kExitBreak);
}

// The bytes beside "/" in the code, the search's own keys and an extended key
// whose second byte is not 47: none of them does anything outside a search,
// as before there was one.
TEST_F(FindNameRun, NoOtherKeyActsDifferently) {
  const std::string keys[] = {
      "\b", "\t", ".", "0", "\\", "\x84", "f", "F", ExtendedBytes({46}), ExtendedBytes({48}),
  };
  BrowserRig& plain = StartOnFew();
  ScriptKeys(plain.keys, "d");
  ASSERT_FALSE(plain.Browse());
  const CellImage want = Visible(plain.Screen());
  for (const std::string& key : keys) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>(key.begin(), key.end())));
    BrowserRig& r = StartOnFew();
    ScriptKeys(r.keys, "d");
    r.keys.Keys(key);
    ASSERT_FALSE(r.Browse());
    EXPECT_EQ(r.b.CursorEntry(), 2);
    EXPECT_EQ(Visible(r.Screen()), want);
  }
}

}  // namespace
}  // namespace filedesk

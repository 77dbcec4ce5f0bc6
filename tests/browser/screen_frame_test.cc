// The fixed parts of the browser screen: title rows, drive and path row, rules,
// and the footer with disk size, free space, file count and flag counters, byte
// for byte with their colours.
#include <cstdio>
#include <limits>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "browser/browse_loop.h"
#include "browser/screen_frame.h"
#include "console/key_codes.h"
#include "tests/support/browser_rig.h"

namespace filedesk {
namespace {

using testing::AttrRuns;
using testing::BrowserRig;
using testing::BrowserTree;
using testing::Padded;
using testing::RowBytes;

// The parentheses pick the constructor that takes a count and a fill character; braces would
// select the one that takes a list of characters. The count must not be negative, as it turns into
// an unsigned size.
std::string Repeat(char ch, int n) { return std::string(n, ch); }

// The text ends at column 78: 50 blanks, then 28 characters from \xBA at column 51 to the closing
// \xF0. That is why the colour checks expect 1-78 in the title colour and leave columns 79 and 80
// at 07.
const std::string kTitleRow = Padded(Repeat(' ', 50) + "\xBA\xF0[ MORVANE-FILEDESK v1.0 ]\xF0");
// The \xCA stands at column 51, right under the \xBA of the title row, so the two join; 50 + 1 +
// 27 again makes 78 columns.
const std::string kTitleRule = Padded(Repeat('\xCD', 50) + "\xCA" + Repeat('\xCD', 27));
const std::string kRule = Padded(Repeat('\xC4', 78));
// The two \xC2 stand at columns 22 and 39, where the \xB3 separators of rows 24 and 25 must meet
// them: 21 + 1 + 16 + 1 + 39 = 78.
const std::string kFooterRule =
    Padded(Repeat('\xC4', 21) + "\xC2" + Repeat('\xC4', 16) + "\xC2" + Repeat('\xC4', 39));

// Each test gets a host tree of its own from BrowserTree and fills it before asking for a screen,
// because the listing is read when the browser runs. FirstScreen returns the rig's screen by
// reference, so the tests read one screen before they start the next.
class ScreenFrameTest : public ::testing::Test, protected BrowserTree {
 protected:
  // The browser's first screen (Esc right away), drive figures fixed.
  const CellImage& FirstScreen(std::string_view start_rel) {
    BrowserRig& r = StartFresh(start_rel);
    // Both figures have to be in place before Browse draws the footer. 1,457,664 bytes are 1423.5
    // KB and show as 1423 K, so the rows also prove that the size is cut, not rounded.
    r.host.drive_size = 1'457'664;
    r.host.drive_free = 5 * 1024;
    // The key is queued ahead of the run, so the loop finds it after its first drawing and ends.
    r.keys.Key(kKeyEsc);
    EXPECT_TRUE(r.Browse());
    return r.Screen();
  }
};

// The colour runs read first column, last column and attribute in hex, so 8-8:0F is the drive
// letter alone.
struct FrameCase {
  const char* start;
  std::string row3;
  const char* row3_runs;
};

TEST_F(ScreenFrameTest, FixedRowsAtTheRootAndBelow) {
  tree.MakeDir("c/GAMES/DOOM");
  // With GAMES this gives the root three entries, counting its root entry; DOOM reaches three
  // through the root entry, "." and "..". One footer text therefore serves both cases.
  tree.MakeFile("c/x");
  const FrameCase cases[] = {
      {"", Padded("DRiVE [C]   PATH  C:\\ "), "1-7:07 8-8:0F 9-17:07 18-22:1F 23-80:07"},
      {"GAMES/DOOM", Padded("DRiVE [C]   PATH  GAMES\\DOOM "),
       "1-7:07 8-8:0F 9-17:07 18-29:1F 30-80:07"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.start);
    const CellImage& s = FirstScreen(c.start);
    EXPECT_EQ(RowBytes(s, 1), kTitleRow);
    EXPECT_EQ(AttrRuns(s, 1), "1-78:05 79-80:07");
    EXPECT_EQ(RowBytes(s, 2), kTitleRule);
    EXPECT_EQ(AttrRuns(s, 2), "1-78:05 79-80:07");
    EXPECT_EQ(RowBytes(s, 3), c.row3);
    EXPECT_EQ(AttrRuns(s, 3), c.row3_runs);
    EXPECT_EQ(RowBytes(s, 4), kRule);
    EXPECT_EQ(AttrRuns(s, 4), "1-78:01 79-80:07");
    EXPECT_EQ(RowBytes(s, 23), kFooterRule);
    EXPECT_EQ(AttrRuns(s, 23), "1-78:01 79-80:07");
    // Both places have three entries before the end marker: 0 files.
    EXPECT_EQ(RowBytes(s, 24),
              Padded("DiSKSiZE : 1423 K    \xB3 FiLES : 0      \xB3 FiLES FLAGGED : 0"));
    EXPECT_EQ(AttrRuns(s, 24),
              "1-11:03 12-15:0B 16-17:03 18-23:01 24-31:03 32-32:0B 33-39:01 40-40:07 "
              "41-56:03 57-57:0B 58-61:03 62-80:07");
    EXPECT_EQ(RowBytes(s, 25),
              Padded("FREE     : 5 K       \xB3                \xB3 KB    FLAGGED : 0 K"));
    EXPECT_EQ(AttrRuns(s, 25),
              "1-11:03 12-12:0B 13-14:03 15-39:01 40-40:07 41-56:03 57-57:0B 58-78:03 79-80:07");
  }
}

// The names are joined with "/" for the host, while the screen shows them joined with a backslash
// and, below the root, without the drive.
struct PathCase {
  std::vector<std::string> dirs;  // walked from the root
  std::string shown;              // columns 19 on
};

// The field is a blank, the path and a blank from column 18; a path too long
// for column 80 keeps its last 58 characters behind "...". Row 4 is never touched.
TEST_F(ScreenFrameTest, PathFieldFitsRowThree) {
  const std::string a30 = Repeat('a', 30);
  const std::string b31 = Repeat('b', 31);
  const std::string p61 = Repeat('p', 61);
  const std::string q100 = Repeat('q', 100);
  // The first path has 61 characters and just fits: columns 19 to 79, with the closing blank in
  // 80. The second has 30 + 1 + 31 = 62, one too many, so its last 58 characters stay (26 + 1 +
  // 31) behind the three dots, which makes 61 again.
  const PathCase cases[] = {
      {{p61}, p61},
      {{a30, b31}, "..." + Repeat('a', 26) + "\\" + b31},
      {{q100, q100, "end"}, "..." + Repeat('q', 54) + "\\end"},
  };
  for (const PathCase& c : cases) {
    std::string rel;
    for (const std::string& d : c.dirs) rel += (rel.empty() ? "" : "/") + d;
    SCOPED_TRACE(rel.size());
    tree.MakeDir("c/" + rel);
    const CellImage& s = FirstScreen(rel);
    // Column 13 is where "PATH" begins, and its second blank is column 18, the first of the
    // coloured field.
    EXPECT_EQ(RowBytes(s, 3, 13), "PATH  " + c.shown + (c.shown.size() == 61 ? " " : ""));
    EXPECT_EQ(AttrRuns(s, 3), "1-7:07 8-8:0F 9-17:07 18-80:1F");
    EXPECT_EQ(RowBytes(s, 4), kRule);
    EXPECT_EQ(AttrRuns(s, 4), "1-78:01 79-80:07");
  }
}

struct FigureCase {
  const char* name;
  std::int64_t bytes;
  const char* shown;  // columns 12 to 21 of the footer row: figure, blank, unit
};

// GoogleTest finds this overload through the namespace and prints the case's name and byte count
// in a failure, not the raw bytes of the struct.
void PrintTo(const FigureCase& c, std::ostream* os) { *os << c.name << " (" << c.bytes << ")"; }

class FooterFigureTest : public ::testing::TestWithParam<FigureCase>, protected BrowserTree {};

// Kilobytes while they fit the 8 digits, else megabytes, gigabytes, terabytes
// (each bytes div a power of 1024): the figure shown is always true, up to the
// largest 64-bit size. Disk size and free space are shown alike.
TEST_P(FooterFigureTest, FigureFitsEightDigitsAndIsTrue) {
  const FigureCase& c = GetParam();
  BrowserRig& r = StartFresh();
  r.host.drive_size = c.bytes;
  r.host.drive_free = c.bytes;
  // A single pass is enough to draw the footer, so no key is scripted here. The drive figures must
  // be set before it.
  RescanPass(r.b);
  // Ten columns hold the widest figure: 8 digits, a blank and the unit. Shorter ones are filled
  // with blanks, so leftovers behind the unit would fail the comparison.
  const std::string shown = Padded(c.shown).substr(0, 10);
  EXPECT_EQ(RowBytes(r.Screen(), 24, 1, 21), "DiSKSiZE : " + shown);
  EXPECT_EQ(RowBytes(r.Screen(), 25, 1, 21), "FREE     : " + shown);
  // The position of the blank is the number of digits. "1423 K" gives 4, hence 12-15:0B for the
  // digits and 16-17:03 for the blank and unit.
  const std::size_t digits = std::string_view(c.shown).find(' ');
  const std::string runs = "1-11:03 12-" + std::to_string(11 + digits) + ":0B " +
                           std::to_string(12 + digits) + "-" + std::to_string(13 + digits) + ":03 ";
  EXPECT_EQ(AttrRuns(r.Screen(), 25).substr(0, runs.size()), runs);
}

constexpr std::int64_t kKiB = 1024;
constexpr std::int64_t kMiB = kKiB << 10;
constexpr std::int64_t kGiB = kMiB << 10;

// The cases stand in pairs on both sides of each change of unit. 99,999,999 KB and 1023 bytes
// still shows eight digits; one byte more is 100,000,000 KB, which needs nine, so it is divided by
// 1024 again and shows 97656 M. A size of -1 must show as 0 K, not as a negative figure.
INSTANTIATE_TEST_SUITE_P(
    Figures, FooterFigureTest,
    ::testing::Values(FigureCase{"LessThanAKilobyte", 1023, "0 K"},
                      FigureCase{"OneKilobyte", 1024, "1 K"},
                      FigureCase{"Floppy", 1'457'664, "1423 K"},
                      FigureCase{"LargestInKilobytes", 99'999'999 * kKiB + 1023, "99999999 K"},
                      FigureCase{"SmallestInMegabytes", 100'000'000 * kKiB, "97656 M"},
                      FigureCase{"TwoTerabytes", 2'000'000'000'000, "1907348 M"},
                      FigureCase{"Power43", std::int64_t{1} << 43, "8388608 M"},
                      FigureCase{"LargestInMegabytes", 99'999'999 * kMiB + kMiB - 1, "99999999 M"},
                      FigureCase{"SmallestInGigabytes", 100'000'000 * kMiB, "97656 G"},
                      FigureCase{"Power51", std::int64_t{1} << 51, "2097152 G"},
                      FigureCase{"SmallestInTerabytes", 100'000'000 * kGiB, "97656 T"},
                      FigureCase{"LargestValue", std::numeric_limits<std::int64_t>::max(),
                                 "8388607 T"},
                      FigureCase{"UnreadableDrive", -1, "0 K"}),
    [](const ::testing::TestParamInfo<FigureCase>& p) { return std::string(p.param.name); });

struct CountCase {
  const char* name;
  const char* start;  // below drive C, "" for the root; made empty
  int files;          // then made in it
  const char* row24;
  const char* runs24;
};

// The footer's file count after the browser has read the directory: in a
// subdirectory every entry but "." and ".."; at the root, which has neither, two
// less, so an empty root shows -2.
TEST(ScreenFrameCount, FooterCountsTheEntriesOfTheListing) {
  // The count is the number of entries less three. Five files at the root make six entries with
  // the root entry, so 3 is shown; the empty root has one entry and shows -2, whose sign takes a
  // column of the 0B run (32-33).
  const CountCase cases[] = {
      {"empty subdirectory", "EMPTY", 0,
       "DiSKSiZE : 1423 K    \xB3 FiLES : 0      \xB3 FiLES FLAGGED : 0",
       "1-11:03 12-15:0B 16-17:03 18-23:01 24-31:03 32-32:0B 33-39:01 40-40:07 "
       "41-56:03 57-57:0B 58-61:03 62-80:07"},
      {"root with five entries", "", 5,
       "DiSKSiZE : 1423 K    \xB3 FiLES : 3      \xB3 FiLES FLAGGED : 0",
       "1-11:03 12-15:0B 16-17:03 18-23:01 24-31:03 32-32:0B 33-39:01 40-40:07 "
       "41-56:03 57-57:0B 58-61:03 62-80:07"},
      {"empty root", "", 0, "DiSKSiZE : 1423 K    \xB3 FiLES : -2     \xB3 FiLES FLAGGED : 0",
       "1-11:03 12-15:0B 16-17:03 18-23:01 24-31:03 32-33:0B 34-39:01 40-40:07 "
       "41-56:03 57-57:0B 58-61:03 62-80:07"},
      {"large subdirectory", "BIG", 1500,
       "DiSKSiZE : 1423 K    \xB3 FiLES : 1500   \xB3 FiLES FLAGGED : 0",
       "1-11:03 12-15:0B 16-17:03 18-23:01 24-31:03 32-35:0B 36-39:01 40-40:07 "
       "41-56:03 57-57:0B 58-61:03 62-80:07"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a new tree: in a shared one, the EMPTY directory of the first case would be
    // counted at the root in the second.
    BrowserTree run;
    const std::string dir = *c.start ? std::string("c/") + c.start : "c";
    run.tree.MakeDir(dir);
    for (int i = 0; i < c.files; ++i) run.tree.MakeFile(dir + "/f" + std::to_string(i));
    BrowserRig& rig = run.StartFresh(c.start);
    rig.host.drive_size = 1'457'664;
    rig.host.drive_free = 5 * 1024;
    rig.keys.Key(kKeyEsc);
    ASSERT_TRUE(rig.Browse());
    EXPECT_EQ(RowBytes(rig.Screen(), 24), Padded(c.row24));
    EXPECT_EQ(AttrRuns(rig.Screen(), 24), c.runs24);
  }
}

// A flag list of count paths whose sizes add up to bytes.
FlagList FlagsOf(int count, std::int64_t bytes) {
  FlagList flags;
  // The first path carries all the bytes and the others none, so the sum is exact for any count
  // above zero. A count of 0 gives an empty list, whatever bytes says.
  for (int i = 0; i < count; ++i) flags.Add("C:\\F" + std::to_string(i), i == 0 ? bytes : 0);
  return flags;
}

struct CounterStep {
  int count;
  std::int64_t bytes;
  std::string row24;  // columns 41 to 80
  std::string row25;
  const char* runs25;
};

// The counters are drawn over what they showed before: a shorter figure leaves
// nothing of a longer one.
TEST_F(ScreenFrameTest, FlagCountersLeaveNoTraceOfLongerFigures) {
  BrowserRig& r = StartFresh();
  auto cols41 = [](std::string text) {
    text.resize(40, ' ');
    return text;
  };
  // The order matters, since each step draws over the one before: 12 is followed by 9, 123456 K by
  // 7 K, and the ten digits of 5368709120 K by 1 K. That last large figure also shows that this
  // counter stays in kilobytes, unlike the drive figures.
  const CounterStep steps[] = {
      {0, 0, cols41("FiLES FLAGGED : 0"), cols41("KB    FLAGGED : 0 K"),
       "41-56:03 57-57:0B 58-78:03 79-80:07"},
      {12, 1023, cols41("FiLES FLAGGED : 12"), cols41("KB    FLAGGED : 0 K"),
       "41-56:03 57-57:0B 58-78:03 79-80:07"},
      {12, 1024, cols41("FiLES FLAGGED : 12"), cols41("KB    FLAGGED : 1 K"),
       "41-56:03 57-57:0B 58-78:03 79-80:07"},
      {9, 123'456LL * 1024, cols41("FiLES FLAGGED : 9"), cols41("KB    FLAGGED : 123456 K"),
       "41-56:03 57-62:0B 63-78:03 79-80:07"},
      {9, 7 * 1024 + 1023, cols41("FiLES FLAGGED : 9"), cols41("KB    FLAGGED : 7 K"),
       "41-56:03 57-57:0B 58-78:03 79-80:07"},
      {40, 5LL << 40, cols41("FiLES FLAGGED : 40"), cols41("KB    FLAGGED : 5368709120 K"),
       "41-56:03 57-66:0B 67-78:03 79-80:07"},
      {1, 1024, cols41("FiLES FLAGGED : 1"), cols41("KB    FLAGGED : 1 K"),
       "41-56:03 57-57:0B 58-78:03 79-80:07"},
  };
  for (const CounterStep& step : steps) {
    SCOPED_TRACE(std::to_string(step.count) + " " + std::to_string(step.bytes));
    // Only the list is replaced; the rig and its screen live through all steps, or there would be
    // no older figure to cover.
    r.p.session.Flags = FlagsOf(step.count, step.bytes);
    DrawFlagCounters(r.b);
    EXPECT_EQ(RowBytes(r.Screen(), 24, 41), step.row24);
    EXPECT_EQ(RowBytes(r.Screen(), 25, 41), step.row25);
    const std::string runs24 = AttrRuns(r.Screen(), 24);
    // The part left of column 41 is cut off by looking for the run that starts there, which relies
    // on column 40 having another colour. The count's field is five columns wide, 57 to 61, so a
    // second digit takes one column from the blanks behind it.
    EXPECT_EQ(runs24.substr(runs24.find("41-")), step.count >= 10
                                                     ? "41-56:03 57-58:0B 59-61:03 62-80:07"
                                                     : "41-56:03 57-57:0B 58-61:03 62-80:07");
    const std::string runs25 = AttrRuns(r.Screen(), 25);
    EXPECT_EQ(runs25.substr(runs25.find("41-")), step.runs25);
  }
}

TEST_F(ScreenFrameTest, ClearWorkAreaBlanksRowsFiveToTwentyTwo) {
  tree.MakeDir("c/GAMES");
  // With GAMES and the root entry that is 102 entries, more than the 90 of one page, so every row
  // from 5 to 22 has something to clear.
  for (int i = 0; i < 100; ++i) tree.MakeFile("c/f" + std::to_string(i));
  BrowserRig& r = StartFresh();
  r.keys.Key(kKeyEsc);
  ASSERT_TRUE(r.Browse());
  // A copy, not a reference: ClearWorkArea changes the very screen that the outer rows are
  // compared with afterwards.
  const CellImage before = r.Screen();
  ClearWorkArea(r.b);
  // The cleared rows take the console's current text attribute, so the expected run is built from
  // it rather than fixed.
  char runs[16];
  (void)std::snprintf(runs, sizeof runs, "1-80:%02X", r.con.TextAttr());
  for (int row = 5; row <= 22; ++row) {
    EXPECT_EQ(RowBytes(r.Screen(), row), Padded("")) << row;
    EXPECT_EQ(AttrRuns(r.Screen(), row), runs) << row;
  }
  for (int row : {1, 2, 3, 4, 23, 24, 25})
    EXPECT_EQ(RowBytes(r.Screen(), row), RowBytes(before, row)) << row;
  // The cursor is left at the start of the last cleared row, part of what a caller finds after the
  // call.
  EXPECT_EQ(r.con.CursorCol(), 1);
  EXPECT_EQ(r.con.CursorRow(), 22);
}

}  // namespace
}  // namespace filedesk

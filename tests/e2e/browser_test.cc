// The browser as the operator sees it in a terminal: the calibration texts, the
// browser screen with its colours, the cursor bar moving with the arrow keys
// and Page Down, the status line alternating, and Esc writing the results.
#include <string>

#include <gtest/gtest.h>

#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

// The text of a 13-cell grid cell at (col, row).
std::string CellText(const PtySession& s, int col, int row) {
  return s.RowText(row).substr(col - 1, 13);
}

bool BarAt(const PtySession& s, int col, int row) {
  for (int c = col; c < col + 13; ++c)
    if (s.At(c, row).bg != 1) return false;
  return true;
}

TEST(BrowserEndToEnd, ScreenKeysStatusLineAndWayOut) {
  TempTree tree;
  tree.MakeDir("c/GAMES");
  tree.MakeDir("c/UTILS");
  tree.MakeFile("c/readme.txt", "read me");
  for (int i = 0; i < 200; ++i) {
    char name[16];
    (void)std::snprintf(name, sizeof name, "c/f%03d.dat", i);
    tree.MakeFile(name);
  }
  // Entries: 1 the root, 2 GAMES, 3 UTILS, 4 on f000.dat to f199.dat, then readme.txt.
  const std::string exchange = tree.MakeFile("exchange", "view\r\n");
  PtySession s(FiledeskOptions(tree.Path("c"), {"D", exchange}));

  // The calibration: its text, then ".." after the first counting pass. The
  // second ".." is cleared away by the browser screen at once.
  ASSERT_TRUE(s.WaitForText("CALCULATiNG ACTUAL SPEED...")) << s.ScreenText();
  EXPECT_EQ(s.At(1, 1).fg, 7);
  ASSERT_TRUE(s.WaitForText("CALCULATiNG ACTUAL SPEED.....")) << s.ScreenText();

  // The browser screen, the cursor bar on the root entry.
  // The terminal is updated top to bottom: the footer's last counter comes last.
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) {
    return BarAt(p, 3, 5) && p.RowText(25).find("KB    FLAGGED : 0 K") != std::string::npos;
  })) << s.ScreenText();
  EXPECT_EQ(s.RowText(1).substr(50), "║≡[ MORVANE-FILEDESK v1.0 ]≡  ");
  EXPECT_EQ(s.At(51, 1).fg, 5);
  EXPECT_EQ(s.At(60, 2).glyph, U'═');
  EXPECT_EQ(s.At(60, 2).fg, 5);
  EXPECT_EQ(s.RowText(3).substr(0, 23), "DRiVE [C]   PATH  C:\\  ");
  EXPECT_EQ(s.At(8, 3).fg, 15);
  EXPECT_EQ(s.At(1, 3).fg, 7);
  for (int col = 18; col <= 22; ++col) EXPECT_EQ(s.At(col, 3).bg, 1) << col;
  EXPECT_EQ(s.At(19, 3).fg, 15);
  EXPECT_EQ(s.At(23, 3).bg == 1, false);
  EXPECT_EQ(s.At(10, 4).glyph, U'─');
  EXPECT_EQ(s.At(10, 4).fg, 1);
  EXPECT_EQ(s.At(22, 24).glyph, U'│');
  EXPECT_NE(s.RowText(24).find("│ FiLES : 201    │"), std::string::npos) << s.RowText(24);
  EXPECT_EQ(s.At(24, 24).fg, 3);
  EXPECT_EQ(s.At(32, 24).fg, 11);
  EXPECT_NE(s.RowText(25).find("KB    FLAGGED : 0 K"), std::string::npos);

  EXPECT_EQ(CellText(s, 3, 5), "C:\\          ");
  EXPECT_EQ(s.At(3, 5).fg, 15);
  EXPECT_EQ(CellText(s, 3, 6), "GAMES        ");
  EXPECT_EQ(s.At(3, 6).fg, 15);  // a directory: white
  EXPECT_NE(s.At(3, 6).bg, 1);
  EXPECT_EQ(CellText(s, 3, 8), "f000.dat     ");
  EXPECT_EQ(s.At(3, 8).fg, 7);                      // a file: grey
  EXPECT_EQ(CellText(s, 63, 22), "f086.dat     ");  // entry 90

  // Down, then Right: the bar follows, leaving the cells behind in their colours.
  s.Send("\033OB");
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 3, 6); })) << s.ScreenText();
  EXPECT_FALSE(BarAt(s, 3, 5));
  EXPECT_EQ(s.At(3, 5).fg, 15);
  s.Send("\033[C");
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) { return BarAt(p, 18, 6); })) << s.ScreenText();
  EXPECT_EQ(CellText(s, 18, 6), "f016.dat     ");
  EXPECT_EQ(s.At(18, 6).fg, 7);
  EXPECT_FALSE(BarAt(s, 3, 6));
  // Page Down from row 1: the grid shows entries 91 on, the bar on entry 110.
  s.Send("\033[6~");
  ASSERT_TRUE(s.WaitFor([](const PtySession& p) {
    return CellText(p, 3, 5) == "f087.dat     " && CellText(p, 18, 6) == "f106.dat     " &&
           BarAt(p, 18, 6) && CellText(p, 63, 22) == "f176.dat     ";
  })) << s.ScreenText();

  // The status line: the mode's title, then the key help.
  ASSERT_TRUE(s.WaitForRowText(1, "       FLAG FiLES T0 D0WNL0AD F0R USER")) << s.ScreenText();
  EXPECT_EQ(s.At(8, 1).fg, 13);
  ASSERT_TRUE(s.WaitForRowText(1, "  <?> HELP ∞ <SPACE> (UN)FLAG ∞ <ESC> FiNiSHED"))
      << s.ScreenText();
  EXPECT_EQ(s.At(3, 1).fg, 10);
  EXPECT_EQ(s.At(12, 1).glyph, U'∞');

  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(exchange), "**\r\n");
  EXPECT_FALSE(s.AltScreen());
}

}  // namespace
}  // namespace filedesk::testing

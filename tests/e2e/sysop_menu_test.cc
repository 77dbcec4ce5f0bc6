// Mode S in a real terminal: the title picture with the menu as the operator
// sees it, the bar moved by the terminal's own arrow key, and Enter with the
// keyword written. Ctrl-C and the signals are in ways_out_test.cc.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/menu_run.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

// Mode S with a relative exchange-file name, started in the tree's root.
PtyOptions MenuOptions(const TempTree& tree) {
  return FiledeskOptions(tree.Root(), {"S", "choice.ex"});
}

// The screen the menu draws before its first key, from a headless run.
CellImage MenuStartImage() {
  MenuRun run;
  run.Run("");
  return run.Screen();
}

// "col,row" of every cell whose glyph or colours the terminal shows otherwise
// than the image holds them; blanks only by their background.
std::string CellsShownOtherwise(const PtySession& session, const CellImage& image) {
  std::string cells;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const Cell cell = session.At(col, row);
      const char32_t glyph = Cp437Glyph(image.Char(col, row));
      const std::uint8_t attr = image.Attr(col, row);
      const bool blank = glyph == U' ';
      const bool same = cell.glyph == glyph && cell.bg == ((attr >> 4) & 7) &&
                        (blank || cell.fg == (attr & 0x0F)) && !cell.blink;
      if (!same) cells += std::to_string(col) + "," + std::to_string(row) + " ";
    }
  }
  return cells;
}

bool BarOnRow(const PtySession& s, int row) {
  return s.At(11, row) == ShownCell(U'\u258C', 15, 7) &&
         s.At(49, row) == ShownCell(U'\u2590', 8, 7);
}

TEST(SysopMenuTerminal, ShowsThePictureAndMenuMovesWithDownAndWritesTheChoiceOnEnter) {
  TempTree tree;
  const CellImage start = MenuStartImage();
  PtySession session(MenuOptions(tree));
  // The whole picture with the menu, every cell, and the cursor after the bar.
  ASSERT_TRUE(session.WaitFor([&](const PtySession& s) {
    return CellsShownOtherwise(s, start).empty() && s.Cursor() == CursorPos{50, 13};
  })) << CellsShownOtherwise(session, start)
      << "\n"
      << session.ScreenText();
  EXPECT_TRUE(session.CursorVisible());

  // The picture: the logo's shades in light green on green and on black, the
  // dark green art, the red accent, the panel's name in white and light grey.
  EXPECT_EQ(session.At(2, 2), ShownCell(U'\u2588', 10, 0));
  EXPECT_EQ(session.At(2, 3), ShownCell(U'\u2593', 10, 2));
  EXPECT_EQ(session.At(2, 4), ShownCell(U'\u2592', 10, 2));
  EXPECT_EQ(session.At(2, 5), ShownCell(U'\u2591', 10, 2));
  EXPECT_EQ(session.At(2, 6), ShownCell(U'\u2588', 2, 0));
  EXPECT_EQ(session.At(30, 20), ShownCell(U'\u2588', 12, 4));
  EXPECT_EQ(session.At(61, 6), ShownCell(U'M', 15, 0));
  EXPECT_EQ(session.At(76, 6), ShownCell(U'K', 7, 0));

  EXPECT_NE(session.RowText(6).find("\u258CMORVANE-FILEDESK\u258C"), std::string::npos);
  // The bar and the items below it.
  EXPECT_TRUE(BarOnRow(session, 13));
  EXPECT_EQ(session.At(12, 13), ShownCell(U'F', 0, 7));
  EXPECT_EQ(session.At(48, 13), ShownCell(U'R', 0, 7));
  EXPECT_EQ(session.At(15, 14), ShownCell(U'F', 3, 0));
  EXPECT_EQ(session.At(32, 17), ShownCell(U'!', 3, 0));

  session.Send("\033OB");  // Down, as xterm sends it
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return BarOnRow(s, 14) && s.Cursor() == CursorPos{50, 14};
  })) << session.ScreenText();
  EXPECT_EQ(session.At(15, 14), ShownCell(U'F', 0, 7));
  EXPECT_EQ(session.At(11, 13).bg, 0);
  EXPECT_EQ(session.At(12, 13), ShownCell(U'F', 3, 0));
  EXPECT_EQ(session.At(49, 13).bg, 0);
  EXPECT_EQ(session.At(11, 13).glyph, U' ');
  EXPECT_EQ(session.At(49, 13).glyph, U' ');

  session.Send("\r");
  EXPECT_EQ(session.WaitExit(), 0) << session.ScreenText();
  EXPECT_EQ(ContentsIfReadable(tree.Path("choice.ex")), "**DL\r\n");
  EXPECT_FALSE(session.AltScreen());
}

// Without an exchange-file name the keyword goes to standard output; when that
// is the terminal itself, it comes after the full-screen view has been left,
// so that it is not lost with the alternate screen.
TEST(SysopMenuTerminal, WithoutAnExchangeFileNameTheKeywordFollowsOnTheNormalScreen) {
  TempTree tree;
  PtyOptions options = MenuOptions(tree);
  options.argv = {FILEDESK_BINARY, "S"};
  PtySession session(options);
  ASSERT_TRUE(session.WaitFor([](const PtySession& s) {
    return BarOnRow(s, 13) && s.Cursor() == CursorPos{50, 13};
  })) << session.ScreenText();
  session.Send("\033OA\r");  // Up to item 5, Enter
  EXPECT_EQ(session.WaitExit(), 0) << session.ScreenText();
  EXPECT_FALSE(session.AltScreen());
  const std::string& out = session.Output();
  const auto left = out.rfind("\033[?1049l");
  ASSERT_NE(left, std::string::npos);
  EXPECT_NE(out.find("**!", left), std::string::npos) << "written into the full-screen view";
  EXPECT_EQ(out.find("**!"), out.rfind("**!")) << "written more than once";
  EXPECT_NE(session.ScreenText().find("**!"), std::string::npos) << session.ScreenText();
}

}  // namespace
}  // namespace filedesk::testing

/*
 * Drives a Console over a scripted in-memory terminal and checks the 80 by 25 image it keeps:
 * colours, cursor moves, wrapping, scrolling, clearing, key input and the Break exit. Output calls
 * change the console's own image, which the tests read through Image(); the terminal's copy,
 * term.shown, is checked after a key poll, a pause or a Break. Cursor and attribute carry over
 * from call to call, so the order of steps within a test matters. Columns and rows count from 1.
 */
#include "console/console.h"

#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "console/key_codes.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/screen_text.h"

namespace filedesk {
namespace {

using testing::AttrRuns;
using testing::MemoryTerminal;
using testing::Padded;
using testing::RowBytes;

class ConsoleTest : public ::testing::Test {
 protected:
  // Declared before con, which is built from the terminal and from a callback that reads silenced;
  // members are initialised in this order.
  MemoryTerminal term;
  bool silenced = false;  // as while an I/O error is pending
  // The callback reads the flag anew when asked, so a test can switch silence on and off after the
  // console is built.
  Console con{term, [this] { return silenced; }};
};

TEST_F(ConsoleTest, StartsBlankInLightGreyWithTheCursorTopLeft) {
  EXPECT_EQ(con.TextAttr(), 0x07);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowBytes(con.Image(), row), std::string(80, ' '));
    EXPECT_EQ(AttrRuns(con.Image(), row), "1-80:07");
  }
  EXPECT_EQ(con.CursorCol(), 1);
  EXPECT_EQ(con.CursorRow(), 1);
}

// The attribute holds the foreground in bits 0-3, the background in bits 4-6 and blink in bit 7.
// The steps share one console, so each result builds on the one before.
TEST_F(ConsoleTest, SetFgAndSetBgBuildTheAttribute) {
  struct Step {
    int fg, bg;  // -1: not set
    std::uint8_t attr;
  };
  // Foreground 130 is 0x82, blink plus green; over background 1 it gives 0x92. Background 9 is cut
  // to three bits, so it sets 1 again and leaves the blink bit alone.
  const Step steps[] = {
      {3, -1, 0x03},   {-1, 1, 0x13}, {130, -1, 0x92}, {15, -1, 0x1F},  // 15 ends the blink
      {16, -1, 0x90},  {-1, 9, 0x90}, {138, -1, 0x9A}, {-1, 0, 0x8A},   // 16 blinking black
      {133, -1, 0x85}, {7, 7, 0x77},
  };
  for (const Step& s : steps) {
    if (s.fg >= 0) con.SetFg(s.fg);
    if (s.bg >= 0) con.SetBg(s.bg);
    EXPECT_EQ(con.TextAttr(), s.attr) << "fg " << s.fg << " bg " << s.bg;
  }
}

TEST_F(ConsoleTest, GotoCellIgnoresPositionsOffTheScreen) {
  con.GotoCell(10, 5);
  // Each pair has one coordinate just out of range. The move is dropped as a whole: the valid half
  // is not applied either.
  for (auto [col, row] : {std::pair{81, 1}, {1, 26}, {0, 5}, {5, 0}}) {
    con.GotoCell(col, row);
    EXPECT_EQ(con.CursorCol(), 10);
    EXPECT_EQ(con.CursorRow(), 5);
  }
  con.GotoCell(80, 25);
  EXPECT_EQ(con.CursorCol(), 80);
  EXPECT_EQ(con.CursorRow(), 25);
}

TEST_F(ConsoleTest, PutTextWritesInTheAttributeAndWrapsAfterColumn80) {
  con.SetFg(14);
  con.SetBg(1);
  // Three cells are left on row 3, so "abc" fills columns 78-80 and "de" goes on at column 1 of
  // row 4, leaving the cursor in column 3.
  con.GotoCell(78, 3);
  con.PutText("abcde");
  EXPECT_EQ(RowBytes(con.Image(), 3, 78, 80), "abc");
  EXPECT_EQ(RowBytes(con.Image(), 4, 1, 3), "de ");
  EXPECT_EQ(AttrRuns(con.Image(), 3), "1-77:07 78-80:1E");
  EXPECT_EQ(AttrRuns(con.Image(), 4), "1-2:1E 3-80:07");
  EXPECT_EQ(con.CursorCol(), 3);
  EXPECT_EQ(con.CursorRow(), 4);
}

TEST_F(ConsoleTest, ControlBytesMoveTheCursorAndShowNothing) {
  con.GotoCell(5, 2);
  con.PutText("ab\bX");  // backspace moves left, erases nothing
  EXPECT_EQ(RowBytes(con.Image(), 2, 5, 7), "aX ");
  con.GotoCell(1, 3);
  con.PutText("\b\bq");  // not past column 1
  EXPECT_EQ(RowBytes(con.Image(), 3, 1, 2), "q ");
  con.GotoCell(7, 4);
  con.PutText("\nz");  // line feed keeps the column
  EXPECT_EQ(RowBytes(con.Image(), 5, 7, 8), "z ");
  con.PutText("\ry");  // carriage return goes to column 1
  EXPECT_EQ(RowBytes(con.Image(), 5, 1, 1), "y");
  EXPECT_EQ(term.bells, 0);
  // The bell neither moves the cursor nor fills a cell: y left the cursor in column 2, and that
  // cell is still blank.
  con.PutText("\a");
  EXPECT_EQ(term.bells, 1);
  EXPECT_EQ(con.CursorCol(), 2);
  EXPECT_EQ(RowBytes(con.Image(), 5, 2, 2), " ");
}

TEST_F(ConsoleTest, OtherControlBytesShowTheirGlyphs) {
  // The explicit length keeps the zero byte, which would otherwise end the string after three
  // characters.
  con.PutText(std::string("\x01\x10\x1B\x00\xFF", 5));
  EXPECT_EQ(RowBytes(con.Image(), 1, 1, 5), std::string("\x01\x10\x1B\x00\xFF", 5));
  EXPECT_EQ(con.CursorCol(), 6);
}

TEST_F(ConsoleTest, TheScreenScrollsBelowRow25WithANewRowInTheAttribute) {
  struct Case {
    const char* name;
    void (*act)(Console&);
  };
  const Case cases[] = {
      {"PutLine on row 25",
       [](Console& c) {
         c.GotoCell(1, 25);
         c.PutLine("last");
       }},
      {"a character in column 80 of row 25",
       [](Console& c) {
         // Filling the last cell scrolls at once, without waiting for another character.
         c.GotoCell(80, 25);
         c.PutChar('L');
       }},
      {"line feed on row 25",
       [](Console& c) {
         c.GotoCell(1, 25);
         c.PutText("\n");
       }},
  };
  for (const Case& c : cases) {
    // Each case scrolls a screen of its own, so "second" moves from row 2 to row 1 exactly once.
    MemoryTerminal t;
    Console fresh(t, [] { return false; });
    fresh.GotoCell(1, 1);
    fresh.PutText("top");
    fresh.GotoCell(1, 2);
    fresh.PutText("second");
    fresh.SetFg(4);
    fresh.SetBg(2);
    c.act(fresh);
    EXPECT_EQ(RowBytes(fresh.Image(), 1, 1, 6), "second") << c.name;
    // Background 2 and foreground 4 make 0x24: the row scrolled in takes the attribute now set,
    // not the 0x07 the screen started with.
    EXPECT_EQ(AttrRuns(fresh.Image(), 25), "1-80:24") << c.name;
    EXPECT_EQ(RowBytes(fresh.Image(), 25), std::string(80, ' ')) << c.name;
    EXPECT_EQ(fresh.CursorRow(), 25) << c.name;
  }
}

TEST_F(ConsoleTest, PutLineEndsTheLineAndScrollsWrittenText) {
  con.GotoCell(1, 24);
  con.PutLine("row24");
  // Ending this line on row 25 scrolls, so both texts finish one row above where they were
  // written.
  con.PutLine("row25");
  EXPECT_EQ(RowBytes(con.Image(), 23), Padded("row24"));
  EXPECT_EQ(RowBytes(con.Image(), 24), Padded("row25"));
  EXPECT_EQ(con.CursorCol(), 1);
  EXPECT_EQ(con.CursorRow(), 25);
}

TEST_F(ConsoleTest, ClearScreenAndClearToEolUseTheAttribute) {
  con.PutText("junk");
  con.SetBg(1);
  con.SetFg(14);
  con.GotoCell(40, 12);
  con.ClearScreen();
  EXPECT_EQ(con.CursorCol(), 1);
  EXPECT_EQ(con.CursorRow(), 1);
  EXPECT_EQ(AttrRuns(con.Image(), 1), "1-80:1E");
  EXPECT_EQ(RowBytes(con.Image(), 1), std::string(80, ' '));
  con.PutText("0123456789");
  con.SetBg(0);
  con.GotoCell(5, 1);
  con.ClearToEol();
  EXPECT_EQ(RowBytes(con.Image(), 1), Padded("0123"));
  // Only the cells from the cursor on are recoloured: background 0 with the kept foreground 14
  // gives 0x0E, while columns 1-4 stay 0x1E.
  EXPECT_EQ(AttrRuns(con.Image(), 1), "1-4:1E 5-80:0E");
  EXPECT_EQ(con.CursorCol(), 5);
}

TEST_F(ConsoleTest, APendingIoErrorSilencesTextButNotClearingOrMoves) {
  con.GotoCell(3, 3);
  silenced = true;
  con.PutText("hidden");
  con.PutLine("also hidden");
  con.PutChar('x');
  con.PutText("\a");
  EXPECT_EQ(RowBytes(con.Image(), 3), std::string(80, ' '));
  EXPECT_EQ(con.CursorCol(), 3);
  EXPECT_EQ(con.CursorRow(), 3);
  EXPECT_EQ(term.bells, 0);
  con.SetFg(12);
  con.GotoCell(1, 9);
  con.ClearToEol();
  EXPECT_EQ(AttrRuns(con.Image(), 9), "1-80:0C");
  silenced = false;
  // The silenced texts did not advance the cursor and ClearToEol left it in place, so this text
  // starts at column 1 of row 9.
  con.PutText("shown");
  EXPECT_EQ(RowBytes(con.Image(), 9, 1, 5), "shown");
}

TEST_F(ConsoleTest, SaveAndRestoreCopyTheWholeImageAndLeaveCursorAndAttribute) {
  con.SetFg(2);
  con.PutText("picture");
  CellImage saved;
  con.SaveScreen(saved);
  con.SetFg(5);
  con.ClearScreen();
  con.GotoCell(9, 9);
  con.RestoreScreen(saved);
  // The image carries cells and colours but no cursor or attribute, so the restore leaves column 9
  // and colour 5 as set after the save.
  EXPECT_EQ(con.Image(), saved);
  EXPECT_EQ(con.CursorCol(), 9);
  EXPECT_EQ(con.TextAttr(), 0x05);
}

TEST_F(ConsoleTest, KeysComeAsScriptedAndTheViewIsCurrentBeforeEachWait) {
  term.Keys("a");
  // An extended key is read as two bytes, the prefix and then the scan code, so one scripted key
  // takes two GetKey calls.
  term.Extended(kScanUp);
  con.PutText("before");
  ASSERT_TRUE(con.KeyWaiting());
  EXPECT_EQ(testing::RowBytes(term.shown, 1, 1, 6), "before");
  EXPECT_EQ(con.GetKey(), 'a');
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.GetKey(), kExtendedPrefix);
  EXPECT_TRUE(con.KeyWaiting());  // the scan code is still pending
  EXPECT_EQ(con.GetKey(), kScanUp);
}

TEST_F(ConsoleTest, PauseShowsTheScreenAndWaits) {
  con.PutText("wait");
  con.PauseMs(2000);
  EXPECT_EQ(term.sleeps, std::vector<unsigned>{2000});
  EXPECT_EQ(testing::RowBytes(term.shown, 1, 1, 4), "wait");
}

TEST_F(ConsoleTest, BreakShowsCaretCAtTheCursorAndEndsTheRun) {
  struct Case {
    const char* name;
    void (*act)(Console&);
  };
  const Case cases[] = {
      {"at the next key read", [](Console& c) { c.GetKey(); }},
      {"at the next key poll", [](Console& c) { c.KeyWaiting(); }},
      {"at the next text output", [](Console& c) { c.PutText("never"); }},
      {"with an I/O error pending", [](Console& c) { c.PutChar('n'); }},
  };
  for (const Case& c : cases) {
    MemoryTerminal t;
    const bool silenced_text = std::string(c.name) == "with an I/O error pending";
    // Only the last case is silenced; it shows that ^C is drawn even while ordinary text is
    // suppressed.
    Console fresh(t, [silenced_text] { return silenced_text; });
    fresh.GotoCell(10, 4);
    fresh.SetFg(14);
    fresh.SetBg(1);
    t.Break();
    // Stays empty if nothing is thrown, so the comparison below also fails when the Break goes
    // unnoticed.
    std::optional<std::uint8_t> break_attr;
    try {
      c.act(fresh);
    } catch (const ConsoleBreak& b) {
      break_attr = b.Attr;
    }
    // The caret and C in the colours then set, which the run's end shows them in.
    EXPECT_EQ(break_attr, std::optional<std::uint8_t>(0x1E)) << c.name;
    EXPECT_EQ(fresh.Image().Attr(10, 4), 0x1E) << c.name;
    EXPECT_EQ(RowBytes(fresh.Image(), 4, 10, 12), "^C ") << c.name;
    // A line end follows the ^C, taking the cursor from row 4 to the start of row 5.
    EXPECT_EQ(fresh.CursorCol(), 1) << c.name;
    EXPECT_EQ(fresh.CursorRow(), 5) << c.name;
    EXPECT_EQ(RowBytes(t.shown, 4, 10, 11), "^C") << c.name;
  }
}

TEST_F(ConsoleTest, KeysBeforeABreakAreStillRead) {
  term.Keys("x");
  term.Break();
  // The Break is queued behind the x, so this read returns normally and the next console call
  // throws.
  EXPECT_EQ(con.GetKey(), 'x');
  EXPECT_THROW(con.PutText("y"), ConsoleBreak);
}

}  // namespace
}  // namespace filedesk

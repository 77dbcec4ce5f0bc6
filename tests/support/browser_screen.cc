/*
 * Finds names, the cursor and dialogs by matching the text and background colour of fixed screen
 * rows. The moves build on each other: Flag and Enter first call MoveTo, which turns the row
 * GridRow found into keystrokes. After sending keys, each move waits for the screen to show the
 * result, so the next keys never outrun the program. A timeout becomes an assertion failure, with
 * the screen's text attached.
 */
#include "tests/support/browser_screen.h"

#include "base/cp437.h"

namespace filedesk::testing {

// The name is measured in code page 437, where one byte is one character, so UTF-8 lengths don't
// distort the cut. The blank after a short name makes the match exact: "ab" doesn't match a cell
// showing "abc".
std::string ShownInCell(const std::string& host_name) {
  const std::string cp437 = Utf8ToCp437(host_name).value();
  if (cp437.size() <= 12) return Cp437ToUtf8(cp437) + " ";
  return Cp437ToUtf8(cp437.substr(0, 12)) + "\u00BB";
}

int GridRow(const PtySession& s, const std::string& host_name) {
  for (int row = 5; row <= 22; ++row)
    if (s.RowText(row).starts_with("  " + ShownInCell(host_name))) return row;
  return 0;
}

bool CursorOnRow(const PtySession& s, int row) { return s.At(3, row).bg == 1; }

bool ListingShown(const PtySession& s, const std::string& path) {
  return s.RowText(3).substr(17).starts_with(" " + path + " ") && CursorOnRow(s, 5) &&
         s.RowText(25).find("FLAGGED : ") != std::string::npos;
}

bool DriveBoxOn(const PtySession& s, char letter) {
  return s.RowText(6).find("SELECT DRiVE WiTH") != std::string::npos &&
         s.RowText(9).find(std::string("\u2590 ") + letter + " \u258C") != std::string::npos;
}

::testing::AssertionResult MoveTo(PtySession& s, const std::string& host_name) {
  // A listing is drawn from the top down: wait until the name is on it.
  if (!s.WaitFor([&](const PtySession& t) { return GridRow(t, host_name) != 0; }))
    return ::testing::AssertionFailure() << host_name << " not listed:\n" << s.ScreenText();
  const int row = GridRow(s, host_name);
  // Home puts the cursor on row 5, so row 8 takes "G" and three "P".
  s.Send("G" + std::string(static_cast<std::size_t>(row - 5), 'P'));
  if (!s.WaitFor([row](const PtySession& t) { return CursorOnRow(t, row); }))
    return ::testing::AssertionFailure() << "cursor never reached " << host_name << ":\n"
                                         << s.ScreenText();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Flag(PtySession& s, const std::string& host_name, int count) {
  if (auto moved = MoveTo(s, host_name); !moved) return moved;
  s.Send(" ");
  // The blank after the number keeps a count of 1 from matching 10.
  const std::string counter = "FiLES FLAGGED : " + std::to_string(count) + " ";
  if (!s.WaitFor(
          [&](const PtySession& t) { return t.RowText(24).find(counter) != std::string::npos; }))
    return ::testing::AssertionFailure() << host_name << " not flagged:\n" << s.ScreenText();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Enter(PtySession& s, const std::string& host_name,
                                 const std::string& shown) {
  if (auto moved = MoveTo(s, host_name); !moved) return moved;
  s.Send("\r");
  if (!s.WaitFor([&](const PtySession& t) { return ListingShown(t, shown); }))
    return ::testing::AssertionFailure() << shown << " never listed:\n" << s.ScreenText();
  return ::testing::AssertionSuccess();
}

}  // namespace filedesk::testing

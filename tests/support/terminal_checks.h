// What every end-to-end run must leave behind, whatever its way out: the
// terminal as the program found it.
#pragma once

#include <termios.h>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"

namespace filedesk::testing {

// The normal screen, the cursor shown, the pen reset, and the line settings
// of a shell's prompt (canonical input, echo, signals from keys).
inline void ExpectTerminalGivenBack(const PtySession& s) {
  EXPECT_FALSE(s.AltScreen());
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_TRUE(s.CurrentPen().IsReset()) << ::testing::PrintToString(s.CurrentPen());
  const struct termios t = s.Termios();
  EXPECT_TRUE(t.c_lflag & ICANON);
  EXPECT_TRUE(t.c_lflag & ECHO);
  EXPECT_TRUE(t.c_lflag & ISIG);
}

}  // namespace filedesk::testing

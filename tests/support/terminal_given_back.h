// The check that a run of the real binary gave the terminal back as it found
// it: the main screen, a visible cursor, the default pen, and the line
// discipline's cooked mode with echo and signals.
#pragma once

#include <termios.h>

#include <gtest/gtest.h>

#include "tests/support/pty_session.h"

namespace filedesk::testing {

// As a condition to wait for.
inline bool TerminalGivenBack(const PtySession& s) {
  const struct termios t = s.Termios();
  return !s.AltScreen() && s.CursorVisible() && s.CurrentPen().IsReset() &&
         (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG);
}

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

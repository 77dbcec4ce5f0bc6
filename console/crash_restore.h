// The crash restore: a crash must still give the terminal back. The handlers
// of the fatal signals can reach only static storage and async-signal-safe
// calls, so the modes to restore and the bytes that leave the full-screen view
// are prepared when the terminal is taken, and only written when a crash comes.
#pragma once

#include <termios.h>

namespace filedesk {

// Arms the restore on fd, from the terminal description current: on a crash
// the modes found are set again, the pen reset, the alternate screen blanked
// and left, and the cursor shown. A fatal signal that already has a handler
// (a sanitizer's) keeps it.
void ArmCrashRestore(int fd, const struct termios& found);

// The terminal has been given back: a crash from now on leaves it alone.
void DisarmCrashRestore();

}  // namespace filedesk

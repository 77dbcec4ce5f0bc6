// The crash restore: a crash must still give the terminal back. The handlers
// of the fatal signals can reach only static storage and async-signal-safe
// calls, so the modes to restore and the bytes that leave the full-screen view
// are prepared when the terminal is taken, and only written when a crash comes.
#pragma once

#include <termios.h>

#include <string>

namespace filedesk {

// Arms the restore on fd: on a crash the modes found are set again and reset
// is written. A fatal signal that already has a handler (a sanitizer's) keeps
// it; a reset too long for the prepared storage leaves the restore unarmed.
void ArmCrashRestore(int fd, const struct termios& found, const std::string& reset);

// The terminal has been given back: a crash from now on leaves it alone.
void DisarmCrashRestore();

}  // namespace filedesk

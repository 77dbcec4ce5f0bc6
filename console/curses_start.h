// Starting the terminal library on the terminal: its screens made no larger
// than the 80x25 the program draws, however large the window.
#pragma once

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cstdio>

namespace filedesk {

// A new screen of the terminal library on the terminal open as out and in, of
// the drawn size; null when the library cannot start there (errno says why).
SCREEN* NewScreenOfTheDrawnSize(FILE* out, FILE* in);

}  // namespace filedesk

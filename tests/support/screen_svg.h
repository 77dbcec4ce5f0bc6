// A terminal screen as an SVG picture of the text-mode screen it shows: a fixed
// cell for every character, the 16 text-mode colours, the blocks, shades and
// lines of code page 437 drawn as shapes and the other glyphs as Unicode text,
// blinking glyphs blinking. scripts/pictures makes the README's pictures with
// it from the real program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty_session.h"

namespace filedesk::testing {

// A screen's cells, row by row, as PtySession::At reads them.
using ScreenCells = std::vector<std::vector<Cell>>;

ScreenCells CellsOf(const PtySession& session);

// The picture: cells of 9 by 18 pixels; each run of cells on one background a
// rectangle (black needs none); the drawn glyphs one path for each colour,
// opacity and blink; each run of other glyphs in one colour a text with every
// glyph placed at its cell; the terminal's default colours as light grey on
// black; title as the picture's title.
std::string ScreenSvg(const ScreenCells& cells, std::string_view title);

}  // namespace filedesk::testing

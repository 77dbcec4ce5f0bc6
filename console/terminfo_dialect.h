// The terminal's dialect read from terminfo: whether the terminal is usable at
// all, the colours it can show, and the sequences the screen writer sends for
// pens, erases and cursor moves, and the screen writer made of them. Reads the terminal description
// the terminal library has current; padding marks are left out of every sequence.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/glyph_form.h"
#include "console/screen_writer.h"

namespace filedesk {

// The colours the terminal can show: sixteen foregrounds, eight with bold for
// the bright ones, or none (bold and reverse stand in for them).
enum class Palette { kSixteen, kEight, kMono };

// A terminfo string capability without its padding marks, or nothing.
std::string TerminfoString(const char* name);

// Why the terminal library could not start on the terminal, from its errno.
std::runtime_error StartFailure(int error);

// Throws unless the terminal on fd is known and can move its cursor. Reads
// the description and frees it again; sends nothing.
void RequireUsableTerminal(int fd);

Palette ChoosePalette();

// The pen a cell in attr needs on this palette, and the sequence that sets it.
CellPen PenOf(std::uint8_t attr, Palette palette);
std::string PenSequence(std::uint8_t attr, Palette palette);

TerminalDialect DialectFromTerminfo(Palette palette);

// The sequence that makes the top rows of the window the scroll region (csr),
// or nothing where the terminal has none.
std::string ScrollRegionOf(int rows);

// The screen writer for this terminal: its dialect, the pen of every
// attribute, and each byte's glyph in the chosen character set. On the heap,
// as its tables of 256 are: a writer on the stack would deepen the stack the
// program keeps for good.
std::unique_ptr<ScreenWriter> MakeScreenWriter(Palette palette, GlyphCharset charset);

}  // namespace filedesk

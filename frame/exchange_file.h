// The exchange file, the one channel between the board and this program: the
// viewer command is read from its first line at start; the browser's results or
// the menu's keyword replace its content at the end. CR LF after every line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/program.h"

namespace filedesk {

// Reads ViewerCommand from the first line. Nothing is tested here: a file that
// cannot be read leaves the I/O error pending, and the browser stops at its
// first screen.
void ReadViewerCommand(Program& p);

// The browser's results: the flag list's lines, with the total in upload mode.
std::vector<std::string> BrowserResultLines(const Session& session);

// A name or path as the browser writes it, its pad blanks dropped: a listed
// name never ends in a blank, so every trailing blank is padding.
std::string_view WithoutPadBlanks(std::string_view text);

// The keyword line of menu item 1 to 5.
std::string MenuKeyword(int item);

// Replaces the exchange file's content with lines. Returns an empty text, or
// one line saying why the results could not be written; a break that cut the
// writing short ends the run as a break.
std::string WriteExchangeFile(Program& p, const std::vector<std::string>& lines);

// Writes lines and ends the run: exit code 0, or 1 with the reason on standard
// error when they could not be written.
[[noreturn]] void WriteResultsAndQuit(Program& p, const std::vector<std::string>& lines);

}  // namespace filedesk

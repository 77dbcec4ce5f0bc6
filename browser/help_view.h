// The help screen over the work area, and viewing the entry under the cursor
// with the board's viewer command through the command interpreter.
#pragma once

#include <string>
#include <string_view>

#include "browser/browser.h"

namespace filedesk {

KeyOutcome ShowHelp(Browser& b);
KeyOutcome ViewEntry(Browser& b);

// A name as one word for the shell: as it is when it holds nothing the shell
// would read as syntax, otherwise in single quotes; a leading "-" gets "./"
// before it so that it cannot be taken for an option.
std::string ShellWord(std::string_view name);
// The command the interpreter runs to view an entry: the viewer command, a
// blank, and the listed name (its pad blanks kept) with the name itself as one
// shell word.
std::string ViewerCommandLine(std::string_view viewer_command, std::string_view listed_name);

}  // namespace filedesk

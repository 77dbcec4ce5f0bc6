// The help screen over the work area, and viewing the entry under the cursor
// with the board's viewer command through the command interpreter.
#pragma once

#include <string>
#include <string_view>

#include "browser/browser.h"

namespace filedesk {

KeyOutcome ShowHelp(Browser& b);
KeyOutcome ViewEntry(Browser& b);

// What the interpreter is given to view an entry: the viewer command followed
// by a blank and "$1" as its script, and the listed name without its pad
// blanks as that parameter, a leading "-" behind "./" so that it cannot be
// taken for an option. The name never becomes part of the script's text.
struct ViewerCall {
  std::string Script;
  std::string Argument;
};
ViewerCall ViewerCallFor(std::string_view viewer_command, std::string_view listed_name);

}  // namespace filedesk

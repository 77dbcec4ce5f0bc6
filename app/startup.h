// Start-up and the run modes: the mode word picks the sysop menu or the browser
// mode, and the browser runs from its first screen to the results.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/program.h"
#include "frame/program_exit.h"

namespace filedesk {

// The run mode of a mode word: its first character, in either case.
RunMode RunModeOf(std::string_view mode_word);
bool IsSysopMenuWord(std::string_view mode_word);

// The usage or version text when the first parameter asks for it.
std::optional<std::string> InfoText(const std::vector<std::string>& params);

// Runs the whole program with its parameters (the mode word and the exchange
// file name) and gives back how it ended.
ProgramExit RunProgram(Program& p, const std::vector<std::string>& params);

}  // namespace filedesk

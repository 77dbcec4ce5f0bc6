// The sysop menu of mode S: five actions over the title picture, a bar moved
// with the cursor keys, Enter writes the chosen action's keyword and ends the run.
#pragma once

#include <array>
#include <string_view>

#include "frame/program.h"

namespace filedesk {

// clang-format off
inline constexpr std::array<std::string_view, 5> kMenuItems = {
    "FLAG TXT/ANSi/RiP F0R ViEWiNG T0 USER",
    "   FLAG FiLES T0 D0WNL0AD F0R USER   ",
    "    FLAG FiLES F0R A L0CAL UPL0AD    ",
    "            EDiT THE USER            ",
    "                EXiT!                ",
};
// clang-format on

[[noreturn]] void SysopMenu(Program& p);

}  // namespace filedesk

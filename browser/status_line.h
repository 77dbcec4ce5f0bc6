// The status line in row 1, columns 1 to 50: it alternates between the mode's
// title and a key help while the browser waits for a key. Its pace is counted in
// idle polls, calibrated at start against the clock.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "browser/browser.h"

namespace filedesk {

// Counts clock reads over one second, twice, each read one idle quantum after
// the last, and sets Threshold to three times the second count.
void CalibrateSpeed(Browser& b);
// One idle poll: every (Threshold + 1)-th call changes the line.
void StatusTick(Browser& b);
// The key test that follows each StatusTick in a key wait. Nothing changes on
// screen until the line's next change is due, so one wait covers every idle
// poll up to it; the polls that passed meanwhile are counted in Tick as if
// each had been its own StatusTick, and the line changes at the same poll.
bool StatusKeyWaiting(Browser& b);

std::string_view ModeTitle(RunMode mode);

// The columns of row 1 the status line owns.
inline constexpr int kStatusLineWidth = 50;

// What the status line's columns show, kept while something else stands in
// their place (the name search) and put back when it goes. Its pace stands
// still meanwhile, since nothing calls StatusTick, and Tick goes on from where
// it stood.
struct StatusLineCells {
  std::array<std::uint8_t, std::size_t{2} * kStatusLineWidth> bytes{};
};
StatusLineCells SaveStatusLine(const Browser& b);
void RestoreStatusLine(Browser& b, const StatusLineCells& cells);
inline constexpr std::string_view kKeyHelp = "  <?> HELP \xEC <SPACE> (UN)FLAG \xEC <ESC> FiNiSHED";

}  // namespace filedesk

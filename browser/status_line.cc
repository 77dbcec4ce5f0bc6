#include "browser/status_line.h"

#include <cstdint>
#include <string>

#include "browser/screen_colours.h"

namespace filedesk {

namespace {

// Clock reads until the seconds field differs from the one noted first.
std::int32_t CountingPass(Host& host) {
  std::int32_t count = 0;
  const std::uint16_t noted = host.ClockNow().second;
  std::uint16_t second = noted;
  while (second == noted) {
    second = host.ClockNow().second;
    ++count;
  }
  return count;
}

}  // namespace

void CalibrateSpeed(Browser& b) {
  b.con.ClearScreen();
  b.con.PutText("CALCULATiNG ACTUAL SPEED...");
  b.Threshold = CountingPass(b.host);
  b.con.PutText("..");
  b.Threshold = CountingPass(b.host);
  b.con.PutText("..");
  // Signed 32-bit arithmetic that wraps instead of overflowing.
  b.Threshold = static_cast<std::int32_t>(static_cast<std::uint32_t>(b.Threshold) * 3u);
}

std::string_view ModeTitle(RunMode mode) {
  switch (mode) {
    case ModeView: return "   FLAG TEXT/ANSi/RiP F0R ViEWiNG T0 USER";
    case ModeDownload: return "       FLAG FiLES T0 D0WNL0AD F0R USER   ";
    case ModeUpload: return "         FLAG FiLES F0R L0CAL UPL0AD     ";
    default: return "";
  }
}

namespace {

constexpr int kTitleColour = 13;    // light magenta: the mode's title
constexpr int kKeyHelpColour = 10;  // light green: the keys

}  // namespace

void StatusTick(Browser& b) {
  ++b.Tick;
  if (b.Tick <= b.Threshold) return;
  b.con.GotoCell(1, 1);
  b.con.SetBg(kScreenBackground);
  b.con.PutLine(std::string(50, ' '));
  b.Tick = 0;
  b.StatusPhase = !b.StatusPhase;
  b.con.GotoCell(1, 1);
  if (b.StatusPhase) {
    b.con.SetFg(kTitleColour);
    b.con.PutLine(ModeTitle(b.session.Mode));
  } else {
    b.con.SetFg(kKeyHelpColour);
    b.con.PutText(kKeyHelp);
  }
}

}  // namespace filedesk

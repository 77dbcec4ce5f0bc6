#include "browser/status_line.h"

#include <cstdint>
#include <string>

#include "browser/screen_colours.h"

namespace filedesk {

namespace {

// One read of the counting pass: one idle quantum on the console first, so
// that a read costs what an idle key poll costs and the count is the number of
// idle polls in one second, whatever the clock itself costs.
std::uint16_t PacedSecond(Browser& b) {
  b.con.WaitQuantum();
  return b.host.ClockNow().Second;
}

// Paced clock reads until the seconds field differs from the one noted first.
std::int32_t CountingPass(Browser& b) {
  std::int32_t count = 0;
  const std::uint16_t noted = PacedSecond(b);
  std::uint16_t second = noted;
  while (second == noted) {
    second = PacedSecond(b);
    ++count;
  }
  return count;
}

}  // namespace

void CalibrateSpeed(Browser& b) {
  b.con.ClearScreen();
  b.con.PutText("CALCULATiNG ACTUAL SPEED...");
  b.Threshold = CountingPass(b);
  b.con.PutText("..");
  b.Threshold = CountingPass(b);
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

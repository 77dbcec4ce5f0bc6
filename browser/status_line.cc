#include "browser/status_line.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "browser/screen_colours.h"
#include "console/colours.h"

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

constexpr int kTitleColour = kLightMagenta;  // the mode's title
constexpr int kKeyHelpColour = kLightGreen;  // the keys

// The longest single wait, in idle polls (over twenty minutes of quanta): a
// status line that never changes still wakes now and then.
constexpr std::int64_t kLongestIdleWait = 1 << 16;

// The idle polls that find no key before StatusTick next changes the line:
// the one after this key test, and each one after the StatusTicks that leave
// the line as it is. At least one, so that a threshold below Tick (a wrapped
// calibration) keeps its change on every poll.
int PollsBeforeChange(const Browser& b) {
  const std::int64_t polls = std::int64_t{b.Threshold} - b.Tick + 1;
  return static_cast<int>(std::clamp<std::int64_t>(polls, 1, kLongestIdleWait));
}

}  // namespace

void StatusTick(Browser& b) {
  ++b.Tick;
  if (b.Tick <= b.Threshold) return;
  b.con.GotoCell(1, 1);
  b.con.SetBg(kScreenBackground);
  b.con.PutLine(std::string(kStatusLineWidth, ' '));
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

// A key found after k idle quanta stands for k key tests that found none, each
// followed by its StatusTick. Without a key the loop's own next StatusTick is
// the last of them, so one fewer is counted here. Never more than leave the
// change itself to a StatusTick: a key that came with the last quantum is
// followed by the change at the next key wait's first poll.
bool StatusKeyWaiting(Browser& b) {
  const int polls = PollsBeforeChange(b);
  const KeyPoll poll = b.con.KeyWaitingWithin(polls);
  const int ticks = std::clamp(poll.Waiting ? poll.Quanta : poll.Quanta - 1, 0, polls - 1);
  b.Tick = static_cast<std::int32_t>(b.Tick + ticks);
  return poll.Waiting;
}

}  // namespace filedesk

namespace filedesk {

StatusLineCells SaveStatusLine(const Browser& b) {
  StatusLineCells cells;
  const CellImage& image = b.con.Image();
  std::copy_n(image.bytes.begin(), cells.bytes.size(), cells.bytes.begin());
  return cells;
}

// The rest of the screen stays as it is now.
void RestoreStatusLine(Browser& b, const StatusLineCells& cells) {
  CellImage image;
  b.con.SaveScreen(image);
  std::copy(cells.bytes.begin(), cells.bytes.end(), image.bytes.begin());
  b.con.RestoreScreen(image);
}

}  // namespace filedesk

// The sixteen colours of the text screen by name, as SetFg and SetBg take them
// (backgrounds only the first eight), and the blink a foreground may add.
#pragma once

namespace filedesk {

enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// A foreground colour that blinks: SetFg takes any colour above 15 as blinking.
constexpr int Blinking(Colour colour) { return colour + 128; }

}  // namespace filedesk

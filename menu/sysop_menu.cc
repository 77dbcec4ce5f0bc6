#include "menu/sysop_menu.h"

#include <string>

#include "console/colours.h"
#include "console/key_codes.h"
#include "frame/exchange_file.h"
#include "menu/title_picture.h"

namespace filedesk {

namespace {

constexpr int kItemCount = static_cast<int>(kMenuItems.size());

int ItemRow(int item) { return 12 + item; }
std::string_view ItemText(int item) { return kMenuItems[item - 1]; }

// The items, and the bar over the one chosen with its two half-blocks.
constexpr int kItemColour = kCyan;
constexpr int kItemBackground = kBlack;
constexpr int kBarTextColour = kBlack;
constexpr int kBarBackground = kLightGrey;
constexpr int kBarLeftEdgeColour = kWhite;
constexpr int kBarRightEdgeColour = kDarkGrey;

// White left half-block, the text in black, dark grey right half-block, all on
// light grey; the text cursor rests after it.
void DrawBar(Console& con, int item) {
  con.GotoCell(11, ItemRow(item));
  con.SetFg(kBarLeftEdgeColour);
  con.SetBg(kBarBackground);
  con.PutChar(0xDD);
  con.SetFg(kBarTextColour);
  con.PutText(ItemText(item));
  con.SetFg(kBarRightEdgeColour);
  con.PutChar(0xDE);
}

void TakeBarAway(Console& con, int item) {
  con.GotoCell(11, ItemRow(item));
  con.SetFg(kItemColour);
  con.SetBg(kItemBackground);
  con.PutText(" " + std::string(ItemText(item)) + " ");
}

}  // namespace

void SysopMenu(Program& p) {
  Console& con = p.con;
  con.RestoreScreen(TitleScreen());
  con.SetFg(kItemColour);  // the background stays what the console attribute holds
  for (int item = 1; item <= kItemCount; ++item) {
    con.GotoCell(12, ItemRow(item));
    con.PutLine(ItemText(item));
  }
  int selection = 1;
  for (;;) {
    DrawBar(con, selection);
    const std::uint8_t key = con.GetKey();
    TakeBarAway(con, selection);
    // Raw bytes, as in the browser: "P" moves down and "H" up as well.
    if (key == kScanDown) selection = selection == kItemCount ? 1 : selection + 1;
    if (key == kScanUp) selection = selection == 1 ? kItemCount : selection - 1;
    if (key == kKeyEnter) break;
  }
  con.ClearScreen();
  WriteResultsAndQuit(p, {MenuKeyword(selection)});
}

}  // namespace filedesk

#include "menu/sysop_menu.h"

#include <string>

#include "frame/exchange_file.h"
#include "menu/title_picture.h"

namespace filedesk {

namespace {

constexpr std::uint8_t kDownKey = 0x50;
constexpr std::uint8_t kUpKey = 0x48;
constexpr std::uint8_t kEnterKey = 13;
constexpr int kItemCount = static_cast<int>(kMenuItems.size());

int ItemRow(int item) { return 12 + item; }
std::string_view ItemText(int item) { return kMenuItems[item - 1]; }

// White left half-block, the text in black, dark grey right half-block, all on
// light grey; the text cursor rests after it.
void DrawBar(Console& con, int item) {
  con.GotoCell(11, ItemRow(item));
  con.SetFg(15);
  con.SetBg(7);
  con.PutChar(0xDD);
  con.SetFg(0);
  con.PutText(ItemText(item));
  con.SetFg(8);
  con.PutChar(0xDE);
}

void TakeBarAway(Console& con, int item) {
  con.GotoCell(11, ItemRow(item));
  con.SetFg(3);
  con.SetBg(0);
  con.PutText(" " + std::string(ItemText(item)) + " ");
}

}  // namespace

void SysopMenu(Program& p) {
  Console& con = p.con;
  con.RestoreScreen(TitleScreen());
  con.SetFg(3);  // the background stays what the console attribute holds
  for (int item = 1; item <= kItemCount; ++item) {
    con.GotoCell(12, ItemRow(item));
    con.PutLine(ItemText(item));
  }
  int selection = 1;
  for (;;) {
    DrawBar(con, selection);
    const std::uint8_t key = con.GetKey();
    TakeBarAway(con, selection);
    if (key == kDownKey) selection = selection == kItemCount ? 1 : selection + 1;
    if (key == kUpKey) selection = selection == 1 ? kItemCount : selection - 1;
    if (key == kEnterKey) break;
  }
  con.ClearScreen();
  WriteResultsAndQuit(p, {MenuKeyword(selection)});
}

}  // namespace filedesk

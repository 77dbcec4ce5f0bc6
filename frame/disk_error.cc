#include "frame/disk_error.h"

#include <string>

#include "frame/program_exit.h"

namespace filedesk {

void DiskErrorHalt(Console& con, Host& /*host*/) {
  static constexpr const char* kFirst = "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!";
  static constexpr const char* kSecond = "HALTiNG!!!!";
  static constexpr int kErrorColour = 12;  // light red
  con.SetFg(kErrorColour);
  con.ClearScreen();
  con.PutLine(kFirst);
  con.PutLine();
  con.PutLine(kSecond);
  QuitProgram(kExitNoResults, std::string(kFirst) + "\r\n\r\n" + kSecond + "\r\n",
              con.TextAttr());
}

}  // namespace filedesk

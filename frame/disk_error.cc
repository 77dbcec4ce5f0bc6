#include "frame/disk_error.h"

#include <string>

#include "frame/program_exit.h"

namespace filedesk {

void DiskErrorHalt(Program& p) {
  static constexpr const char* kFirst = "DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!";
  static constexpr const char* kSecond = "HALTiNG!!!!";
  p.con.SetFg(12);
  p.con.ClearScreen();
  p.con.PutLine(kFirst);
  p.con.PutLine();
  p.con.PutLine(kSecond);
  QuitProgram(kExitNoResults, std::string(kFirst) + "\r\n\r\n" + kSecond + "\r\n");
}

}  // namespace filedesk

#include "browser/help_view.h"

#include <array>

#include "browser/dir_table.h"
#include "browser/screen_frame.h"
#include "console/colours.h"
#include "console/key_codes.h"
#include "frame/exchange_file.h"

namespace filedesk {

namespace {

// The colours of the help screen's blocks of lines.
constexpr int kLegendColour = kLightMagenta;  // what the grid's colours mean
constexpr int kKeysColour = kLightGreen;
constexpr int kCreditColour = kLightBlue;  // the program and its manual
constexpr int kGreetingsColour = kLightGrey;
constexpr int kContinueColour = Blinking(kMagenta);  // how to leave

std::string Blanks(int n) { return std::string(n, ' '); }

void PutLines(Console& con, int colour, std::initializer_list<std::string> lines) {
  con.SetFg(colour);
  for (const std::string& line : lines) con.PutLine(line);
}

}  // namespace

KeyOutcome ShowHelp(Browser& b) {
  Console& con = b.con;
  ClearWorkArea(b);
  con.GotoCell(1, 6);
  PutLines(con, kLegendColour,
           {Blanks(11) + "DiRECT0RiES ARE WHiTE-C0L0RED , FiLES ARE GRAY-C0L0RED",
            Blanks(14) + "FLAGGED FiLES ARE iNDiCATED BY A BLiNKiNG C0L0R", ""});
  PutLines(
      con, kKeysColour,
      {Blanks(15) + "<CURS0R \x1E/\x1F/\x11/\x10 \xED PAGE \x1E/\x1F \xED H0ME/END> : M0VE",
       Blanks(22) + "<SPACE> : FLAG 0R UNFLAG A FiLE", Blanks(22) + "<ENTER> :    J0iN DiRECT0RY",
       Blanks(22) + "<  D  > :     SELECT DRiVE", Blanks(22) + "<  V  > :       ViEW FiLE",
       Blanks(22) + "< ESC > :       FiNiSHED!", Blanks(22) + "<  /  > :      FiND A NAME"});
  PutLines(con, kCreditColour,
           {Blanks(10) + "MORVANE-FILEDESK v1.0 BY DR0WSEL \xFA THE MANUAL iS man filedesk", ""});
  PutLines(con, kGreetingsColour,
           {Blanks(31) + "GREETiNGS G0 T0:",
            Blanks(11) + "QUiLLMAW \xFA LANTERN M0TH \xFA C0BALT FERRETS \xFA MARR0WLARK",
            Blanks(15) + "TiNWHiSTLE \xFA THE H0LL0W SiX \xFA NETTLE GH0ST", ""});
  PutLines(con, kContinueColour, {Blanks(26) + "PRESS <RETURN> T0 C0NTiNUE"});
  while (con.GetKey() != kKeyEnter) {
  }
  return KeyOutcome::Rescan;
}

ViewerCall ViewerCallFor(std::string_view viewer_command, std::string_view listed_name) {
  const std::string name(WithoutPadBlanks(listed_name));
  return {std::string(viewer_command) + " \"$1\"", name.starts_with('-') ? "./" + name : name};
}

namespace {

// No command, or only blanks: the script would hand the shell the entry's name
// as the command itself, so nothing runs.
bool RunsNothing(std::string_view viewer_command) {
  return viewer_command.find_first_not_of(" \t") == std::string_view::npos;
}

// The interpreter's own statuses for a command it could not find (127) or not
// run (126). Any other status is the viewer's business.
bool ViewerCouldNotRun(int exit_status) { return exit_status == 126 || exit_status == 127; }

std::string ViewerFailedLine(int exit_status) {
  return "filedesk: the viewer command failed (exit status " + std::to_string(exit_status) +
         "); press a key";
}

}  // namespace

KeyOutcome ViewEntry(Browser& b) {
  if (RunsNothing(b.session.ViewerCommand)) return KeyOutcome::Nothing;
  CellImage saved;  // the screen as it was, put back when the viewer has ended
  b.con.SaveScreen(saved);
  b.con.HandOverTerminal();  // the child gets the terminal in its normal mode
  const ViewerCall call = ViewerCallFor(b.session.ViewerCommand, ListedName(b, b.CursorEntry()));
  const int exit_status = b.host.RunCommand(call.Script, call.Argument);
  // Else the interpreter's message would vanish under the browser at once.
  if (ViewerCouldNotRun(exit_status)) b.con.AwaitKeyAfterChild(ViewerFailedLine(exit_status));
  b.con.TakeBackTerminal();
  b.con.RestoreScreen(saved);
  return KeyOutcome::Redraw;
}

}  // namespace filedesk

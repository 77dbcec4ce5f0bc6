/*
 * Prepares the session and status pace, browses, then hands the session's results over.
 */
#include "browser/browser_run.h"

#include "browser/browse_loop.h"
#include "browser/dir_table.h"
#include "browser/status_line.h"
#include "frame/exchange_file.h"

namespace filedesk {

void RunBrowser(Browser& b) {
  ReadViewerCommand(b.program);
  b.session.Flags.Clear();
  b.Tick = 0;
  CalibrateSpeed(b);
  BrowseLoop(b);
  b.con.ClearScreen();
  // Must never return, since RunBrowser is declared [[noreturn]].
  WriteResultsAndQuit(b.program, BrowserResultLines(b.session));
}

}  // namespace filedesk

#include "browser/toggle_flag.h"

#include "browser/dir_table.h"
#include "browser/screen_frame.h"
#include "console/colours.h"

namespace filedesk {

namespace {

constexpr int kLimitMessageColour = kLightRed;

KeyOutcome ShowFlagLimit(Browser& b) {
  ClearWorkArea(b);
  b.con.GotoCell(25, 13);
  b.con.SetFg(kLimitMessageColour);
  b.con.PutText("MAXiMUM NUMBER 0F FLAGGED FiLES iS 40 !");
  b.con.PauseMs(2000);
  return KeyOutcome::Rescan;
}

}  // namespace

// The mark and the list change together: the entry's FlagPath goes in with
// its size as the table holds it now, or comes out with the size it went in with.
KeyOutcome ToggleFlag(Browser& b) {
  FlagList& flags = b.session.Flags;
  DirEntry& entry = b.Table.At(b.CursorEntry());
  KeyOutcome outcome = KeyOutcome::Nothing;
  if (flags.Full()) {
    outcome = ShowFlagLimit(b);  // on any entry, a flagged file included
  } else if (!IsDirectory(entry.Attr)) {
    entry.Marked = !entry.Marked;
    const std::string path = FlagPath(b, ListedName(b, b.CursorEntry()));
    if (entry.Marked)
      flags.Add(path, entry.Size);
    else
      flags.Remove(path);
  }
  DrawFlagCounters(b);
  return outcome;
}

}  // namespace filedesk

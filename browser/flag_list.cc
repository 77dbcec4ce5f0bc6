/*
 * Switches the flag on the file under the cursor and keeps its mark, the path list, the count and
 * the byte total in step. Paths fill FlagList from index 0 without gaps, so FlagCount is also the
 * next free slot. A full list brings up a message instead, which wipes the grid and so asks for a
 * redraw and rescan.
 */
#include "browser/flag_list.h"

#include <algorithm>

#include "browser/dir_table.h"
#include "browser/screen_frame.h"

namespace filedesk {

namespace {

void ShowFlagLimit(Browser& b) {
  ClearWorkArea(b);
  b.con.GotoCell(25, 13);
  b.con.SetFg(12);
  b.con.PutText("MAXiMUM NUMBER 0F FLAGGED FiLES iS 40 !");
  b.con.PauseMs(2000);
  b.Redraw = true;
  b.Rescan = true;
}

void AddFlag(Session& s, std::string path, std::int64_t size) {
  s.FlagList[s.FlagCount] = std::move(path);
  ++s.FlagCount;
  s.FlagBytes += size;
}

// The paths behind the removed one move up one position; the last becomes empty.
void RemoveFlag(Session& s, const std::string& path, std::int64_t size) {
  const int old_count = s.FlagCount;
  const auto end = s.FlagList.begin() + old_count;
  const auto found = std::find(s.FlagList.begin(), end, path);
  if (found == end) return;
  --s.FlagCount;
  s.FlagBytes -= size;
  std::move(found + 1, end, found);
  // The move leaves this slot's string unspecified, or untouched when the last path was the one
  // removed, so it is emptied here. With 5 paths and index 1 removed, 2 to 4 move to 1 to 3 and
  // slot 4 is cleared.
  s.FlagList[old_count - 1].clear();
}

}  // namespace

void ToggleFlag(Browser& b) {
  Session& s = b.session;
  DirTable& t = b.Table;
  const int e = b.CursorEntry();
  if (s.FlagCount == kMaxFlags) {
    ShowFlagLimit(b);  // on any entry, a flagged file included
  } else if (!IsDirectory(t.Attrs[e])) {
    t.Marks[e] = t.Marks[e] ? 0 : 1;
    const std::string path = FlagPath(b, t.Names[e]);
    if (t.Marks[e])
      AddFlag(s, path, t.Sizes[e]);
    else
      RemoveFlag(s, path, t.Sizes[e]);
  }
  DrawFlagCounters(b);
}

}  // namespace filedesk

// A browser over real temporary drives for the tests of its key handlers: the
// in-memory terminal with scripted keys, a copy of the screen at every key read
// and every pause (so a test can look at a dialog or a message that is gone by
// the time the routine returns), and a host whose viewer can be replaced by a
// test's own action.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/browse_loop.h"
#include "browser/dir_table.h"
#include "browser/grid.h"
#include "browser/screen_frame.h"
#include "console/console.h"
#include "frame/program.h"
#include "frame/program_exit.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_host.h"

namespace filedesk::testing {

// MemoryTerminal plus a copy of the image shown when each key byte is read and
// when each pause begins.
class SnapshotTerminal final : public Terminal {
 public:
  MemoryTerminal script;
  std::vector<CellImage> at_key;
  std::vector<CellImage> at_pause;

  void Show(const CellImage& image, int col, int row) override {
    last_ = image;
    script.Show(image, col, row);
  }
  void Bell() override { script.Bell(); }
  bool PollKey() override { return script.PollKey(); }
  int ReadKey() override {
    at_key.push_back(last_);
    return script.ReadKey();
  }
  void IdleQuantum() override { script.IdleQuantum(); }
  void Sleep(unsigned ms) override {
    at_pause.push_back(last_);
    script.Sleep(ms);
  }
  bool BreakRequested() override { return script.BreakRequested(); }
  void HandOver() override { script.HandOver(); }
  void TakeBack() override { script.TakeBack(); }

 private:
  CellImage last_;
};

// The test host whose command interpreter also runs a test's action, in place
// of whatever a viewer would do meanwhile.
class ViewerHost final : public TestHost {
 public:
  using TestHost::TestHost;
  std::function<void(std::string_view command)> viewer;

  void RunCommand(std::string_view command) override {
    TestHost::RunCommand(command);
    if (viewer) viewer(command);
  }
};

// The image as the operator sees it, for comparing two drawings of the same
// listing: a blank cell keeps only its background, and the footer's disk size
// and free space (columns 1 to 21 of rows 24 and 25), which other programs
// change meanwhile, are left out.
inline CellImage Visible(CellImage image) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      if (row >= 24 && col <= 21) image.Char(col, row) = ' ';
      if (image.Char(col, row) == ' ') image.Attr(col, row) &= 0x70;
    }
  return image;
}

class KeyHandlerRig {
 public:
  explicit KeyHandlerRig(HostOptions options, RunMode mode = ModeDownload)
      : host(std::move(options), io) {
    PrepareForBrowser(b, mode);  // the status line stays as the frame left it
  }

  SnapshotTerminal term;
  MemoryTerminal& keys = term.script;
  IoError io;
  Console con{term, [this] { return io.Pending(); }};
  ViewerHost host;
  Program p{con, host, {}};
  Browser b{p};

  const CellImage& Screen() const { return con.Image(); }

  // The screen as the browse loop draws it for a fresh listing of the current
  // directory, before it highlights the cursor on the root entry.
  void Rescan() {
    RescanPass(b);
    b.Row = b.Col = b.Top = 0;
    b.Redraw = b.Rescan = false;
    DrawFlagCounters(b);
    DrawGrid(b);
  }

  // The table slot listing name (without its pad blanks); 0 when it is not listed.
  int Entry(std::string_view name) const {
    for (int e = 1; e < b.Table.EntryEnd; ++e) {
      std::string_view listed = b.Table.Names[e];
      while (!listed.empty() && listed.back() == ' ') listed.remove_suffix(1);
      if (listed == name) return e;
    }
    return 0;
  }

  // Puts the grid cursor on slot e of an unscrolled grid.
  void CursorOnSlot(int e) {
    b.Top = 0;
    b.Col = (e - 1) / 18;
    b.Row = (e - 1) % 18;
  }
  // Puts the cursor on the listed name; false when it is not listed.
  bool CursorOn(std::string_view name) {
    const int e = Entry(name);
    if (e == 0) return false;
    CursorOnSlot(e);
    return true;
  }

  // Runs a routine that may end the program; nothing when it returned instead.
  std::optional<ProgramExit> RunToExit(const std::function<void()>& routine) {
    return CatchExit(routine);
  }
};

// A temporary tree whose "c" is drive C, and a KeyHandlerRig started below it:
// for a test fixture to derive from beside ::testing::Test.
class KeyHandlerTree {
 public:
  TempTree tree;
  std::unique_ptr<KeyHandlerRig> rig;

  // A new rig in place of the last, started in c/start, its listing drawn.
  KeyHandlerRig& Start(const std::string& start = "") {
    rig = std::make_unique<KeyHandlerRig>(
        OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c/" + start)));
    rig->Rescan();
    return *rig;
  }
};

}  // namespace filedesk::testing

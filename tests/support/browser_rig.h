// The browser headless over real temporary drives, for the browser's tests:
// the in-memory terminal with scripted keys and a copy of the screen at every
// key read and every pause (so a test can look at a dialog or a message that is
// gone by the time the routine returns), a host whose viewer a test can
// replace, and the browser as its start-up leaves it. BrowserTree starts one on
// a fresh tree whose c is drive C; readers for the grid and its cursor bar.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/browse_loop.h"
#include "browser/browser.h"
#include "browser/dir_table.h"
#include "browser/grid.h"
#include "browser/grid_geometry.h"
#include "browser/screen_frame.h"
#include "console/console.h"
#include "frame/program.h"
#include "frame/program_exit.h"
#include "tests/support/key_script.h"
#include "tests/support/memory_terminal.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_host.h"

namespace filedesk::testing {

// A threshold the idle polls of a test never reach: the status line does not
// change unless a test sets Threshold.
inline constexpr std::int32_t kStatusLineStill = 1 << 30;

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
  KeyPoll PollKeyWithin(int quanta) override { return script.PollKeyWithin(quanta); }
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
  void AwaitKeyAfterChild(std::string_view line) override { script.AwaitKeyAfterChild(line); }

 private:
  CellImage last_;
};

// The test host whose command interpreter also runs a test's action, in place
// of whatever a viewer would do meanwhile.
class ViewerHost final : public TestHost {
 public:
  using TestHost::TestHost;
  std::function<void(std::string_view script, std::string_view argument)> viewer;

  int RunCommand(std::string_view script, std::string_view argument) override {
    const int exit_status = TestHost::RunCommand(script, argument);
    if (viewer) viewer(script, argument);
    return exit_status;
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

class BrowserRig {
 public:
  // The browser on these drives in mode, as a new one is, without the
  // calibration (its status line still), nothing drawn or listed yet.
  explicit BrowserRig(HostOptions options, RunMode mode = ModeDownload)
      : host(std::move(options), io) {
    p.session.Mode = mode;
    b.Threshold = kStatusLineStill;
  }

  SnapshotTerminal term;
  // The key script, and what the terminal recorded (MemoryTerminal).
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
    DrawFlagCounters(b);
    DrawGrid(b);
  }

  // Runs the browse loop on the scripted keys: true when it returned after
  // Esc, false when the script ran out while it waited for a key (the cursor
  // cell is then highlighted, as the operator would see it).
  bool Browse() {
    try {
      BrowseLoop(b);
    } catch (const ScriptExhausted&) {
      return false;
    }
    return true;
  }

  // The table entry listing name (without its pad blanks); 0 when it is not listed.
  int Entry(std::string_view name) const {
    for (int e = 1; e < b.Table.EntryEnd(); ++e) {
      if (b.Table.Name(e) == name) return e;
    }
    return 0;
  }

  // Puts the grid cursor on entry e of an unscrolled grid.
  void CursorOnEntry(int e) {
    b.Top = 0;
    b.Col = (e - 1) / kGridRows;
    b.Row = (e - 1) % kGridRows;
  }
  // Puts the cursor on the listed name; false when it is not listed.
  bool CursorOn(std::string_view name) {
    const int e = Entry(name);
    if (e == 0) return false;
    CursorOnEntry(e);
    return true;
  }

  // Runs a routine that may end the program; nothing when it returned instead.
  std::optional<ProgramExit> RunToExit(const std::function<void()>& routine) {
    return CatchExit(routine);
  }
};

// Name of the file that a listing puts at table entry e when every file of the
// directory is named this way: the entry number can be read off the grid.
inline std::string EntryFileName(int e) {
  char name[16];
  (void)std::snprintf(name, sizeof name, "E%04d", e);
  return name;
}

// A temporary tree whose "c" is drive C, and a BrowserRig started below it:
// for a test fixture to derive from beside ::testing::Test.
class BrowserTree {
 public:
  TempTree tree;
  std::unique_ptr<BrowserRig> rig;

  // A new rig in place of the last, started in c/start (c is made when
  // missing), its listing drawn (BrowserRig::Rescan): for a key handler.
  BrowserRig& Start(std::string_view start = "", RunMode mode = ModeDownload) {
    StartFresh(start, mode);
    rig->Rescan();
    return *rig;
  }
  // The same with nothing listed or drawn yet, the console as a new program
  // has it: for the browse loop and what it draws from its first screen on.
  BrowserRig& StartFresh(std::string_view start = "", RunMode mode = ModeDownload) {
    tree.MakeDir("c");
    const std::string dir = start.empty() ? tree.Path("c") : tree.Path("c/" + std::string(start));
    rig = std::make_unique<BrowserRig>(OptionsWithDrives({{'C', tree.Path("c")}}, dir), mode);
    return *rig;
  }

  // A directory below c (rel, "" for the root) whose files make table entries
  // first to last (see EntryFileName).
  void MakeEntryFiles(std::string_view rel, int first, int last) {
    const std::string dir = rel.empty() ? "c/" : "c/" + std::string(rel) + "/";
    tree.MakeDir(dir.substr(0, dir.size() - 1));
    for (int e = first; e <= last; ++e) tree.MakeFile(dir + EntryFileName(e));
  }
};

// A run of grid cells on background 1 (the cursor bar): where it starts, how
// wide it is and what it shows.
struct Bar {
  int col = 0;
  int row = 0;
  int width = 0;
  std::string text;
  bool operator==(const Bar&) const = default;
};

inline void PrintTo(const Bar& bar, std::ostream* out) {
  *out << "(" << bar.col << "," << bar.row << ") w" << bar.width << " \"" << bar.text << "\"";
}

// Every run of cells on background 1 in the grid rows 5 to 22.
inline std::vector<Bar> Bars(const CellImage& image) {
  std::vector<Bar> bars;
  for (int row = 5; row <= 22; ++row)
    for (int col = 1; col <= kScreenCols; ++col) {
      if (((image.Attr(col, row) >> 4) & 7) != 1) continue;
      if (!bars.empty() && bars.back().row == row && bars.back().col + bars.back().width == col) {
        ++bars.back().width;
        bars.back().text += static_cast<char>(image.Char(col, row));
      } else {
        bars.push_back({col, row, 1, std::string(1, static_cast<char>(image.Char(col, row)))});
      }
    }
  return bars;
}

}  // namespace filedesk::testing

// The browser over a real temporary tree, for headless tests: drive C mapped to
// tree/c, a ProgramFixture started in one of its directories and prepared for
// the browser, key scripts written as letters (key_script.h), and readers for
// the grid.
#pragma once

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "browser/browse_loop.h"
#include "tests/support/key_script.h"
#include "tests/support/program_fixture.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {

// Name of the file that a listing puts at table entry e when every file of the
// directory is named this way: the entry number can be read off the grid.
inline std::string EntryFileName(int e) {
  char name[16];
  std::snprintf(name, sizeof name, "E%04d", e);
  return name;
}

class BrowserRig {
 public:
  TempTree tree;
  std::unique_ptr<ProgramFixture> fx;

  // Drive C is tree/c; the browser starts in tree/c/start_rel.
  ProgramFixture& Start(std::string_view start_rel = "", RunMode mode = ModeDownload) {
    tree.MakeDir("c");
    const std::string start = start_rel.empty() ? tree.Path("c") : tree.Path("c/" + std::string(start_rel));
    fx = std::make_unique<ProgramFixture>(OptionsWithDrives({{'C', tree.Path("c")}}, start));
    fx->PrepareBrowser(mode);
    return *fx;
  }

  // A directory below c (rel, "" for the root) whose files make table entries
  // first to last (see EntryFileName).
  void MakeEntryFiles(std::string_view rel, int first, int last) {
    const std::string dir = rel.empty() ? "c/" : "c/" + std::string(rel) + "/";
    tree.MakeDir(dir.substr(0, dir.size() - 1));
    for (int e = first; e <= last; ++e) tree.MakeFile(dir + EntryFileName(e));
  }

  // Runs the browse loop with the keys scripted: true when it returned after
  // Esc, false when the script ran out while it waited for a key (the cursor
  // cell is then highlighted, as the operator would see it).
  bool Browse() {
    try {
      BrowseLoop(fx->b);
    } catch (const ScriptExhausted&) {
      return false;
    }
    return true;
  }

  Browser& B() { return fx->b; }
  const CellImage& Screen() const { return fx->Screen(); }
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

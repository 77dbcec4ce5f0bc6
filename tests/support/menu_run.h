// Mode S run headless from start-up on the in-memory terminal: the sysop
// menu over the title picture, its exchange file in a fresh temporary tree.
#pragma once

#include <optional>
#include <string>

#include "app/startup.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {

// One run of the program in mode S, with its exchange file in a fresh
// temporary directory.
struct MenuRun {
  TempTree tree;
  std::string exchange = tree.Path("choice.ex");
  ProgramFixture f{OptionsWithDrives({{'C', tree.Root()}}, tree.Root())};

  // Runs mode S on the scripted keys. Nothing when the script ran out first:
  // the menu is then waiting for the next key with its screen as it stands.
  std::optional<ProgramExit> Run(const std::string& keys) {
    f.term.Keys(keys);
    try {
      return RunProgram(f.p, {"S", exchange});
    } catch (const ScriptExhausted&) {
      return std::nullopt;
    }
  }

  const CellImage& Screen() const { return f.Screen(); }

  // The item (1 to 5, on rows 13 to 17) whose row carries the bar, 0 when none
  // does or several do.
  int BarItem() const {
    int found = 0;
    for (int item = 1; item <= 5; ++item) {
      if (Screen().Char(11, 12 + item) != 0xDD) continue;
      if (found != 0) return 0;
      found = item;
    }
    return found;
  }
};

}  // namespace filedesk::testing

// Takes the README's pictures from the real program: filedesk runs over the
// sample file area in a pseudo-terminal, and each screen of the tour is written
// as an SVG once it shows what the picture is for. The drives report fixed
// figures (fixed_disk.cc), and nothing on these screens shows the clock, so
// every run writes the same bytes. scripts/pictures runs it.
//
// Usage: filedesk_pictures OUTDIR

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include "tests/support/browser_screen.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/screen_svg.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

const std::string kArea = FILEDESK_SOURCE_DIR "/sample/area";
constexpr std::chrono::milliseconds kSettled{300};
constexpr std::chrono::seconds kLongest{20};

using ScreenState = std::function<bool(const PtySession&)>;

// A picture is taken only once the screen is complete and still: the state to
// wait for, then no output for a while (the last cells of a screen come after
// the rows a state can name), and the state still there (the status line may
// have turned meanwhile; then it waits for the next turn).
void WaitUntilSettled(PtySession& s, const ScreenState& shown, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + kLongest;
  while (std::chrono::steady_clock::now() < deadline) {
    if (s.WaitFor(shown, kLongest) && s.WaitQuiet(kSettled, kLongest) && shown(s)) return;
  }
  throw std::runtime_error(what + " never showed:\n" + s.ScreenText());
}

void Check(const ::testing::AssertionResult& result) {
  if (!result) throw std::runtime_error(result.message());
}

void Write(const std::string& out_dir, const std::string& name, const PtySession& s,
           const std::string& title) {
  const std::string path = out_dir + "/" + name;
  std::ofstream out(path, std::ios::binary);
  out << ScreenSvg(CellsOf(s), title);
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  std::printf("%s\n", path.c_str());
}

// The program over drive C of the sample area, the drives' figures fixed.
PtyOptions SampleRun(const std::vector<std::string>& args) {
  PtyOptions options = FiledeskOptions(kArea + "/c", args);
  options.env["LD_PRELOAD"] = FILEDESK_FIXED_DISK;
  return options;
}

// The sysop menu over the title picture, the bar on its first item.
void TakeMenu(const std::string& out_dir, const std::string& exchange) {
  PtySession s(SampleRun({"S", exchange}));
  WaitUntilSettled(
      s,
      [](const PtySession& t) {
        return t.At(12, 13).bg == 7 && t.RowText(17).find("EXiT!") != std::string::npos;
      },
      "the sysop menu");
  Write(out_dir, "menu.svg", s, "filedesk S: the sysop menu over the title picture");
  s.Send("\r");
  s.WaitExit();
}

bool StatusShowsTheTask(const PtySession& s) {
  return s.RowText(1).find("FLAG FiLES T0 D0WNL0AD F0R USER") != std::string::npos;
}

// The status line has just turned to the mode's task: it stays so for about
// three seconds, time enough for the keys of the next picture.
void WaitForTheTaskAfresh(PtySession& s) {
  WaitUntilSettled(
      s, [](const PtySession& t) { return !StatusShowsTheTask(t); }, "the status line's turn");
  WaitUntilSettled(s, StatusShowsTheTask, "the browser's task on the status line");
}

// Mode D at the root of drive C with BULLETIN.1 flagged (it blinks) and the
// cursor on GAMES; then the drive dialog with the box on C; then the help;
// then a search that has found TEXTS.
// Each shows the mode's task on the status line: the dialog and the help keep
// the line as it was when they opened.
void TakeBrowser(const std::string& out_dir, const std::string& exchange) {
  PtyOptions options = SampleRun({"D", exchange});
  options.env["FILEDESK_DRIVE_D"] = kArea + "/d";
  std::erase(options.unset_env, "FILEDESK_DRIVE_D");
  PtySession s(options);
  Check(Flag(s, "BULLETIN.1", 1));
  Check(MoveTo(s, "GAMES"));
  WaitUntilSettled(s, StatusShowsTheTask, "the browser's task on the status line");
  Write(out_dir, "browser.svg", s, "filedesk D: the browser at the root of drive C");

  WaitForTheTaskAfresh(s);
  s.Send("dMM");
  WaitUntilSettled(
      s, [](const PtySession& t) { return DriveBoxOn(t, 'C'); }, "the drive dialog");
  Write(out_dir, "drive-dialog.svg", s, "The drive dialog");
  s.Send("\033");
  WaitUntilSettled(
      s, [](const PtySession& t) { return ListingShown(t, "C:\\"); }, "the listing");

  WaitForTheTaskAfresh(s);
  s.Send("?");
  WaitUntilSettled(
      s,
      [](const PtySession& t) { return t.RowText(22).find("PRESS <RETURN>") != std::string::npos; },
      "the help screen");
  Write(out_dir, "help.svg", s, "The help screen");
  s.Send("\r");
  WaitUntilSettled(
      s, [](const PtySession& t) { return ListingShown(t, "C:\\"); }, "the listing");

  // The search stands in the status line's place, which does not turn meanwhile.
  s.Send("/tex");
  WaitUntilSettled(
      s,
      [](const PtySession& t) {
        return t.RowText(1).starts_with("FiND: tex ") && CursorOnRow(t, GridRow(t, "TEXTS"));
      },
      "the search");
  Write(out_dir, "search.svg", s, "Finding a name");
  s.Send("\r\033");
  s.WaitExit();
}

}  // namespace
}  // namespace filedesk::testing

int main(int argc, char** argv) {
  using namespace filedesk::testing;
  if (argc != 2) {
    (void)std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);  // the status says it as well
    return 2;
  }
  try {
    TempTree tree;
    const std::string exchange = tree.MakeFile("exchange.txt", "less -R\r\n");
    TakeMenu(argv[1], exchange);
    TakeBrowser(argv[1], exchange);
  } catch (const std::exception& e) {
    (void)std::fprintf(stderr, "filedesk_pictures: %s\n", e.what());  // the status says it as well
    return 1;
  }
  return 0;
}

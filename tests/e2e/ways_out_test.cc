// The ways out by key and by signal, end to end: Ctrl-C and every terminating
// signal end the run with 255 and the caret and C, a crash ends it by its
// signal, SIGPIPE changes nothing; each leaves the terminal as it was found and
// the exchange file as it was. SIGTSTP gives the terminal back while the
// program is stopped, and SIGCONT brings its screen back whole.
#include <signal.h>
#include <sys/stat.h>

#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/known_screens.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

enum class Where { kMenu, kBrowser, kCalibration };
enum class Outcome {
  kBreak,    // exit code 255, "^C" on the normal screen
  kCrash,    // death by the signal itself
  kIgnored,  // the run goes on; Esc then ends it with the results written
};

struct WayOut {
  const char* name;
  Where where;
  int signo;  // 0: Ctrl-C typed
  Outcome outcome = Outcome::kBreak;
  bool existing = true;  // the exchange file is there before the run
};

void PrintTo(const WayOut& c, std::ostream* out) { *out << c.name; }

const char* ModeFor(Where where) {
  switch (where) {
    case Where::kMenu: return "S";
    case Where::kBrowser: return "U";
    case Where::kCalibration: return "V";
  }
  return "";
}

constexpr const char kOldExchange[] = "viewer\r\nold\r\n";

class WaysOut : public ::testing::TestWithParam<WayOut> {
 protected:
  WaysOut() {
    tree_.MakeFile("c/FILE.TXT", "x");
    board_ = tree_.MakeDir("board");
    exchange_ = tree_.Path("board/ex.txt");
    if (GetParam().existing) tree_.MakeFile("board/ex.txt", kOldExchange);
    stat(exchange_.c_str(), &before_);
  }

  // Up to where the way out is taken; in the browser one file is flagged, so
  // that a result would show if one were written.
  ::testing::AssertionResult ReachThePlace(PtySession& s) const {
    const Where where = GetParam().where;
    const bool up = s.WaitFor([where](const PtySession& t) {
      switch (where) {
        case Where::kMenu: return MenuBarOn(t, 1);
        case Where::kBrowser: return BrowserUp(t);
        case Where::kCalibration:
          return t.RowText(1).find("CALCULATiNG ACTUAL SPEED...") != std::string::npos;
      }
      return false;
    });
    if (!up) return ::testing::AssertionFailure() << "never there:\n" << s.ScreenText();
    if (where != Where::kBrowser) return ::testing::AssertionSuccess();
    s.Send("\033OB ");
    if (!s.WaitForRowText(24, "FiLES FLAGGED : 1"))
      return ::testing::AssertionFailure() << "no flag:\n" << s.ScreenText();
    return ::testing::AssertionSuccess();
  }

  void ExpectExchangeFileUntouched() const {
    EXPECT_EQ(Listing(board_), GetParam().existing ? std::set<std::string>{"ex.txt"}
                                                   : std::set<std::string>{})
        << "something was left beside the exchange file";
    if (!GetParam().existing) return;
    struct stat after {};
    stat(exchange_.c_str(), &after);
    EXPECT_EQ(Contents(exchange_), kOldExchange);
    EXPECT_EQ(after.st_ino, before_.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
  }

  TempTree tree_;
  std::string board_;
  std::string exchange_;
  struct stat before_ {};
};

TEST_P(WaysOut, TerminalGivenBackAndExchangeFileAsItWas) {
  const WayOut& c = GetParam();
  PtySession s(FiledeskOptions(tree_.Path("c"), {ModeFor(c.where), exchange_}));
  ASSERT_TRUE(ReachThePlace(s));
  if (c.signo == 0)
    s.Send("\x03");
  else
    s.Signal(c.signo);

  switch (c.outcome) {
    case Outcome::kBreak:
      ASSERT_EQ(s.WaitExit(), 255) << s.ScreenText();
      EXPECT_EQ(s.RowText(1).substr(0, 3), "^C ") << s.ScreenText();
      ExpectExchangeFileUntouched();
      break;
    case Outcome::kCrash:
      ASSERT_EQ(s.WaitExit(), 128 + c.signo) << s.ScreenText();
      ExpectExchangeFileUntouched();
      break;
    case Outcome::kIgnored:
      s.Send("\033");
      ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
      EXPECT_EQ(Contents(exchange_), "C:\\FILE.TXT     \r\n**\r\n1\r\n");
      break;
  }
  ExpectTerminalGivenBack(s);
}

// SIGSEGV, SIGBUS and SIGFPE belong to the sanitizers in their build, so
// SIGABRT and SIGILL stand for the crashes.
INSTANTIATE_TEST_SUITE_P(
    Cases, WaysOut,
    ::testing::Values(
        WayOut{"CtrlCInTheMenu", Where::kMenu, 0},
        WayOut{"CtrlCInTheMenuWithoutExchangeFile", Where::kMenu, 0, Outcome::kBreak, false},
        WayOut{"CtrlCInTheBrowser", Where::kBrowser, 0},
        WayOut{"CtrlCDuringTheCalibration", Where::kCalibration, 0},
        WayOut{"SigintInTheMenu", Where::kMenu, SIGINT},
        WayOut{"SighupInTheMenuWithoutExchangeFile", Where::kMenu, SIGHUP, Outcome::kBreak, false},
        WayOut{"SigtermInTheBrowser", Where::kBrowser, SIGTERM},
        WayOut{"SigtermInTheMenu", Where::kMenu, SIGTERM},
        WayOut{"SigquitInTheBrowser", Where::kBrowser, SIGQUIT},
        WayOut{"SigquitInTheMenu", Where::kMenu, SIGQUIT},
        WayOut{"Sigusr1InTheBrowser", Where::kBrowser, SIGUSR1},
        WayOut{"Sigusr2InTheBrowser", Where::kBrowser, SIGUSR2},
        WayOut{"SigalrmInTheBrowser", Where::kBrowser, SIGALRM},
        WayOut{"SigalrmDuringTheCalibration", Where::kCalibration, SIGALRM},
        WayOut{"SigvtalrmInTheBrowser", Where::kBrowser, SIGVTALRM},
        WayOut{"SigprofInTheBrowser", Where::kBrowser, SIGPROF},
        WayOut{"SigxcpuInTheBrowser", Where::kBrowser, SIGXCPU},
        WayOut{"SigxfszInTheBrowser", Where::kBrowser, SIGXFSZ},
        WayOut{"SigpipeIsIgnored", Where::kBrowser, SIGPIPE, Outcome::kIgnored},
        WayOut{"CrashBySigabrt", Where::kBrowser, SIGABRT, Outcome::kCrash},
        WayOut{"CrashBySigill", Where::kBrowser, SIGILL, Outcome::kCrash},
        WayOut{"CrashBySigabrtInTheMenu", Where::kMenu, SIGABRT, Outcome::kCrash}),
    [](const ::testing::TestParamInfo<WayOut>& param_info) { return std::string(param_info.param.name); });

// Rows 2 to 25 and the title on row 1: all of the browser's screen but the
// status line, which changes on its own.
std::string ScreenBelowStatus(const PtySession& s) {
  std::string text = s.RowText(1).substr(49) + "\n";
  for (int row = 2; row <= 25; ++row) text += s.RowText(row) + "\n";
  return text;
}

bool OnTheShellsTerms(const PtySession& s) {
  const struct termios t = s.Termios();
  return !s.AltScreen() && s.CursorVisible() && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
}

// SIGTSTP from outside (Ctrl-Z itself is a key in raw mode): the terminal is
// given back before the program stops, and taken again, the screen whole, when
// it is continued; the run then goes on as before.
TEST(WaysOutEndToEnd, StopGivesTheTerminalBackAndContinueRepaintsTheScreen) {
  TempTree tree;
  tree.MakeFile("c/FILE.TXT", "x");
  const std::string ex = tree.MakeFile("board/ex.txt", "viewer\r\n");
  PtySession s(FiledeskOptions(tree.Path("c"), {"D", ex}));
  ASSERT_TRUE(s.WaitFor(BrowserUp)) << s.ScreenText();
  s.Send("\033OB ");
  ASSERT_TRUE(s.WaitForRowText(24, "FiLES FLAGGED : 1")) << s.ScreenText();
  const std::string before = ScreenBelowStatus(s);

  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return ProcessState(t.Pid()) == 'T' && OnTheShellsTerms(t);
  })) << "state "
      << ProcessState(s.Pid()) << "\n"
      << s.ScreenText();
  ExpectTerminalGivenBack(s);

  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
    return t.AltScreen() && ScreenBelowStatus(t) == before && CursorRow(t) == 6;
  })) << s.ScreenText();
  EXPECT_NE(ProcessState(s.Pid()), 'T');

  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(Contents(ex), "C:\\FILE.TXT     \r\n**\r\n");
  ExpectTerminalGivenBack(s);
}

}  // namespace
}  // namespace filedesk::testing

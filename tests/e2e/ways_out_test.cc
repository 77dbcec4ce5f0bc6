// The ways out end to end, one table over every place the program waits in:
// Ctrl-C and every terminating signal end the run with 255 and the caret and C,
// a crash ends it by its signal, SIGPIPE changes nothing, and a window shrunk
// below 80x25 and enlarged again loses nothing. Each case checks that the
// terminal is as it was found, the exit code, and that the exchange file holds
// exactly its old bytes or exactly the results; a viewer running at the time is
// ended with the run, and what it started too. SIGTSTP gives the terminal back
// while the program is stopped, and SIGCONT brings its screen back whole.
#include <signal.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/known_screens.h"
#include "tests/support/crafted_terminfo.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

// Where the program waits when the way out is taken.
enum class Place {
  kMenu,
  kCalibration,         // the speed calibration at the browser's start
  kBrowser,             // the browse loop waiting for a key, one file flagged
  kDriveDialog,         // the drive selection, from there
  kHelp,                // the help screen, from there
  kFlagLimitPause,      // the pause after the message that 40 files are flagged
  kViewer,              // a viewer child running, with a child of its own
  kViewerIgnoringTerm,  // the same, both ignoring SIGTERM
};

const char* PlaceName(Place place) {
  switch (place) {
    case Place::kMenu: return "Menu";
    case Place::kCalibration: return "Calibration";
    case Place::kBrowser: return "Browser";
    case Place::kDriveDialog: return "DriveDialog";
    case Place::kHelp: return "Help";
    case Place::kFlagLimitPause: return "FlagLimitPause";
    case Place::kViewer: return "Viewer";
    case Place::kViewerIgnoringTerm: return "ViewerIgnoringTerm";
  }
  return "";
}

bool IsViewer(Place place) {
  return place == Place::kViewer || place == Place::kViewerIgnoringTerm;
}

// How the way out is taken: a signal number, or one of these.
constexpr int kCtrlC = 0;              // typed on the terminal
constexpr int kShrinkAndEnlarge = -1;  // the window, to 70x20 and back to 80x25

bool IsCrash(int way) { return way == SIGABRT || way == SIGILL || way == SIGTRAP || way == SIGSYS; }

std::string WayName(int way) {
  if (way == kCtrlC) return "CtrlC";
  if (way == kShrinkAndEnlarge) return "ShrinkAndEnlarge";
  if (way == SIGRTMIN) return "Sigrtmin";
  if (way == SIGRTMAX) return "Sigrtmax";
  std::string name = std::string("Sig") + sigabbrev_np(way);
  for (std::size_t i = 4; i < name.size(); ++i) name[i] = static_cast<char>(std::tolower(name[i]));
  return name;
}

struct WayOut {
  Place place;
  int way;
  bool existing = true;  // the exchange file is there before the run
};

std::string CaseName(const WayOut& c) {
  return std::string(PlaceName(c.place)) + "_" + WayName(c.way) +
         (c.existing ? "" : "_NoExchangeFile");
}

void PrintTo(const WayOut& c, std::ostream* out) { *out << CaseName(c); }

// Every signal the program ends on is caught by one handler; what differs from
// place to place is the wait that must notice it. So every signal is sent where
// a case is quick (the menu, the calibration, the waiting browser), and each of
// the other places meets a typed Ctrl-C, SIGTERM, SIGHUP and two others.
std::vector<WayOut> Cases() {
  const std::vector<int> every = {kCtrlC,  SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
                                  SIGIO,   SIGPWR,  SIGRTMIN,  SIGRTMAX};
  const std::vector<std::pair<Place, std::vector<int>>> spread = {
      {Place::kDriveDialog, {kCtrlC, SIGTERM, SIGHUP, SIGUSR1, SIGXCPU}},
      {Place::kHelp, {kCtrlC, SIGTERM, SIGHUP, SIGQUIT, SIGVTALRM}},
      {Place::kFlagLimitPause, {kCtrlC, SIGTERM, SIGHUP, SIGUSR2, SIGPROF}},
      // Ctrl-C typed in the viewer is the viewer's own.
      {Place::kViewer, {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGXFSZ}},
      {Place::kViewerIgnoringTerm, {SIGTERM, SIGUSR1}},
  };
  std::vector<WayOut> cases;
  for (const Place place : {Place::kMenu, Place::kCalibration, Place::kBrowser})
    for (const int way : every) cases.push_back({place, way});
  for (const auto& [place, ways] : spread)
    for (const int way : ways) cases.push_back({place, way});
  for (const Place place : {Place::kMenu, Place::kCalibration, Place::kBrowser, Place::kDriveDialog,
                            Place::kHelp, Place::kFlagLimitPause, Place::kViewer})
    cases.push_back({place, kShrinkAndEnlarge});
  cases.push_back({Place::kMenu, kCtrlC, false});
  cases.push_back({Place::kMenu, SIGHUP, false});
  cases.push_back({Place::kBrowser, SIGPIPE});
  // SIGSEGV, SIGBUS and SIGFPE belong to the sanitizers in their build, so
  // these stand for the crashes.
  for (const int crash : {SIGABRT, SIGILL, SIGTRAP, SIGSYS})
    cases.push_back({Place::kBrowser, crash});
  cases.push_back({Place::kMenu, SIGABRT});
  return cases;
}

constexpr const char kOldTail[] = "\r\nold\r\n";
constexpr int kLimit = 40;

class WaysOut : public ::testing::TestWithParam<WayOut> {
 protected:
  WaysOut() {
    tree_.MakeFile("c/FILE.TXT", "x");
    if (Where() == Place::kFlagLimitPause)
      for (int n = 1; n <= kLimit; ++n) tree_.MakeFile(ZName(n), "z");
    board_ = tree_.MakeDir("board");
    exchange_ = tree_.Path("board/ex.txt");
    pids_file_ = tree_.Path("pids");
    old_bytes_ = ViewerCommand() + kOldTail;
    if (GetParam().existing) tree_.MakeFile("board/ex.txt", old_bytes_);
    stat(exchange_.c_str(), &before_);
  }

  ~WaysOut() override {
    for (const pid_t pid : pids_)
      if (!ProcessEnded(pid)) kill(pid, SIGKILL);  // a failed case leaves nothing running
  }

  Place Where() const { return GetParam().place; }
  static std::string ZName(int n) {
    char name[16];
    (void)std::snprintf(name, sizeof name, "c/Z%02d.TXT", n);
    return name;
  }

  // The viewers write down their pid and that of the child they wait for, a
  // sleep that would outlast the test. They ignore SIGHUP: the program leads
  // its session here, and the kernel hangs up the terminal's foreground group
  // when it ends, so only what the program itself does may end them.
  std::string ViewerCommand() const {
    if (!IsViewer(Where())) return "viewer";
    const std::string traps = Where() == Place::kViewer ? "trap '' HUP; " : "trap '' TERM HUP; ";
    return traps + "echo $$ > '" + pids_file_ + "'; sh -c 'echo $$ >> \"" + pids_file_ +
           "\"; exec sleep 30';:";
  }

  const char* Mode() const {
    switch (Where()) {
      case Place::kMenu: return "S";
      case Place::kCalibration: return "V";
      default: return "U";
    }
  }

  // Down and Space: the file under the cursor flagged, a result if one were written.
  ::testing::AssertionResult FlagOne(PtySession& s, int flagged) const {
    s.Send("\033OB ");
    const std::string counter = "FiLES FLAGGED : " + std::to_string(flagged) + " ";
    if (!s.WaitForRowText(24, counter))
      return ::testing::AssertionFailure() << "no flag " << flagged << ":\n" << s.ScreenText();
    return ::testing::AssertionSuccess();
  }

  // Up to where the way out is taken; browser_ is the browser's screen just
  // before it left the grid, place_ the screen of the place itself.
  ::testing::AssertionResult ReachThePlace(PtySession& s) {
    const auto fail = [&](const char* what) {
      return ::testing::AssertionFailure() << what << ":\n" << s.ScreenText();
    };
    if (Where() == Place::kMenu) {
      if (!s.WaitFor([](const PtySession& t) { return MenuBarOn(t, 1); })) return fail("no menu");
      place_ = SettledSnapshot(s, false);
      return ::testing::AssertionSuccess();
    }
    if (Where() == Place::kCalibration) {
      if (!s.WaitForRowText(1, "CALCULATiNG ACTUAL SPEED...")) return fail("no calibration");
      return ::testing::AssertionSuccess();
    }
    if (!s.WaitFor(BrowserUp)) return fail("no browser");
    const int flags = Where() == Place::kFlagLimitPause ? kLimit : 1;
    for (int n = 1; n <= flags; ++n)
      if (auto flagged = FlagOne(s, n); !flagged) return flagged;
    browser_ = SettledSnapshot(s, true);
    switch (Where()) {
      case Place::kDriveDialog:
        s.Send("D");
        if (!s.WaitForText("SELECT DRiVE WiTH")) return fail("no drive dialog");
        break;
      case Place::kHelp:
        s.Send("?");
        if (!s.WaitForText("PRESS <RETURN> T0 C0NTiNUE")) return fail("no help");
        break;
      case Place::kFlagLimitPause:
        s.Send("\033OB ");
        if (!s.WaitForText("MAXiMUM NUMBER 0F FLAGGED FiLES iS 40 !")) return fail("no limit");
        break;
      case Place::kViewer:
      case Place::kViewerIgnoringTerm:
        s.Send("V");
        if (!s.WaitFor([&](const PtySession& t) { return !t.AltScreen() && ReadPids(); }))
          return fail("no viewer");
        if (const auto viewer = ReadProcessStat(pids_[0]); !viewer || viewer->group != pids_[0])
          return fail("the viewer leads no group of its own");
        break;
      default: break;
    }
    place_ = SettledSnapshot(s, true);
    return ::testing::AssertionSuccess();
  }

  // The pids the viewer wrote down: its interpreter's, then the sleep's.
  bool ReadPids() {
    std::istringstream in(Contents(pids_file_));
    pids_.clear();
    for (pid_t pid = 0; in >> pid;) pids_.push_back(pid);
    return pids_.size() == 2;
  }

  // The flag limit's message whole on the screen, or gone already and the
  // browser back.
  bool MessageOrBrowser(const PtySession& t) const {
    return t.AltScreen() && (Snapshot(t, true) == place_ || BrowserUp(t));
  }

  // After the window came back: the place's screen whole again, then the way
  // out by its keys, the results written.
  ::testing::AssertionResult EnlargedAndFinished(PtySession& s) {
    const bool browser = Where() != Place::kMenu;
    const Screen* compared = nullptr;
    const auto fail = [&](const char* what) {
      return ::testing::AssertionFailure()
             << what << ", first difference "
             << (compared ? FirstDifference(*compared, Snapshot(s, browser)) : "") << ":\n"
             << s.ScreenText();
    };
    const auto whole_again = [&](const Screen& expected) {
      compared = &expected;
      return s.WaitFor(
          [&](const PtySession& t) { return t.AltScreen() && Snapshot(t, browser) == expected; });
    };
    switch (Where()) {
      case Place::kMenu:
        if (!whole_again(place_)) return fail("menu not whole");
        s.Send("\r");
        return ::testing::AssertionSuccess();
      case Place::kCalibration:
        if (!s.WaitFor(BrowserUp)) return fail("no browser after the calibration");
        break;
      case Place::kBrowser:
        if (!whole_again(place_)) return fail("browser not whole");
        break;
      case Place::kDriveDialog:
      case Place::kHelp:
        if (!whole_again(place_)) return fail("place not whole");
        s.Send(Where() == Place::kHelp ? "\r" : "\033");
        if (!s.WaitFor(BrowserUp)) return fail("no browser after it");  // rescanned, at the top
        break;
      case Place::kFlagLimitPause:
        // The message shows for two seconds: it may be gone already, and the
        // browser rescanned, its cursor at the top.
        compared = &place_;
        if (!s.WaitFor([this](const PtySession& t) { return MessageOrBrowser(t); }))
          return fail("message not whole");
        if (!s.WaitFor(BrowserUp)) return fail("no browser after the message");
        break;
      case Place::kViewer:
      case Place::kViewerIgnoringTerm:
        if (s.AltScreen()) return fail("drawn over the viewer");
        kill(pids_[1], SIGKILL);  // the viewer's own child ends, and then the viewer
        if (!whole_again(browser_)) return fail("browser not whole after the viewer");
        break;
    }
    s.Send("\033");
    return ::testing::AssertionSuccess();
  }

  std::string Results() const {
    switch (Where()) {
      case Place::kMenu: return "**VIEW\r\n";
      case Place::kCalibration: return "**\r\n";
      case Place::kFlagLimitPause: {
        std::string lines = "C:\\FILE.TXT     \r\n";
        for (int n = 1; n < kLimit; ++n) lines += "C:\\" + ZName(n).substr(2) + "      \r\n";
        return lines + "**\r\n" + std::to_string(kLimit) + "\r\n";
      }
      default: return "C:\\FILE.TXT     \r\n**\r\n1\r\n";
    }
  }

  void ExpectExchangeFileUntouched() const {
    EXPECT_EQ(Listing(board_),
              GetParam().existing ? std::set<std::string>{"ex.txt"} : std::set<std::string>{})
        << "something was left beside the exchange file";
    if (!GetParam().existing) return;
    struct stat after {};
    stat(exchange_.c_str(), &after);
    EXPECT_EQ(Contents(exchange_), old_bytes_);
    EXPECT_EQ(after.st_ino, before_.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before_.st_mtim.tv_nsec);
  }

  void ExpectViewerEnded(PtySession& s) {
    if (!IsViewer(Where())) return;
    EXPECT_TRUE(s.WaitFor([&](const PtySession&) {
      return ProcessEnded(pids_[0]) && ProcessEnded(pids_[1]);
    })) << "left running: "
        << ProcessState(pids_[0]) << " " << ProcessState(pids_[1]);
  }

  TempTree tree_;
  std::string board_;
  std::string exchange_;
  std::string pids_file_;
  std::string old_bytes_;
  struct stat before_ {};
  Screen browser_;
  Screen place_;
  std::vector<pid_t> pids_;
};

TEST_P(WaysOut, TerminalGivenBackAndExchangeFileExact) {
  const WayOut& c = GetParam();
  PtySession s(FiledeskOptions(tree_.Path("c"), {Mode(), exchange_}));
  ASSERT_TRUE(ReachThePlace(s));

  if (c.way == kShrinkAndEnlarge) {
    s.Resize(20, 70);
    if (!IsViewer(c.place)) {
      ASSERT_TRUE(s.WaitForText("Please enlarge this terminal")) << s.ScreenText();
    }
    s.Resize(25, 80);
    ASSERT_TRUE(EnlargedAndFinished(s));
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
    EXPECT_EQ(Contents(exchange_), Results());
  } else if (c.way == SIGPIPE) {
    s.Signal(c.way);
    ASSERT_TRUE(s.WaitQuiet(std::chrono::milliseconds(100)));
    s.Send("\033");
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
    EXPECT_EQ(Contents(exchange_), Results());
  } else {
    if (c.way == kCtrlC)
      s.Send("\x03");
    else
      s.Signal(c.way);
    if (IsCrash(c.way)) {
      ASSERT_EQ(s.WaitExit(), 128 + c.way) << s.ScreenText();
    } else {
      ASSERT_EQ(s.WaitExit(), 255) << s.ScreenText();
      EXPECT_EQ(s.RowText(1).substr(0, 3), "^C ") << s.ScreenText();
    }
    ExpectExchangeFileUntouched();
    ExpectViewerEnded(s);
  }
  ExpectTerminalGivenBack(s);
}

INSTANTIATE_TEST_SUITE_P(Cases, WaysOut, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<WayOut>& param_info) {
                           return CaseName(param_info.param);
                         });

// A browser over one file, that file flagged, and the screen it then shows:
// where the stops and continues come.
class StopAndContinueEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.MakeFile("c/FILE.TXT", "x");
    ex_ = tree_.MakeFile("board/ex.txt", "viewer\r\n");
    s_.emplace(FiledeskOptions(tree_.Path("c"), {"D", ex_}));
    ASSERT_TRUE(s_->WaitFor(BrowserUp)) << s_->ScreenText();
    s_->Send("\033OB ");
    ASSERT_TRUE(s_->WaitForRowText(24, "FiLES FLAGGED : 1")) << s_->ScreenText();
    before_ = SettledSnapshot(*s_, true);
  }

  // Esc: the run goes on as before and ends with the flagged file written.
  void ExpectTheRunToEndAsBefore() {
    s_->Send("\033");
    ASSERT_EQ(s_->WaitExit(), 0) << s_->ScreenText();
    EXPECT_EQ(Contents(ex_), "C:\\FILE.TXT     \r\n**\r\n");
    ExpectTerminalGivenBack(*s_);
  }

  TempTree tree_;
  std::string ex_;
  std::optional<PtySession> s_;
  Screen before_;
};

// SIGTSTP from outside (Ctrl-Z itself is a key in raw mode): the terminal is
// given back before the program stops, and taken again, the screen whole, when
// it is continued; the run then goes on as before.
TEST_F(StopAndContinueEndToEnd, StopGivesTheTerminalBackAndContinueRepaintsTheScreen) {
  PtySession& s = *s_;
  s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) {
    return ProcessState(t.Pid()) == 'T' && TerminalGivenBack(t);
  })) << "state "
      << ProcessState(s.Pid()) << "\n"
      << s.ScreenText();
  ExpectTerminalGivenBack(s);

  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitFor([&](const PtySession& t) {
    return t.AltScreen() && Snapshot(t, true) == before_;
  })) << s.ScreenText();
  EXPECT_NE(ProcessState(s.Pid()), 'T');

  ExpectTheRunToEndAsBefore();
}

// A supervisor that pauses and resumes its nodes quickly: bursts of 8 to 20
// pairs of SIGTSTP and SIGCONT, 2 ms apart. A continue that comes after a stop
// was asked for and before it happened cancels it, so 2 ms after any pair the
// program runs, and after every burst its screen is whole. A pair can leave it
// stopped only when its continue comes while the terminal is being given back:
// the gaps within the pairs sweep that stretch, a tenth of a millisecond or so.
TEST_F(StopAndContinueEndToEnd, BurstsOfStopAndContinueNeverLeaveItStopped) {
  PtySession& s = *s_;
  constexpr int kGapsUs[] = {0, 20, 35, 50, 70, 100, 140, 200, 280, 400, 10, 60, 120};
  constexpr int kGaps = static_cast<int>(std::size(kGapsUs));
  // A sleep would be too coarse for the gaps.
  const auto spin = [](int us) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(us);
    while (std::chrono::steady_clock::now() < end) {
    }
  };

  std::string left_stopped;
  for (int burst = 0; burst < 10; ++burst) {
    const int pairs = 8 + burst * 12 / 9;
    for (int pair = 0; pair < pairs; ++pair) {
      const int gap = kGapsUs[(burst * 7 + pair) % kGaps];
      s.Signal(SIGTSTP);
      spin(gap);
      s.Signal(SIGCONT);
      // Reads the terminal meanwhile, so that the repaints never fill it up.
      s.WaitFor([](const PtySession&) { return false; }, std::chrono::milliseconds(2));
      // Stopped a moment is no fault: a stop sent late and cancelled at once.
      if (s.WaitFor([](const PtySession& t) { return ProcessState(t.Pid()) != 'T'; },
                    std::chrono::milliseconds(100)))
        continue;
      left_stopped += " burst " + std::to_string(burst) + " pair " + std::to_string(pair) + " (" +
                      std::to_string(gap) + " us);";
      s.Signal(SIGCONT);  // for the rest of the burst
    }
    s.WaitQuiet(std::chrono::milliseconds(100));
    EXPECT_NE(ProcessState(s.Pid()), 'T') << "after burst " << burst;
    EXPECT_TRUE(s.WaitFor([&](const PtySession& t) {
      return t.AltScreen() && Snapshot(t, true) == before_;
    })) << "burst "
        << burst << ", first difference " << FirstDifference(before_, Snapshot(s, true)) << ":\n"
        << s.ScreenText();
  }
  EXPECT_EQ(left_stopped, "");

  ExpectTheRunToEndAsBefore();
}

// The crash restore is text prepared at start for the handler of a crash to
// send. However long the entry's strings, the normal screen and the cursor
// come back: with a 240-byte sgr0 all of it, the pen reset too; a 1200-byte
// one is left out.
TEST(WaysOutEndToEnd, CrashGivesTheTerminalBackWhateverTheTerminfoStrings) {
  struct Case {
    const char* term;
    int sgr0_copies;  // of \E[m
    bool pen_reset;
  };
  const Case cases[] = {{"filedesk-long-sgr0", 80, true}, {"filedesk-huge-sgr0", 400, false}};
  // SIGSEGV belongs to the sanitizers in their build.
#ifdef __SANITIZE_ADDRESS__
  const std::vector<int> crashes = {SIGABRT};
#else
  const std::vector<int> crashes = {SIGSEGV, SIGABRT};
#endif
  for (const Case& c : cases) {
    for (const int crash : crashes) {
      SCOPED_TRACE(std::string(c.term) + " " + sigabbrev_np(crash));
      TempTree tree;
      const std::string ex = tree.MakeFile("ex.txt", "viewer\r\n");
      PtyOptions options = FiledeskOptions(tree.Path(""), {"S", ex});
      options.term = c.term;
      options.env["TERMINFO"] =
          CompileTerminfo(tree, XtermWith(c.term, "sgr0=" + Repeated("\\E[m", c.sgr0_copies)));
      PtySession s(options);
      ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return MenuBarOn(t, 1); })) << s.ScreenText();
      s.Signal(crash);
      ASSERT_EQ(s.WaitExit(), 128 + crash) << s.ScreenText();
      EXPECT_FALSE(s.AltScreen());
      EXPECT_TRUE(s.CursorVisible());
      const struct termios t = s.Termios();
      EXPECT_TRUE((t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_lflag & ISIG));
      if (c.pen_reset) ExpectTerminalGivenBack(s);
      EXPECT_EQ(Contents(ex), "viewer\r\n");
    }
  }
}

}  // namespace
}  // namespace filedesk::testing

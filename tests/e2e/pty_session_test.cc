// The end-to-end harness itself, driven by small shell scripts: what the
// screen model reads back, keys, exits, redirects, the alternate screen,
// resizes and the terminal state a child leaves behind.
#include "tests/support/pty_session.h"

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

// Hands script to /bin/sh -c, so the child on the pseudo-terminal is a shell that prints, reads or
// signals as the test needs. Redirects, directory and environment are set on the returned options,
// which must happen before they go to the PtySession constructor, as that starts the child.
PtyOptions Shell(std::string script) {
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", std::move(script)};
  return options;
}

// Runs a script that only prints, and waits for it to finish.
void RunToExit(PtySession& session) { ASSERT_EQ(session.WaitExit(), 0) << session.ScreenText(); }

// The raw string leaves the octal escapes for the shell's printf to turn into bytes. SGR 0 comes
// before A and before C, but not between C and D, so D adds reverse to C's bold and red.
TEST(PtySessionScreen, ReadsGlyphsColoursAndAttributes) {
  PtySession session(Shell(
      R"(printf '\033[91;44m\342\224\200\033[0mA\033[5;32mB\033[0m\033[1;31mC\033[7mD\033[0m')"));
  RunToExit(session);

  EXPECT_EQ(session.At(1, 1), ShownCell(U'\u2500', 12, 1));  // light red on blue
  EXPECT_EQ(session.At(2, 1), ShownCell(U'A'));
  Cell blink = ShownCell(U'B', 2);
  blink.blink = true;
  EXPECT_EQ(session.At(3, 1), blink);
  // Bold alone does not brighten the colour: red stays 4.
  Cell bold = ShownCell(U'C', 4);
  bold.bold = true;
  EXPECT_EQ(session.At(4, 1), bold);
  // Reverse is kept as a flag of its own: fg and bg read back as they were set, not swapped.
  Cell reverse = bold;
  reverse.glyph = U'D';
  reverse.reverse = true;
  EXPECT_EQ(session.At(5, 1), reverse);

  // The row is 80 columns wide: five glyphs and 75 blanks. The line glyph fills one column but
  // takes three bytes, so the string is 82 bytes long.
  EXPECT_EQ(session.RowText(1), "\u2500ABCD" + std::string(75, ' '));
  // Output holds the bytes as the child sent them, escape sequences included, where RowText holds
  // only the glyphs.
  EXPECT_NE(session.Output().find("\033[91;44m\342\224\200"), std::string::npos);
}

// SGR counts red as 1 and blue as 4, text mode the other way round, so the lowest and highest of
// the three colour bits change places. SGR 33 is 3, binary 011, and becomes 110, which is 6; SGR
// 91 is bright red, 8 + 4 = 12. Palette index 200 lies outside the sixteen and reads as
// kOtherColour.
TEST(PtySessionScreen, MapsSixteenColoursToTextModeNumbers) {
  struct Case {
    const char* sgr;
    int fg;
    int bg;
  };
  // clang-format off
  const Case cases[] = {
      {"30", 0, kDefaultColour},  {"31", 4, kDefaultColour},  {"32", 2, kDefaultColour},
      {"33", 6, kDefaultColour},  {"34", 1, kDefaultColour},  {"35", 5, kDefaultColour},
      {"36", 3, kDefaultColour},  {"37", 7, kDefaultColour},  {"90", 8, kDefaultColour},
      {"91", 12, kDefaultColour}, {"92", 10, kDefaultColour}, {"93", 14, kDefaultColour},
      {"94", 9, kDefaultColour},  {"95", 13, kDefaultColour}, {"96", 11, kDefaultColour},
      {"97", 15, kDefaultColour}, {"40", kDefaultColour, 0},  {"41", kDefaultColour, 4},
      {"42", kDefaultColour, 2},  {"43", kDefaultColour, 6},  {"44", kDefaultColour, 1},
      {"45", kDefaultColour, 5},  {"46", kDefaultColour, 3},  {"47", kDefaultColour, 7},
      {"38;5;200", kOtherColour, kDefaultColour},
  };
  // clang-format on
  std::string script = "printf '";
  // One x per case with a reset after it, so case i stands alone in column i + 1 and no colour
  // runs into the next. The 25 cases fit in one row of 80.
  for (const Case& c : cases) script += std::string("\\033[") + c.sgr + "mx\\033[0m";
  script += "'";
  PtySession session(Shell(script));
  RunToExit(session);

  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    SCOPED_TRACE(std::string("SGR ") + cases[i].sgr);
    Cell cell = session.At(i + 1, 1);
    EXPECT_EQ(cell.glyph, U'x');
    EXPECT_EQ(cell.fg, cases[i].fg);
    EXPECT_EQ(cell.bg, cases[i].bg);
  }
}

// Blue is set before the cursor goes back to column 3 and CSI K erases to the end of the row, so
// columns 3 to 80 take the blue background while A and B keep the default one.
TEST(PtySessionScreen, ErasedCellReadsBlankWithItsBackground) {
  PtySession session(Shell(R"(printf 'ABCDEF\033[44m\033[1;3H\033[K')"));
  RunToExit(session);

  Cell erased;
  erased.bg = 1;
  EXPECT_EQ(session.At(3, 1), erased);
  EXPECT_EQ(session.At(80, 1), erased);
  EXPECT_EQ(session.At(2, 1), ShownCell(U'B'));
  EXPECT_EQ(session.At(1, 2), Cell{});  // never written
  EXPECT_EQ(session.RowText(1), "AB" + std::string(78, ' '));
  // Erasing does not move the cursor: it stays at column 3, where CSI 1;3H put it.
  EXPECT_EQ(session.Cursor(), (CursorPos{3, 1}));
}

// The terminal turns the carriage return into the newline that read waits for. Its echo ends row
// 1, so the child's answer starts in row 2.
TEST(PtySessionInput, KeysReachTheChild) {
  PtySession session(Shell(R"(read x; printf "got:%s" "$x")"));
  session.Send("hello\r");
  EXPECT_TRUE(session.WaitForRowText(2, "got:hello")) << session.ScreenText();
  EXPECT_EQ(session.RowText(1).substr(0, 5), "hello");  // the terminal's echo
  EXPECT_EQ(session.WaitExit(), 0);
}

// Echo is turned off before the query so that the reply is not drawn, and line mode is off because
// the reply has no newline. ESC [ 5 ; 7 R is exactly the six bytes head waits for, and tr makes
// the ESC a visible E.
TEST(PtySessionInput, AnswersACursorPositionReport) {
  // The reply to CSI 6n goes back to the child as a real terminal's would.
  PtySession session(
      Shell(R"sh(stty -echo -icanon; printf '\033[5;7H\033[6n'; r=$(head -c 6 | tr '\033' E); )sh"
            R"sh(printf '\033[1;1Hreply:%s' "$r")sh"));
  EXPECT_TRUE(session.WaitForRowText(1, "reply:E[5;7R")) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(), 0);
}

// An x about every 20 ms never leaves a full second of silence, so the first wait runs into its
// limit of 2500 ms and fails. The idle child must show its text first, or the silence before it
// starts would pass for quiet.
TEST(PtySessionInput, WaitQuietTellsSteadyOutputFromSilence) {
  PtySession busy(Shell("while :; do printf x; sleep 0.02; done"));
  EXPECT_FALSE(busy.WaitQuiet(std::chrono::milliseconds(1000), std::chrono::milliseconds(2500)));

  PtySession idle(Shell("printf done; exec sleep 30"));
  ASSERT_TRUE(idle.WaitForText("done"));
  EXPECT_TRUE(idle.WaitQuiet(std::chrono::milliseconds(100)));
}

// A death by signal reads as 128 plus the signal's number, as a shell reports it: SIGTERM is 15
// and gives 143, SIGKILL is 9 and gives 137.
TEST(PtySessionExit, ReportsExitCodesAndSignalDeaths) {
  struct Case {
    const char* script;
    int status;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PtySession session(Shell(c.script));
    EXPECT_EQ(session.WaitExit(), c.status);
  }
}

TEST(PtySessionExit, SignalReachesTheChild) {
  // With exec, sleep takes over the shell's process, so the signal goes to the sleeping program
  // itself and no second process is left holding the terminal.
  PtySession session(Shell("printf ready; exec sleep 30"));
  ASSERT_TRUE(session.WaitForText("ready"));
  session.Signal(SIGTERM);
  EXPECT_EQ(session.WaitExit(), 128 + SIGTERM);
}

// A timeout gives an empty optional, which cannot be mistaken for an exit status. The sleeping
// child is then left to the destructor.
TEST(PtySessionExit, WaitExitTimesOutOnARunningChild) {
  PtySession session(Shell("exec sleep 30"));
  EXPECT_FALSE(session.WaitExit(std::chrono::milliseconds(200)).has_value());
}

TEST(PtySessionExit, DestructorKillsAndReapsARunningChild) {
  pid_t pid;
  {
    // The inner block ends the session while the test goes on; only the pid is carried out of it.
    PtySession session(Shell("printf ready; exec sleep 30"));
    ASSERT_TRUE(session.WaitForText("ready"));
    pid = session.Pid();
  }
  // Reaped, not a zombie: the pid no longer exists.
  errno = 0;
  // Signal 0 delivers nothing and only asks whether the pid exists. A zombie would still make the
  // call succeed, so ESRCH shows that the child was waited for as well as killed.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// The constructor itself must throw, even when the step that fails is the exec, and the message
// names the step, the path and the system's error text.
TEST(PtySessionStart, ReportsWhatFailed) {
  struct Case {
    PtyOptions options;
    std::string expected;
  };
  Case exec_fails{{}, "/nonexistent/program: exec: No such file or directory"};
  exec_fails.options.argv = {"/nonexistent/program"};
  Case stdin_fails{Shell("true"), "stdin /nonexistent/input: No such file or directory"};
  stdin_fails.options.stdin_path = "/nonexistent/input";
  Case cwd_fails{Shell("true"), "chdir /nonexistent/dir: No such file or directory"};
  cwd_fails.options.cwd = "/nonexistent/dir";

  for (const Case& c : {exec_fails, stdin_fails, cwd_fails}) {
    SCOPED_TRACE(c.expected);
    try {
      PtySession session(c.options);
      ADD_FAILURE() << "started";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

class PtySessionFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "pty_session_XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so the pattern has to be a
    // writable string and is the directory's path only after the call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir_ / name).string();
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before a child can open it. An existing file is overwritten.
    std::ofstream(path) << text;
    return path;
  }

  std::filesystem::path dir_;
};

// Opening /dev/tty works only while the child has a controlling terminal, so the text that arrives
// through it shows that redirecting stdin and stdout did not cost the child its terminal.
TEST_F(PtySessionFiles, RedirectedStdioKeepsThePtyAsControllingTerminal) {
  PtyOptions options =
      Shell(R"(read line; printf "out:%s" "$line"; printf "tty:%s" "$line" >/dev/tty; )"
            R"([ -t 0 ] || printf " in-is-file" >/dev/tty; printf " err-on-pty" >&2)");
  options.stdin_path = Write("in.txt", "from-file\n");
  options.stdout_path = (dir_ / "out.txt").string();
  // Longer than the 13 bytes the child writes, so a file opened without truncation would keep a
  // tail of the old text.
  Write("out.txt", "old contents to be truncated");
  PtySession session(options);
  ASSERT_EQ(session.WaitExit(), 0) << session.ScreenText();

  EXPECT_EQ(session.RowText(1).substr(0, 35), "tty:from-file in-is-file err-on-pty");
  EXPECT_EQ(session.ScreenText().find("out:"), std::string::npos);
  EXPECT_EQ(Contents(*options.stdout_path), "out:from-file");
}

TEST_F(PtySessionFiles, StderrCanGoToAFileToo) {
  PtyOptions options = Shell("printf to-stderr >&2; printf to-tty >/dev/tty");
  options.stderr_path = (dir_ / "err.txt").string();
  PtySession session(options);
  ASSERT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(Contents(*options.stderr_path), "to-stderr");
  EXPECT_EQ(session.RowText(1).substr(0, 7), "to-tty ");
}

// The variables are set in the test's own process before the child starts, to be inherited.
// ${NAME-unset} prints "unset" only for a variable that is absent, not for an empty one. LINES is
// not in unset_env and must be gone all the same. printf repeats its format for each argument,
// giving eight fields.
TEST_F(PtySessionFiles, ChildGetsItsEnvironmentAndDirectory) {
  ASSERT_EQ(setenv("PTY_SESSION_INHERITED", "yes", 1), 0);
  ASSERT_EQ(setenv("PTY_SESSION_DROPPED", "yes", 1), 0);
  ASSERT_EQ(setenv("LINES", "99", 1), 0);
  PtyOptions options = Shell(
      R"sh(printf '%s|' "$(pwd)" "$TERM" "$LANG" "$LC_ALL" "$EXTRA" "$PTY_SESSION_INHERITED" )sh"
      R"sh("${PTY_SESSION_DROPPED-unset}" "${LINES-unset}" > "$OUT")sh");
  options.cwd = dir_.string();
  options.env = {{"EXTRA", "extra"}, {"OUT", (dir_ / "env.txt").string()}};
  options.unset_env = {"PTY_SESSION_DROPPED"};
  PtySession session(options);
  // Removed before the first assertion that can leave the test, so that later tests in this
  // process do not inherit them.
  unsetenv("PTY_SESSION_INHERITED");
  unsetenv("PTY_SESSION_DROPPED");
  unsetenv("LINES");
  ASSERT_EQ(session.WaitExit(), 0) << session.ScreenText();

  std::string cwd = std::filesystem::canonical(dir_).string();
  EXPECT_EQ(Contents((dir_ / "env.txt").string()),
            cwd + "|xterm-256color|C.UTF-8|C.UTF-8|extra|yes|unset|unset|");
}

// Mode 1049 saves the cursor on entry and puts it back on leaving. "before" and its newline left
// it at the start of row 2, so that is where "after" appears.
TEST(PtySessionTerminal, AlternateScreenEnteredAndLeft) {
  PtySession session(
      Shell(R"(printf 'before\r\n\033[?1049halt-text'; read x; printf '\033[?1049lafter')"));
  ASSERT_TRUE(session.WaitForText("alt-text")) << session.ScreenText();
  EXPECT_TRUE(session.AltScreen());
  EXPECT_EQ(session.ScreenText().find("before"), std::string::npos);

  session.Send("\r");
  ASSERT_EQ(session.WaitExit(), 0);
  EXPECT_FALSE(session.AltScreen());
  EXPECT_EQ(session.RowText(1).substr(0, 7), "before ");
  EXPECT_EQ(session.RowText(2).substr(0, 6), "after ");
  EXPECT_EQ(session.ScreenText().find("alt-text"), std::string::npos);
}

TEST(PtySessionTerminal, ResizeReachesTheChildAsSigwinch) {
  // The trap is set before "ready" is printed, so the resize cannot come too early. A shell runs a
  // trap only once its foreground command ends, which the short sleeps keep to about 50 ms.
  PtySession session(
      Shell(R"(trap 'stty size; exit 0' WINCH; printf 'ready\r\n'; while :; do sleep 0.05; done)"));
  ASSERT_TRUE(session.WaitForText("ready"));
  session.Resize(30, 100);
  EXPECT_TRUE(session.WaitForText("30 100")) << session.ScreenText();
  EXPECT_EQ(session.WaitExit(), 0);
  EXPECT_EQ(session.Rows(), 30);
  EXPECT_EQ(session.Cols(), 100);
  // The screen model grows with the terminal: row 30 and column 100 can be read, not just the
  // child's idea of the size.
  EXPECT_EQ(session.RowText(30).size(), 100u);
  EXPECT_EQ(session.At(100, 30), Cell{});
}

TEST(PtySessionTerminal, TermiosReadBackWhileRawAndAfterRestore) {
  // head holds the child in raw mode until one byte arrives, which gives the test time to read the
  // settings; the key sent below lets it go on to restore them.
  PtySession session(
      Shell(R"sh(saved=$(stty -g); stty raw -echo; printf '[raw]'; head -c 1 >/dev/null; )sh"
            R"(stty "$saved"; printf '[restored]')"));
  ASSERT_TRUE(session.WaitForText("[raw]"));
  struct termios raw = session.Termios();
  EXPECT_FALSE(raw.c_lflag & ICANON);
  EXPECT_FALSE(raw.c_lflag & ECHO);

  session.Send("k");
  ASSERT_EQ(session.WaitExit(), 0);
  EXPECT_TRUE(session.WaitForText("[restored]"));
  struct termios restored = session.Termios();
  EXPECT_TRUE(restored.c_lflag & ICANON);
  EXPECT_TRUE(restored.c_lflag & ECHO);
}

TEST(PtySessionTerminal, StateAChildLeavesBehind) {
  struct Case {
    const char* name;
    const char* script;
    bool alt_screen;
    bool cursor_visible;
    Pen pen;
  };
  // The pen after SGR 1;5;31;44 in text-mode numbers: red is 4 and blue is 1.
  Pen left{.fg = 4, .bg = 1, .bold = true, .blink = true};
  const Case cases[] = {
      {"left dirty", R"(printf '\033[?1049h\033[?25l\033[1;5;31;44mx')", true, false, left},
      {"restored", R"(printf '\033[?1049h\033[?25l\033[1;5;31;44mx\033[0m\033[?25h\033[?1049l')",
       false, true, Pen{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession session(Shell(c.script));
    ASSERT_EQ(session.WaitExit(), 0);
    EXPECT_EQ(session.AltScreen(), c.alt_screen);
    EXPECT_EQ(session.CursorVisible(), c.cursor_visible);
    EXPECT_EQ(session.CurrentPen(), c.pen);
    // IsReset must agree with comparison to a default pen, in the dirty case as in the restored
    // one.
    EXPECT_EQ(session.CurrentPen().IsReset(), c.pen == Pen{});
  }
}

}  // namespace
}  // namespace filedesk::testing

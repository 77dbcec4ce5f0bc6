// The viewer child of the Linux host: the command interpreter it runs, with what
// arguments, where, on which terminal, and how the wait for it ends.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/linux_host.h"
#include "tests/support/child_process.h"
#include "tests/support/process_stat.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_host.h"

namespace filedesk {
namespace {

using testing::Contents;
using testing::Exists;
using testing::LinuxHostTree;
using testing::OptionsWithDrives;
using testing::ParseProcessStat;
using testing::ProcessEnded;
using testing::ProcessStat;
using testing::RunInChild;
using testing::ScopedEnv;
using testing::TempTree;

class ShellTest : public ::testing::Test, protected LinuxHostTree {
 protected:
  ShellTest() { tree.MakeDir("c/view dir"); }

  // A host whose current directory is C:\view dir.
  LinuxHost& StartInViewDir() {
    LinuxHost& h = Start(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c/view dir")));
    EXPECT_EQ(h.GetCurrentDir(), "C:\\view dir");
    return h;
  }
  std::string InViewDir(const char* name) const { return tree.Path("c/view dir/") + name; }

 private:
  ScopedEnv no_comspec_{"COMSPEC", nullptr};  // what a test sets is undone after it
};

// COMSPEC runs as "COMSPEC -c SCRIPT filedesk ARGUMENT" in the directory the
// browser shows, script and argument turned into the host's bytes, neither
// quoted again nor cut.
TEST_F(ShellTest, ComspecGetsScriptAndArgumentApartInTheShownDirectory) {
  const std::string record = tree.Path("record");
  const std::string script =
      tree.MakeFile("comspec.sh", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                      record + "'\npwd -P >> '" + record + "'\n");
  tree.SetMode("comspec.sh", 0755);
  setenv("COMSPEC", script.c_str(), 1);
  const std::string long_word(300, 'L');
  LinuxHost& h = StartInViewDir();
  h.RunCommand("view 'caf\x82 1.txt' --x " + long_word + " \"$1\"", "caf\x82 2.txt");
  EXPECT_EQ(Contents(record), "-c\nview 'caf\xC3\xA9 1.txt' --x " + long_word +
                                  " \"$1\"\nfiledesk\ncaf\xC3\xA9 2.txt\n" +
                                  std::filesystem::canonical(tree.Path("c/view dir")).string() +
                                  "\n");
  EXPECT_EQ(io.Code, 0);
}

// COMSPEC counts only as the absolute path of an executable regular file;
// anything else is as if it were unset, and /bin/sh runs the script. Neither a
// relative name nor an empty PATH entry finds the "sh" uploaded into the
// browsed directory. Each interpreter writes its own name into "ran".
TEST_F(ShellTest, ComspecOnlyAsTheAbsolutePathOfAnExecutableFile) {
  const std::string own = tree.MakeFile("own sh", "#!/bin/sh\necho own > ran\n");
  tree.SetMode("own sh", 0755);
  tree.MakeSymlink("link to own sh", own);
  tree.MakeFile("not executable", "#!/bin/sh\necho not executable > ran\n");
  tree.SetMode("not executable", 0644);
  tree.MakeFile("c/view dir/sh", "#!/bin/sh\necho upload > ran\n");
  tree.SetMode("c/view dir/sh", 0755);
  struct Case {
    const char* comspec;  // nullptr: unset
    std::string path;     // PATH while it runs
    std::string ran;
  };
  const std::string path = "/usr/bin:/bin";
  const Case cases[] = {
      {nullptr, path, "sh"},       {"", path, "sh"},
      {"OWN", path, "own"},        {"LINK", path, "own"},
      {"./sh", path, "sh"},        {"sh", ":" + path, "sh"},
      {"view dir/sh", path, "sh"}, {"NOT EXECUTABLE", path, "sh"},
      {"DIRECTORY", path, "sh"},   {"MISSING", path, "sh"},
  };
  const std::map<std::string, std::string> named = {{"OWN", own},
                                                    {"LINK", tree.Path("link to own sh")},
                                                    {"NOT EXECUTABLE", tree.Path("not executable")},
                                                    {"DIRECTORY", tree.Path("c")},
                                                    {"MISSING", tree.Path("missing")}};
  LinuxHost& h = StartInViewDir();
  for (const Case& c : cases) {
    const std::string comspec = c.comspec && named.contains(c.comspec) ? named.at(c.comspec)
                                : c.comspec                            ? c.comspec
                                                                       : "";
    SCOPED_TRACE(c.comspec ? comspec : "unset");
    const ScopedEnv comspec_env("COMSPEC", c.comspec ? comspec.c_str() : nullptr);
    const ScopedEnv path_env("PATH", c.path.c_str());
    unlink(InViewDir("ran").c_str());
    h.RunCommand("echo sh > ran; : \"$1\"", "x");
    EXPECT_EQ(Contents(InViewDir("ran")), c.ran + "\n");
  }
}

// The interpreter's exit status comes back: its own 126 and 127 for a command
// it could not run or find, the command's own otherwise, -1 when a signal
// ended it.
TEST_F(ShellTest, InterpreterExitStatusComesBack) {
  tree.MakeFile("c/view dir/not-executable", "#!/bin/sh\n");
  tree.SetMode("c/view dir/not-executable", 0644);
  const std::pair<const char*, int> cases[] = {{": \"$1\"", 0},
                                               {"exit 3", 3},
                                               {"./\"$1\"", 126},
                                               {"no-such-viewer-program \"$1\"", 127},
                                               {"kill -KILL $$", -1}};
  LinuxHost& h = StartInViewDir();
  for (const auto& [script, status] : cases) {
    SCOPED_TRACE(script);
    EXPECT_EQ(h.RunCommand(script, "not-executable"), status);
  }
}

TEST_F(ShellTest, StoppedChildIsContinued) {
  LinuxHost& h = StartInViewDir();
  h.RunCommand("kill -STOP $$; echo resumed > \"$1\"", "resumed");
  EXPECT_EQ(Contents(InViewDir("resumed")), "resumed\n");
}

TEST_F(ShellTest, ChildKilledBySignalEndsTheWait) {
  LinuxHost& h = StartInViewDir();
  h.RunCommand("kill -KILL $$; echo survived > \"$1\"", "survived");
  EXPECT_FALSE(Exists(InViewDir("survived")));
  EXPECT_EQ(io.Code, 0);
}

TEST_F(ShellTest, TerminateRequestEndsTheChild) {
  HostOptions options = OptionsWithDrives({{'C', tree.Path("c")}});
  int asked = 0;
  options.TerminateRequested = [&] { return ++asked > 0; };
  // options is moved here and not read after: cppcheck takes the move for a read.
  // cppcheck-suppress accessMoved
  Start(std::move(options)).RunCommand("exec sleep 1000", "x");
  EXPECT_GT(asked, 0);
}

// Ctrl-C and Ctrl-\ typed on the terminal reach only the child, whose group
// holds the terminal's foreground; the same signals sent to this program
// while it waits reach its own handlers, so that they can end the run.
int g_caught = 0;
void CountSignal(int) { ++g_caught; }

TEST_F(ShellTest, SignalsToThisProgramReachItsHandlersWhileWaiting) {
  struct sigaction counting {};
  struct sigaction old_int {};
  struct sigaction old_quit {};
  struct sigaction now {};
  counting.sa_handler = CountSignal;
  ASSERT_EQ(sigaction(SIGINT, &counting, &old_int), 0);
  ASSERT_EQ(sigaction(SIGQUIT, &counting, &old_quit), 0);
  g_caught = 0;
  StartInViewDir().RunCommand("kill -INT $PPID; kill -QUIT $PPID; echo sent > \"$1\"", "sent");
  EXPECT_EQ(Contents(InViewDir("sent")), "sent\n");
  EXPECT_EQ(g_caught, 2);
  sigaction(SIGINT, &old_int, &now);
  EXPECT_EQ(now.sa_handler, &CountSignal);
  sigaction(SIGQUIT, &old_quit, &now);
  EXPECT_EQ(now.sa_handler, &CountSignal);
}

// On a controlling terminal: the child leads a process group of its own, which
// holds the terminal's foreground while it runs; afterwards this program's
// group has it again.
TEST_F(ShellTest, ChildLeadsItsOwnGroupInTheTerminalsForeground) {
  const auto report = RunInChild([&] {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return std::string("no pty");
    if (setsid() < 0) return std::string("no session");
    const int tty = open(ptsname(master), O_RDWR);  // the session's controlling terminal now
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Path("c")}}), error);
    h.RunCommand("echo $$ > pid; cat /proc/$$/stat > \"$1\"", "stat");
    const std::optional<ProcessStat> child = ParseProcessStat(Contents(tree.Path("c/stat")));
    if (!child) return "stat: " + Contents(tree.Path("c/stat"));
    const std::string pid = Contents(tree.Path("c/pid"));
    return "leader " + std::to_string(pid == std::to_string(child->group) + "\n") + " foreground " +
           std::to_string(child->terminal_foreground == child->group) + " own group " +
           std::to_string(child->group != getpgrp()) + " back " +
           std::to_string(tcgetpgrp(tty) == getpgrp());
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "leader 1 foreground 1 own group 1 back 1");
}

// A terminate request ends the child's whole group, what it started in the
// background included: with SIGTERM, and with SIGKILL once a short grace has
// passed for what ignores SIGTERM. The request comes as in the program: a
// signal to this process, whose handler sets the flag the host looks at.
volatile sig_atomic_t g_asked_to_end = 0;
void AskToEnd(int) { g_asked_to_end = 1; }

TEST_F(ShellTest, TerminateRequestEndsTheChildsWholeGroup) {
  for (const char* prologue : {"", "trap '' TERM; "}) {
    SCOPED_TRACE(prologue);
    const std::string pid_file = tree.Path("c/pid");
    unlink(pid_file.c_str());
    const auto report = RunInChild([&] {
      alarm(20);  // a group left running must not hang the test
      // Nothing the viewer starts may hold this test's report pipe open.
      for (int fd = 3; fd < 256; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
      struct sigaction asking = {};
      asking.sa_handler = AskToEnd;  // no SA_RESTART, as the program's own handlers
      sigaction(SIGUSR1, &asking, nullptr);
      HostOptions options = OptionsWithDrives({{'C', tree.Path("c")}});
      options.TerminateRequested = [] { return g_asked_to_end != 0; };
      IoError error;
      LinuxHost h(std::move(options), error);
      h.RunCommand(std::string(prologue) +
                       "sleep 1000 & echo $! > pid.new; mv pid.new \"$1\"; kill -USR1 $PPID; wait",
                   "pid");
      return std::string("returned");
    });
    // Only a whole number is a process to look at and, were it left, to kill.
    const std::string pid_text = Contents(pid_file);
    char* end = nullptr;
    const auto sleeper = static_cast<pid_t>(std::strtol(pid_text.c_str(), &end, 10));
    ASSERT_STREQ(end, "\n") << pid_text;
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(report.Ok()) << report.output;
    EXPECT_EQ(report.output, "returned");
    EXPECT_TRUE(ProcessEnded(sleeper));
    if (!ProcessEnded(sleeper)) kill(sleeper, SIGKILL);
  }
}

// What the child leaves running in its group is ended once the child has
// ended: with SIGTERM, and with SIGKILL after the grace for what ignores it.
TEST_F(ShellTest, LeftoversOfTheChildsGroupEndWithIt) {
  for (const char* prologue : {"", "trap '' TERM; "}) {
    SCOPED_TRACE(prologue);
    const std::string pid_file = InViewDir("pid");
    unlink(pid_file.c_str());
    StartInViewDir().RunCommand(
        std::string("(") + prologue +
            "exec sleep 1000) </dev/null >/dev/null 2>&1 & echo $! > \"$1\"",
        "pid");
    const std::string pid_text = Contents(pid_file);
    char* end = nullptr;
    const auto sleeper = static_cast<pid_t>(std::strtol(pid_text.c_str(), &end, 10));
    ASSERT_STREQ(end, "\n") << pid_text;
    ASSERT_GT(sleeper, 0);
    EXPECT_TRUE(ProcessEnded(sleeper));
    if (!ProcessEnded(sleeper)) kill(sleeper, SIGKILL);
  }
}

// Signals this program ignores or blocks reach the child in their default state.
// bash, unlike dash, passes on to what it execs the signal mask it was given.
TEST_F(ShellTest, ChildSignalsAreReset) {
  ASSERT_EQ(access("/bin/bash", X_OK), 0);
  const auto report = RunInChild([&] {
    setenv("COMSPEC", "/bin/bash", 1);
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR || signal(SIGHUP, SIG_IGN) == SIG_ERR ||
        signal(SIGTSTP, SIG_IGN) == SIG_ERR)
      return std::string("cannot ignore the signals");
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGWINCH);
    sigaddset(&blocked, SIGTERM);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Path("c")}}), error);
    h.RunCommand("exec grep -E '^Sig(Ign|Blk)' /proc/self/status > \"$1\"", "signals");
    return Contents(tree.Path("c/signals"));
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  const auto mask_of = [&](const std::string& field) {
    const std::size_t at = report.output.find(field + ":\t");
    return at == std::string::npos
               ? ~0ull
               : std::stoull(report.output.substr(at + field.size() + 2), nullptr, 16);
  };
  const auto bit = [](int sig) { return 1ull << (sig - 1); };
  const unsigned long long reset = bit(SIGINT) | bit(SIGQUIT) | bit(SIGTERM) | bit(SIGHUP) |
                                   bit(SIGWINCH) | bit(SIGTSTP) | bit(SIGTTIN) | bit(SIGTTOU) |
                                   bit(SIGPIPE) | bit(SIGCHLD) | bit(SIGCONT);
  EXPECT_EQ(mask_of("SigIgn") & reset, 0u) << report.output;
  EXPECT_EQ(mask_of("SigBlk") & reset, 0u) << report.output;
  EXPECT_NE(mask_of("SigBlk") & bit(SIGUSR1), 0u) << "other blocked signals stay blocked";
}

// The child gets the controlling terminal as standard input, output and error,
// whatever this program's own are.
TEST_F(ShellTest, ChildRunsOnTheControllingTerminal) {
  const auto report = RunInChild([&] {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return std::string("no pty");
    if (setsid() < 0) return std::string("no session");
    const int tty = open(ptsname(master), O_RDWR);  // the session's controlling terminal now
    const int null = open("/dev/null", O_RDWR);
    for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
    close(tty);
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Path("c")}}), error);
    h.RunCommand("[ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo tty > \"$1\"", "result");
    return Contents(tree.Path("c/result"));
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "tty\n");
}

// Without a controlling terminal the child keeps the descriptors it inherits.
TEST_F(ShellTest, WithoutATerminalTheChildKeepsItsDescriptors) {
  const auto report = RunInChild([&] {
    if (setsid() < 0) return std::string("no session");
    int fds[2];
    if (pipe(fds) != 0) return std::string("no pipe");
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Path("c")}}), error);
    h.RunCommand("echo \"$1\"", "inherited");
    close(STDOUT_FILENO);
    char buf[64];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "inherited\n");
}

// A command run elsewhere would find another file under the name it is given,
// so nothing runs when the shown directory has gone.
TEST_F(ShellTest, NothingRunsWhenTheShownDirectoryIsGone) {
  LinuxHost& h = StartInViewDir();
  rmdir(tree.Path("c/view dir").c_str());
  h.RunCommand("echo ran > \"$1\"", tree.Path("ran"));
  EXPECT_FALSE(Exists(tree.Path("ran")));
  EXPECT_EQ(io.Code, 0);
}

}  // namespace
}  // namespace filedesk

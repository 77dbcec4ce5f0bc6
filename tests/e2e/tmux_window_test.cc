// The real program in a tmux window, a terminal of its own whose alternate
// screen keeps what was drawn there after a resize: what libvterm cannot show.
// Skipped where tmux is not installed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

std::string ShellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One tmux server of its own (its own socket, no configuration file) with one
// window running a shell command; the server ends with the object.
class TmuxWindow {
 public:
  TmuxWindow(int cols, int rows, const std::string& command)
      : tmux_("tmux -L filedesk-test-" + std::to_string(getpid()) + " -f /dev/null") {
    Run("new-session -d -x " + std::to_string(cols) + " -y " + std::to_string(rows) + " " +
        ShellQuoted(command));
  }
  ~TmuxWindow() { Run("kill-server"); }
  TmuxWindow(const TmuxWindow&) = delete;
  TmuxWindow& operator=(const TmuxWindow&) = delete;

  // NOLINTNEXTLINE(cert-env33-c): the test's own command line, no outside input
  static bool Installed() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  void Resize(int cols, int rows) const {
    Run("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
  }
  void SendKeys(const std::string& keys) const { Run("send-keys " + keys); }

  // The window's rows as text, trailing blanks and empty last rows dropped.
  std::string Capture() const {
    std::string text;
    // NOLINTNEXTLINE(cert-env33-c): the test's own command line, its words quoted
    if (FILE* out = popen((tmux_ + " capture-pane -p 2>/dev/null").c_str(), "r")) {
      char buffer[4096];
      for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
      pclose(out);
    }
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Looks at the window every few milliseconds until it shows text.
  bool WaitForText(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (Capture().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

 private:
  void Run(const std::string& args) const {
    [[maybe_unused]] const int status =
        // NOLINTNEXTLINE(cert-env33-c): the test's own command line, its words quoted
        std::system((tmux_ + " " + args + " >/dev/null 2>&1").c_str());
  }

  std::string tmux_;
};

// Started at 70x20, enlarged, a choice made: the window shows only what came
// after the run, nothing of the title picture or the menu.
TEST(TmuxWindow, RunStartedTooSmallLeavesNothingOnTheNormalScreen) {
  if (!TmuxWindow::Installed()) GTEST_SKIP() << "tmux is not installed";
  TempTree tree;
  tree.MakeDir("c");
  const std::string ex = tree.MakeFile("ex.txt", "old\r\n");
  const std::string command = "env FILEDESK_DRIVE_C=" + ShellQuoted(tree.Path("c")) +
                              " LANG=C.UTF-8 LC_ALL=C.UTF-8 " + ShellQuoted(FILEDESK_BINARY) +
                              " S " + ShellQuoted(ex) + "; echo EXIT:$?; exec cat";
  TmuxWindow window(70, 20, command);
  ASSERT_TRUE(window.WaitForText("Please enlarge this terminal")) << window.Capture();
  window.Resize(80, 25);
  ASSERT_TRUE(window.WaitForText("FLAG TXT/ANSi/RiP")) << window.Capture();
  window.SendKeys("Enter");
  ASSERT_TRUE(window.WaitForText("EXIT:0")) << window.Capture();
  EXPECT_EQ(Contents(ex), "**VIEW\r\n");
  std::string capture = window.Capture();
  EXPECT_EQ(capture.substr(0, capture.find("EXIT:0")).find_first_not_of(" \n"), std::string::npos)
      << capture;
}

}  // namespace
}  // namespace filedesk::testing

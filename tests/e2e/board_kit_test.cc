// What a board's own scripts get from the real program: the browser flags files
// with long, accented and blank-holding names on two drives, and
// `filedesk --host-paths` on the exchange file it wrote gives back exactly the
// host paths of those files; and the door script of examples/ run over a
// temporary file area, by each of its ways out.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/browser_screen.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {
namespace {

// The drive dialog, Right `rights` times from A, Enter; meanwhile runs once
// the dialog is up.
void ChooseDrive(PtySession& s, int rights, char letter,
                 const std::function<void()>& meanwhile = {}) {
  s.Send("d");
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return DriveBoxOn(t, 'A'); })) << s.ScreenText();
  if (meanwhile) meanwhile();
  s.Send(std::string(static_cast<std::size_t>(rights), 'M'));
  ASSERT_TRUE(s.WaitFor([&](const PtySession& t) { return DriveBoxOn(t, letter); }))
      << s.ScreenText();
  s.Send("\r");
}

bool BrowserUp(const PtySession& s) { return ListingShown(s, "C:\\"); }

// Drives C and D over a tree whose names hold what the turn into code page 437
// and back must keep: accents, blanks, long names, a leading dash.
class BoardKitTest : public ::testing::Test {
 protected:
  BoardKitTest() {
    for (const char* rel : kFiles) tree.MakeFile(rel, "x");
  }

  // The host path of a file below the tree.
  std::string Host(const std::string& rel) const { return tree.Path(rel); }

  PtyOptions Options(const std::vector<std::string>& args) const {
    PtyOptions options = FiledeskOptions(tree.Path("c"), args);
    options.env["FILEDESK_DRIVE_D"] = tree.Path("d");
    std::erase(options.unset_env, "FILEDESK_DRIVE_D");
    return options;
  }

  static constexpr const char* kFiles[] = {
      "c/a-very-long-file-name-from-linux.txt",
      "c/Caf\u00E9.txt",
      "c/A B.TXT",
      "c/-rf",
      "c/R\u00E9pertoire tr\u00E8s long/Fichier \u00E0 lire.txt",
      "d/READ.ME",
      "d/TWELVE_CHARS",
      "d/\u00C9T\u00C9 99/Na\u00EFve r\u00E9sum\u00E9.doc",
  };

  TempTree tree;
};

TEST_F(BoardKitTest, HostPathsGiveBackExactlyTheFilesTheBrowserFlagged) {
  const std::string exchange = tree.MakeFile("exchange.txt", "less -R\r\n");
  PtySession s(Options({"D", exchange}));
  ASSERT_TRUE(s.WaitFor(BrowserUp)) << s.ScreenText();
  ASSERT_TRUE(Flag(s, "a-very-long-file-name-from-linux.txt", 1));
  ASSERT_TRUE(Flag(s, "Caf\u00E9.txt", 2));
  ASSERT_TRUE(Flag(s, "A B.TXT", 3));
  ASSERT_TRUE(Flag(s, "-rf", 4));
  ASSERT_TRUE(Enter(s, "R\u00E9pertoire tr\u00E8s long", "R\u00E9pertoire tr\u00E8s long"));
  ASSERT_TRUE(Flag(s, "Fichier \u00E0 lire.txt", 5));
  ASSERT_NO_FATAL_FAILURE(ChooseDrive(s, 3, 'D'));
  ASSERT_TRUE(s.WaitFor([](const PtySession& t) { return ListingShown(t, "D:\\"); }))
      << s.ScreenText();
  ASSERT_TRUE(Flag(s, "TWELVE_CHARS", 6));
  ASSERT_TRUE(Flag(s, "READ.ME", 7));
  ASSERT_TRUE(Enter(s, "\u00C9T\u00C9 99", "\u00C9T\u00C9 99"));
  ASSERT_TRUE(Flag(s, "Na\u00EFve r\u00E9sum\u00E9.doc", 8));
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();

  // The exchange file holds code page 437; the host paths hold the host's bytes.
  ASSERT_EQ(Contents(exchange),
            "C:\\a-very-long-file-name-from-linux.txt \r\n"
            "C:\\Caf\x82.txt     \r\n"
            "C:\\A B.TXT      \r\n"
            "C:\\-rf          \r\n"
            "C:\\R\x82pertoire tr\x8As long\\Fichier \x85 lire.txt \r\n"
            "D:\\TWELVE_CHARS \r\n"
            "D:\\READ.ME      \r\n"
            "D:\\\x90T\x90 99\\Na\x8Bve r\x82sum\x82.doc \r\n"
            "**\r\n");
  PtyOptions paths = Options({"--host-paths", exchange});
  paths.stdout_path = tree.Path("paths.txt");
  PtySession p(paths);
  ASSERT_EQ(p.WaitExit(), 0) << p.ScreenText();
  EXPECT_EQ(Contents(tree.Path("paths.txt")), Host(kFiles[0]) + "\n" + Host(kFiles[1]) + "\n" +
                                                  Host(kFiles[2]) + "\n" + Host(kFiles[3]) + "\n" +
                                                  Host(kFiles[4]) + "\n" + Host(kFiles[6]) + "\n" +
                                                  Host(kFiles[5]) + "\n" + Host(kFiles[7]) + "\n");
  // Nothing was drawn: the terminal saw only what standard error would carry.
  EXPECT_EQ(p.Output(), "");
}

// The door script as a board runs it: FILEDESK names the binary, the work
// directory is a fresh one, its standard output goes to a file and its
// standard error stays on the terminal.
class DoorScriptTest : public BoardKitTest {
 protected:
  PtyOptions DoorOptions(const std::string& mode) {
    PtyOptions options = Options({});
    options.argv = {"/bin/sh", std::string(FILEDESK_SOURCE_DIR) + "/examples/filedesk-door.sh",
                    mode, tree.MakeDir("work"), "less -R"};
    options.env["FILEDESK"] = FILEDESK_BINARY;
    options.stdout_path = tree.Path("door-out.txt");
    return options;
  }

  std::string DoorOutput() const { return Contents(tree.Path("door-out.txt")); }

  // The script leaves nothing of its own behind, however it ended.
  void ExpectWorkDirectoryEmpty() const {
    EXPECT_EQ(Listing(tree.Path("work")), std::set<std::string>{});
  }
};

TEST_F(DoorScriptTest, DoneListsTheHostPathsOfTheFlaggedFiles) {
  PtySession s(DoorOptions("D"));
  ASSERT_TRUE(s.WaitFor(BrowserUp)) << s.ScreenText();
  ASSERT_TRUE(Flag(s, "A B.TXT", 1));
  ASSERT_TRUE(Enter(s, "R\u00E9pertoire tr\u00E8s long", "R\u00E9pertoire tr\u00E8s long"));
  ASSERT_TRUE(Flag(s, "Fichier \u00E0 lire.txt", 2));
  s.Send("\033");
  ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
  EXPECT_EQ(DoorOutput(), Host(kFiles[2]) + "\n" + Host(kFiles[4]) + "\n");
  ExpectWorkDirectoryEmpty();
}

TEST_F(DoorScriptTest, NoResultsWhenTheRunStopsOnADiskError) {
  PtySession s(DoorOptions("D"));
  ASSERT_TRUE(s.WaitFor(BrowserUp)) << s.ScreenText();
  ASSERT_TRUE(Flag(s, "A B.TXT", 1));
  // D answers the dialog's probe and is gone by the time it is chosen.
  ASSERT_NO_FATAL_FAILURE(ChooseDrive(s, 3, 'D', [&] {
    ASSERT_EQ(std::rename(tree.Path("d").c_str(), tree.Path("d-gone").c_str()), 0);
  }));
  ASSERT_EQ(s.WaitExit(), 1) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("DiSK ERR0R - MAYBE iLLEGAL DRiVE 0R PATH!"), std::string::npos);
  EXPECT_NE(s.ScreenText().find("filedesk-door.sh: filedesk wrote no results"), std::string::npos)
      << s.ScreenText();
  EXPECT_EQ(DoorOutput(), "");
  ExpectWorkDirectoryEmpty();
}

TEST_F(DoorScriptTest, BrokenOffByCtrlC) {
  PtySession s(DoorOptions("D"));
  ASSERT_TRUE(s.WaitFor(BrowserUp)) << s.ScreenText();
  ASSERT_TRUE(Flag(s, "A B.TXT", 1));
  s.Send("\003");
  ASSERT_EQ(s.WaitExit(), 255) << s.ScreenText();
  EXPECT_NE(s.ScreenText().find("filedesk-door.sh: the sysop broke off; no results"),
            std::string::npos)
      << s.ScreenText();
  EXPECT_EQ(DoorOutput(), "");
  ExpectWorkDirectoryEmpty();
}

}  // namespace
}  // namespace filedesk::testing

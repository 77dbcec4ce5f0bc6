// The exchange file as the board sees it, headless on real files: the viewer
// command read at start, the exact bytes of the browser's results and of the
// menu's keywords, where they go, and what happens when they cannot be written.
#include "frame/exchange_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/startup.h"
#include "console/key_codes.h"
#include "tests/support/child_process.h"
#include "tests/support/key_script.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_tree.h"

namespace filedesk {
namespace {

using testing::Contents;
using testing::Listing;
using testing::OptionsWithDrives;
using testing::ProgramFixture;
using testing::RunInChild;
using testing::RunUnprivileged;
using testing::ScriptCalibration;
using testing::ScriptKeys;
using testing::TempTree;
using testing::TestHost;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st;
}

// A flag list whose total is bytes: one path, C:\X, flagged with that size.
FlagList OnePathTotalling(std::int64_t bytes) {
  FlagList flags;
  flags.Add("C:\\X", bytes);
  return flags;
}

struct ViewerCase {
  const char* name;
  std::optional<std::string> bytes;  // nothing: no such file
  std::string rel = "ex.txt";
  std::string command;
  bool error_left = false;
};

TEST(ReadViewerCommand, TakesTheFirstLineOfTheExchangeFile) {
  const ViewerCase cases[] = {
      {"CrLf", "less -R\r\n**\r\n", "ex.txt", "less -R"},
      {"LongLineCutAt255", std::string(300, 'x') + "\r\nsecond\r\n", "ex.txt",
       std::string(255, 'x')},
      {"Byte26",
       "view\x1A"
       "more\r\n",
       "ex.txt", "view"},
      {"CrAlone", "view\rmore", "ex.txt", "view"},
      // A LF ends the command too (a board on Linux writes LF line ends), and
      // so does a NUL: the shell would run what follows as a command of its own.
      {"Lf", "view\n", "ex.txt", "view"},
      {"CrLf", "view\r\n", "ex.txt", "view"},
      {"LfThenSecondLine", "view\nsecond\r\n", "ex.txt", "view"},
      {"LfFirst", "\nview\r\n", "ex.txt", ""},
      {"LfAfter255", std::string(300, 'y') + "\nz", "ex.txt", std::string(255, 'y')},
      {"Nul", std::string("view\0rm -rf x\r\n", 15), "ex.txt", "view"},
      {"NoLineEnd", "type", "ex.txt", "type"},
      {"NulBytesOnly", std::string(4096, '\0'), "ex.txt", ""},
      {"Byte26First", "\x1Aview\r\n", "ex.txt", ""},
      {"TenMegabyteLine", std::string(10 << 20, 'x'), "ex.txt", std::string(255, 'x')},
      {"Empty", "", "ex.txt", ""},
      {"Missing", std::nullopt, "ex.txt", "", true},
      {"MissingDirectory", std::nullopt, "nodir/ex.txt", "", true},
  };
  for (const ViewerCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
    f.p.session.ExchangeFile = c.bytes ? tree.MakeFile(c.rel, *c.bytes) : tree.Path(c.rel);
    ReadViewerCommand(f.p);
    EXPECT_EQ(f.p.session.ViewerCommand, c.command);
    EXPECT_EQ(f.io.Code != 0, c.error_left) << "nothing takes the error at start";
    if (c.bytes) {
      EXPECT_EQ(Contents(f.p.session.ExchangeFile), *c.bytes);
    } else {
      EXPECT_EQ(Listing(tree.Root()), std::set<std::string>{}) << "nothing is created";
    }
  }
}

struct StreamCase {
  const char* name;
  std::string first;   // what comes first
  std::size_t filler;  // then this many more bytes of 'f', with no line end
  std::string command;
  friend void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }
};

// The same first lines on each kind of stream: the command ends at its line
// end or after 255 characters, however much more follows.
const StreamCase kStreamCases[] = {
    {"LfThenMore", "less -R\n", 10 << 20, "less -R"},
    {"NulThenMore", std::string("less\0", 5), 10 << 20, "less"},
    {"CrThenMore", "less -R\r", 10 << 20, "less -R"},
    {"LongLine", "", 10 << 20, std::string(255, 'f')},
};

class CommandFromAStream : public ::testing::TestWithParam<StreamCase> {};

// From a FIFO whose writer sends 10 MB: the read stops once the command is
// known, so the writer, its reader gone, is stopped long before it is through.
TEST_P(CommandFromAStream, FifoIsReadNoFurtherThanTheCommand) {
  const StreamCase& c = GetParam();
  TempTree tree;
  const std::string fifo = tree.Path("ex.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = c.first + std::string(c.filler, 'f');
  const auto report = RunInChild([&] {
    if (signal(SIGPIPE, SIG_IGN) == SIG_ERR) return std::string("cannot ignore SIGPIPE");
    alarm(30);  // reading it all takes seconds, not this
    std::size_t sent = 0;
    std::thread writer([&] {
      const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
      while (sent < bytes.size()) {
        const ssize_t n =
            write(fd, bytes.data() + sent, std::min<std::size_t>(65536, bytes.size() - sent));
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      close(fd);
    });
    ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
    f.p.session.ExchangeFile = fifo;
    ReadViewerCommand(f.p);
    writer.join();
    return f.p.session.ViewerCommand + "|" +
           (sent < bytes.size() / 10 ? "stopped" : std::to_string(sent)) + "|" +
           std::to_string(f.io.Code);
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, c.command + "|stopped|0");
}

// From standard input, a pipe here: the command and its line end are taken,
// and what follows stays for whoever reads standard input next (the rest of a
// line cut at 255 characters too: the reading stops at the command).
TEST_P(CommandFromAStream, StandardInputGivesUpOnlyTheCommandLine) {
  const StreamCase& c = GetParam();
  const std::string rest = "next line\r\n";
  const std::string line = c.first.empty() ? std::string(300, 'f') + "\n" : c.first;
  const auto report = RunInChild([&] {
    alarm(30);
    int fds[2];
    if (pipe(fds) != 0) return std::string("no pipe");
    const std::string bytes = line + rest;
    if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      return std::string("short write");
    close(fds[1]);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    TempTree tree;
    ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
    ReadViewerCommand(f.p);
    char left[128];
    const ssize_t n = read(STDIN_FILENO, left, sizeof left);
    return f.p.session.ViewerCommand + "|" + std::string(left, n > 0 ? n : 0) + "|" +
           std::to_string(f.io.Code);
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  const std::size_t taken = c.command.size() + (c.first.empty() ? 0 : 1);
  EXPECT_EQ(report.output, c.command + "|" + line.substr(taken) + rest + "|0");
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandFromAStream, ::testing::ValuesIn(kStreamCases),
                         [](const auto& param_info) { return param_info.param.name; });

// /dev/zero as the exchange file: its first byte, a NUL, ends the command, so
// the read returns at once, the command is empty and V runs nothing.
TEST(ReadViewerCommand, DeviceOfEndlessNulsGivesAnEmptyCommandAtOnce) {
  TempTree tree;
  tree.MakeFile("c/FILE.TXT", "x");
  const auto report = RunInChild([&] {
    alarm(10);  // a read that went on would never end
    ProgramFixture f(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
    ScriptCalibration(f.host);
    ScriptKeys(f.term, "3d");  // FILE.TXT
    f.term.Keys("V");
    f.term.Key(kKeyEsc);
    const ProgramExit exit = RunProgram(f.p, {"D", "/dev/zero"});
    return std::to_string(f.p.session.ViewerCommand.size()) + "|" +
           std::to_string(f.host.commands.size()) + "|" + std::to_string(exit.Code) + exit.Error;
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "0|0|0");
}

// The example run in upload mode: FROG.ZIP (700 bytes) flagged in C:\GAMES\NEW,
// then READ.ME (250 bytes) in the root. The file is replaced (a new inode) and
// keeps its permission bits.
TEST(BrowserResults, FlaggedPathsInOrderThenTheEndLineAndInUploadTheTotal) {
  struct Case {
    const char* word;
    std::string expected;
  };
  const std::string paths = "C:\\GAMES\\NEW\\FROG.ZIP     \r\nC:\\READ.ME      \r\n";
  const Case cases[] = {
      {"Upload", paths + "**\r\n950\r\n"},
      {"download", paths + "**\r\n"},
      {"View", paths + "**\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    TempTree tree;
    tree.MakeFile("c/GAMES/NEW/FROG.ZIP", std::string(700, 'f'));
    tree.MakeFile("c/READ.ME", std::string(250, 'r'));
    const std::string ex = tree.MakeFile("board/ex.txt", "viewer\r\n");
    tree.SetMode("board/ex.txt", 0604);
    const ino_t old_inode = StatOf(ex).st_ino;
    ProgramFixture f(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
    ScriptCalibration(f.host);
    ScriptKeys(f.term, "d");  // GAMES
    f.term.Keys("\r");
    ScriptKeys(f.term, "3d");  // past "." and ".." to NEW
    f.term.Keys("\r");
    ScriptKeys(f.term, "3d");  // FROG.ZIP
    f.term.Keys(" ");
    f.term.Extended(kScanHome);  // the root entry
    f.term.Keys("\r");
    ScriptKeys(f.term, "2d");  // past GAMES to READ.ME
    f.term.Keys(" ");
    f.term.Key(kKeyEsc);

    const ProgramExit exit = RunProgram(f.p, {c.word, ex});

    EXPECT_EQ(exit.Code, 0);
    EXPECT_EQ(exit.Error, "");
    EXPECT_TRUE(f.term.ScriptDone());
    EXPECT_EQ(Contents(ex), c.expected);
    EXPECT_EQ(StatOf(ex).st_mode & 07777, 0604u);
    EXPECT_NE(StatOf(ex).st_ino, old_inode);
    EXPECT_EQ(Listing(tree.Path("board")), std::set<std::string>{"ex.txt"});
  }
}

// The total is written as the number it is: 64-bit, and with a minus sign
// should it ever be negative; only upload mode writes it.
TEST(BrowserResults, TotalInDecimalInUploadModeOnly) {
  struct Case {
    RunMode mode;
    std::int64_t bytes;
    std::string expected;
  };
  const Case cases[] = {
      {ModeUpload, 0, "C:\\X\r\n**\r\n0\r\n"},
      {ModeUpload, -5, "C:\\X\r\n**\r\n-5\r\n"},
      {ModeUpload, 5'000'000'000, "C:\\X\r\n**\r\n5000000000\r\n"},
      {ModeView, 5'000'000'000, "C:\\X\r\n**\r\n"},
      {ModeDownload, 1024, "C:\\X\r\n**\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    TempTree tree;
    ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
    f.p.session.ExchangeFile = tree.MakeFile("ex.txt", "viewer\r\n");
    f.p.session.Mode = c.mode;
    f.p.session.Flags = OnePathTotalling(c.bytes);
    const auto exit =
        f.RunToExit([&] { WriteResultsAndQuit(f.p, BrowserResultLines(f.p.session)); });
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->Code, 0);
    EXPECT_EQ(Contents(f.p.session.ExchangeFile), c.expected);
  }
}

TEST(MenuResults, EachItemWritesItsKeywordLine) {
  const char* const keywords[] = {"**VIEW", "**DL", "**UL", "**EDIT", "**!"};
  for (int item = 1; item <= 5; ++item) {
    SCOPED_TRACE(item);
    TempTree tree;
    const std::string ex = tree.MakeFile("ex.txt", "viewer\r\nold\r\n");
    ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
    ScriptKeys(f.term, std::to_string(item - 1) + "d");
    f.term.Keys("\r");
    const ProgramExit exit = RunProgram(f.p, {"S", ex});
    EXPECT_EQ(exit.Code, 0);
    EXPECT_EQ(exit.Error, "");
    EXPECT_EQ(Contents(ex), std::string(keywords[item - 1]) + "\r\n");
  }
}

// A relative name means the file read at start, wherever the browser went: to
// another directory and then another drive. The process never changes its own
// working directory.
TEST(BrowserResults, RelativeNameStillNamesTheFileReadAtStart) {
  TempTree tree;
  tree.MakeDir("c/GAMES");
  tree.MakeFile("d/X.TXT", "xx");
  tree.MakeFile("board/ex.txt", "viewer\r\n");
  const auto report = RunInChild([&] {
    if (chdir(tree.Path("board").c_str()) != 0) return std::string("no chdir");
    ProgramFixture f(OptionsWithDrives({{'C', tree.Path("c")}, {'D', tree.Path("d")}}));
    ScriptCalibration(f.host);
    ScriptKeys(f.term, "d");
    f.term.Keys("\r");  // into C:\GAMES
    f.term.Keys("D");
    for (int i = 0; i < 3; ++i) f.term.Extended(kScanRight);  // A, B, C, D
    f.term.Keys("\r");                                        // D:\ .
    ScriptKeys(f.term, "d");
    f.term.Keys(" ");
    f.term.Key(kKeyEsc);
    const ProgramExit exit = RunProgram(f.p, {"D", "ex.txt"});
    char cwd[4096];
    const std::string now = getcwd(cwd, sizeof cwd) ? cwd : "?";
    return std::to_string(exit.Code) + "|" + exit.Error + "|" + f.host.GetCurrentDir()[0] + "|" +
           (now == tree.Path("board") ? "same cwd" : now);
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "0||D|same cwd");
  EXPECT_EQ(Contents(tree.Path("board/ex.txt")), "D:\\X.TXT        \r\n**\r\n");
  EXPECT_EQ(Listing(tree.Path("c/GAMES")), std::set<std::string>{});
  EXPECT_EQ(Listing(tree.Path("d")), std::set<std::string>{"X.TXT"});
}

// A failure still pending from earlier has nothing to do with the results: it
// silences neither the writing nor the exit code.
TEST(BrowserResults, PendingUnrelatedErrorDoesNotSilenceThem) {
  TempTree tree;
  ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
  f.p.session.ExchangeFile = tree.MakeFile("ex.txt", "viewer\r\n");
  f.p.session.Mode = ModeUpload;
  f.p.session.Flags.Add("C:\\A.TXT        ", 3);
  f.host.ChangeDir("NOWHERE");
  ASSERT_NE(f.io.Code, 0);
  const auto exit = f.RunToExit([&] { WriteResultsAndQuit(f.p, BrowserResultLines(f.p.session)); });
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->Code, 0);
  EXPECT_EQ(exit->Error, "");
  EXPECT_EQ(Contents(f.p.session.ExchangeFile), "C:\\A.TXT        \r\n**\r\n3\r\n");
}

// The name comes from the command line in the host's own form and is used as
// it is: a name in UTF-8, or one that is not UTF-8 at all, is read and replaced
// exactly, and no other file appears.
TEST(ExchangeFileName, NonAsciiNameIsTheFileItNames) {
  TempTree tree;
  tree.MakeDir("c");
  const std::string ex = tree.MakeFile("b\xC3\xB6rse/ex.txt", "viewer\r\n");
  ProgramFixture f(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  ScriptCalibration(f.host);
  f.term.Key(kKeyEsc);
  const ProgramExit exit = RunProgram(f.p, {"U", ex});
  EXPECT_EQ(exit.Code, 0) << exit.Error;
  EXPECT_EQ(f.p.session.ViewerCommand, "viewer");
  EXPECT_EQ(Contents(ex), "**\r\n0\r\n");

  for (const std::string& leaf : {std::string("\xE2\x82\xAC.txt"), std::string("caf\xE9.txt")}) {
    SCOPED_TRACE(leaf);
    ProgramFixture menu(OptionsWithDrives({{'C', tree.Path("c")}}));
    menu.term.Keys("\r");
    const ProgramExit chosen = RunProgram(menu.p, {"S", tree.Path(leaf)});
    EXPECT_EQ(chosen.Code, 0) << chosen.Error;
    EXPECT_EQ(Contents(tree.Path(leaf)), "**VIEW\r\n");
  }
  EXPECT_EQ(Listing(tree.Root()),
            (std::set<std::string>{"b\xC3\xB6rse", "c", "\xE2\x82\xAC.txt", "caf\xE9.txt"}));
}

// A long name is not cut: the file named is the file read and replaced.
TEST(ExchangeFileName, LongNameIsNotCut) {
  TempTree tree;
  tree.MakeDir("c");
  const std::string ex =
      tree.MakeFile(std::string(150, 'd') + "/" + std::string(150, 'e') + ".txt", "viewer\r\n");
  ASSERT_GT(ex.size(), 255u);
  ProgramFixture f(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  ScriptCalibration(f.host);
  f.term.Key(kKeyEsc);
  const ProgramExit exit = RunProgram(f.p, {"D", ex});
  EXPECT_EQ(exit.Code, 0) << exit.Error;
  EXPECT_EQ(f.p.session.ViewerCommand, "viewer");
  EXPECT_EQ(Contents(ex), "**\r\n");
  EXPECT_EQ(Listing(tree.Path(std::string(150, 'd'))),
            std::set<std::string>{std::string(150, 'e') + ".txt"});
}

// No name, standard input a terminal, and the line typed before the program
// began to read it: the terminal has already turned that Enter into a line
// feed, which must still end the line rather than wait for another Enter.
TEST(ReadViewerCommand, LineTypedAheadOnATerminalEndsAtItsEnter) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  ASSERT_EQ(write(master, "less -R\r", 8), 8);
  TempTree tree;
  const auto report = RunInChild([&] {
    dup2(slave, STDIN_FILENO);
    alarm(10);  // a read that waits for a second Enter never ends
    ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
    ReadViewerCommand(f.p);
    return f.p.session.ViewerCommand + "|" + std::to_string(f.io.Code);
  });
  close(slave);
  close(master);
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "less -R|0");
}

constexpr char kWriteHint[] =
    "; nothing was written: check that the board's user may write the file and its directory, "
    "and the free space";

struct UnwritableCase {
  const char* name;
  std::string path;
  std::string reason;
  std::string shown = path;  // the path as the line shows it
};

// Results that cannot be written: exit code 1, one line saying which file and
// why, and the old file exactly as it was.
TEST(BrowserResults, ThatCannotBeWrittenEndWithCode1AndOneLine) {
  TempTree tree;
  const UnwritableCase cases[] = {
      {"MissingDirectory", tree.Path("missing/ex.txt"), "No such file or directory"},
      {"Full", "/dev/full", "No space left on device"},
      {"ADirectory", tree.MakeDir("adir"), "Is a directory"},
      // A board's log takes the line as one line whatever the name holds.
      {"LineFeedInTheName", tree.Path("new\nline/ex.txt"), "No such file or directory",
       tree.Path("new?line/ex.txt")},
  };
  for (const UnwritableCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
    f.p.session.ExchangeFile = c.path;
    f.p.session.Mode = ModeUpload;
    const auto exit =
        f.RunToExit([&] { WriteResultsAndQuit(f.p, BrowserResultLines(f.p.session)); });
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(exit->Code, 1);
    EXPECT_EQ(exit->Farewell, "");
    EXPECT_EQ(exit->Error,
              "filedesk: cannot write the results to " + c.shown + ": " + c.reason + kWriteHint);
  }
  EXPECT_EQ(Listing(tree.Root()), std::set<std::string>{"adir"});
  EXPECT_EQ(Listing(tree.Path("adir")), std::set<std::string>{});
}

// As a user whom permissions stop, through the whole menu run: the directory
// may not be written, so no new file can be made beside the exchange file,
// but the file itself may be: it is written in place, and the run is done.
TEST(MenuResults, WritableFileInAReadOnlyDirectoryIsWrittenInPlace) {
  TempTree tree;
  const std::string ex = tree.MakeFile("ro/ex.txt", "viewer\r\nold\r\n");
  tree.SetMode("ro/ex.txt", 0666);
  tree.SetMode("ro", 0555);
  const auto report = RunUnprivileged([&] {
    ProgramFixture f(OptionsWithDrives({{'C', tree.Root()}}));
    f.term.Keys("\r");
    const ProgramExit exit = RunProgram(f.p, {"S", ex});
    return std::to_string(exit.Code) + "|" + exit.Farewell + "|" + exit.Error;
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(report.output, "0||");
  EXPECT_EQ(Contents(ex), "**VIEW\r\n");
  EXPECT_EQ(Listing(tree.Path("ro")), std::set<std::string>{"ex.txt"});
}

}  // namespace
}  // namespace filedesk

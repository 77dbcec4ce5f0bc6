// filedesk --host-paths headless: each line of a results file as the host path
// of the file it names or the reason it names none, over real temporary drives,
// and whole results files through real file descriptors: what goes to standard
// output byte for byte, what goes to standard error, the exit code.
#include "app/host_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <ostream>

#include <gtest/gtest.h>

#include "base/unique_fd.h"
#include "tests/support/temp_tree.h"

namespace filedesk {
namespace {

using testing::Contents;
using testing::Pieces;
using testing::TempTree;

// Drive C at "c/" given with a trailing slash, D at "d", E mapped to a
// directory that is not there.
DriveMap TestDrives(TempTree& tree) {
  DriveMap map;
  // Roots is indexed by letter distance from A, so C is slot 2. With the slash already on the
  // root, C:\READ.ME has to come out as c/READ.ME under the tree, not c//READ.ME; drive D covers
  // the join without it.
  map.Roots['C' - 'A'] = tree.MakeDir("c") + "/";
  map.Roots['D' - 'A'] = tree.MakeDir("d");
  // Path only names the place, while MakeDir creates it. That gives a drive that is mapped but
  // absent, and the cases expect the same "does not exist" reason for it as for the unmapped Q.
  map.Roots['E' - 'A'] = tree.Path("missing");
  return map;
}

// GoogleTest builds a new fixture for each test, so files made by one case are not in the way of
// the next. A case that expects a missing file depends on this.
class HostPathsTest : public ::testing::Test {
 protected:
  // The directory behind DirectoryIsNoFlaggedFile, which names something that exists and still
  // must be refused. SetUp runs after the members are constructed, so drive D's directory is
  // already there.
  void SetUp() override { tree.MakeDir("d/SUB"); }
  TempTree tree;
  // Members are initialised in declaration order and TestDrives creates directories inside the
  // tree, so this must stay below it.
  DrivePaths drives{TestDrives(tree)};
};

// A case fills either path or why, never both: an empty why is what tells the test to expect
// success.
struct LineCase {
  // Becomes the last part of the test's name, so it must be unique in its suite and made of
  // letters and digits only.
  const char* name;
  // A std::string rather than a char pointer, because NulInAName holds a zero byte in the middle.
  // That case passes the length 16 explicitly: three bytes of drive prefix, A, the zero, B and ten
  // blanks.
  std::string line;
  std::string path;  // below the tree's root; empty when the line names no file
  std::string why;   // a part of the reason, when it names none
  // GoogleTest finds this by argument-dependent lookup and prints the short name for a failing
  // case in place of the raw bytes of the line.
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class HostPathOfLineTest : public HostPathsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(HostPathOfLineTest, GivesTheHostPathOrWhyNot) {
  const LineCase& c = GetParam();
  // The function looks at the disk and refuses names that do not exist, so a success case needs
  // its file first. Refusal cases create nothing, which is what makes GONE.TXT a missing file.
  if (c.why.empty()) tree.MakeFile(c.path, "x");
  const HostPathOrWhy got = HostPathOfLine(c.line, drives);
  if (c.why.empty()) {
    EXPECT_EQ(got.Path, tree.Path(c.path));
    // Both fields are checked on both branches, since a caller tells success from refusal by which
    // of the two is empty.
    EXPECT_EQ(got.Why, "");
  } else {
    EXPECT_EQ(got.Path, "");
    // Only a part of the reason is compared, because some reasons go on with a path under the
    // temporary root; the full text is streamed out when the part is not found.
    EXPECT_NE(got.Why.find(c.why), std::string::npos) << got.Why;
  }
}

// Used in two ways: as a part to search for in the line cases, and as the exact rest of the
// message, after file name and line number, in the file cases. A change of wording must therefore
// match to the last character.
constexpr const char* kNotAPath =
    "not a flagged path: it does not begin with a drive letter, a colon and a backslash; give it "
    "the exchange file as modes V, D and U leave it";
constexpr const char* kNoEndLine =
    "the results end without the ** line; the browser wrote none into it (its exit code was not "
    "0), or it was cut short";

// Short names are padded to 12 columns plus one blank, so FROG.ZIP has five blanks after it and a
// 12-character name has one. High bytes are code page 437: 0x82 is é and becomes C3 A9, 0xFF is
// the non-breaking blank and becomes C2 A0. The DEL case splits its literals because a hex escape
// swallows every hex digit after it, and B is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostPathOfLineTest,
    ::testing::Values(
        LineCase{"ShortNamePadBlanksDropped", "C:\\GAMES\\NEW\\FROG.ZIP     ",
                 "c/GAMES/NEW/FROG.ZIP", ""},
        LineCase{"RootFileOneSlashAfterTheRoot", "C:\\READ.ME      ", "c/READ.ME", ""},
        LineCase{"TwelveCharactersOneBlank", "C:\\TWELVE_CHARS ", "c/TWELVE_CHARS", ""},
        LineCase{"LongNameItsOneBlankDropped", "D:\\a-very-long-file-name-from-linux.txt ",
                 "d/a-very-long-file-name-from-linux.txt", ""},
        LineCase{"BlanksInsideStay", "D:\\Annual report 2025.txt ", "d/Annual report 2025.txt", ""},
        LineCase{"LeadingBlankStays", "D:\\ LEAD.TXT    ", "d/ LEAD.TXT", ""},
        LineCase{"AccentsBackToUtf8", "D:\\Caf\x82.txt     ", "d/Caf\xC3\xA9.txt", ""},
        LineCase{"NonBreakingBlankIsNoPad", "D:\\END\xFF         ", "d/END\xC2\xA0", ""},
        LineCase{"DelStaysAsItIs",
                 "D:\\A\x7F"
                 "B          ",
                 "d/A\x7F"
                 "B",
                 ""},
        LineCase{"NoPadAtAll", "C:\\READ.ME", "c/READ.ME", ""},
        LineCase{"SmallDriveLetter", "c:\\READ.ME      ", "c/READ.ME", ""},
        LineCase{"ViewerCommandLine", "less -R", "", kNotAPath},
        LineCase{"EmptyLine", "", "", kNotAPath},
        LineCase{"NoBackslash", "C:READ.ME      ", "", kNotAPath},
        LineCase{"SlashForBackslash", "C:/READ.ME      ", "", kNotAPath},
        LineCase{"DigitForLetter", "1:\\READ.ME      ", "", kNotAPath},
        LineCase{"LeadingBlank", " C:\\READ.ME      ", "", kNotAPath},
        LineCase{"TotalOfModeU", "950", "", kNotAPath},
        LineCase{"UnmappedDrive", "Q:\\READ.ME      ", "", "drive Q: does not exist"},
        LineCase{"MappedDriveWithoutDirectory", "E:\\READ.ME      ", "", "drive E: does not exist"},
        LineCase{"DriveAlone", "C:\\             ", "", "names no file"},
        LineCase{"ParentStepsLeaveNoRoot", "C:\\..\\..\\etc\\passwd ", "", "\"..\""},
        LineCase{"DotStep", "C:\\GAMES\\.\\FROG.ZIP     ", "", "\"..\""},
        LineCase{"EmptyStep", "C:\\GAMES\\\\FROG.ZIP     ", "", "empty step"},
        LineCase{"TrailingBackslash", "C:\\GAMES\\", "", "empty step"},
        LineCase{"SlashInAName", "C:\\GAMES/../../x      ", "", "slash"},
        LineCase{"TabInAName", "C:\\A\tB          ", "", "control character"},
        LineCase{"CrInAName", "C:\\A\rB          ", "", "control character"},
        LineCase{"NulInAName", std::string("C:\\A\0B          ", 16), "", "control character"},
        LineCase{"FileDeletedSinceItWasFlagged", "C:\\GONE.TXT     ", "",
                 "names no existing file: "},
        LineCase{"NameTurnedToAnotherHostName", "C:\\Caf\x82.txt     ", "",
                 "names no existing file: "},
        LineCase{"DirectoryIsNoFlaggedFile", "D:\\SUB          ", "", "it is not a file"}),
    [](const auto& param_info) { return param_info.param.name; });

// Directories with long, accented and blank-holding names resolve to the
// directory on disk that the browser listed them from.
TEST_F(HostPathsTest, DirectoriesWithLongAndAccentedNamesResolveToTheirHostDirectory) {
  // MakeFile returns the full host path, which serves as the expected value below, so the UTF-8
  // spelling is written only once.
  const std::string file = tree.MakeFile(
      "d/R\xC3\xA9pertoire tr\xC3\xA8s long/\xC3\x89t\xC3\xA9 1999/Na\xC3\xAFve.txt", "x");
  // The same path in code page 437, one byte for each accented letter: 0x82 é, 0x8A è, 0x90 É,
  // 0x8B ï. The blanks inside the directory names must survive while the four at the end are
  // dropped.
  const HostPathOrWhy got =
      HostPathOfLine("D:\\R\x82pertoire tr\x8As long\\\x90t\x82 1999\\Na\x8Bve.txt    ", drives);
  EXPECT_EQ(got.Why, "");
  EXPECT_EQ(got.Path, file);
  EXPECT_EQ(Contents(got.Path), "x");
}

// With the root "/" a plain join would give "//etc/hostname". No temporary tree can stand at the
// host's root, so the test uses the machine's own /etc/hostname, which has to exist for a path to
// be returned.
TEST(HostPathOfLine, DriveCAtTheHostRootGivesOneSlash) {
  DriveMap map;
  map.Roots['C' - 'A'] = "/";
  const HostPathOrWhy got = HostPathOfLine("C:\\etc\\hostname    ", DrivePaths(map));
  EXPECT_EQ(got.Path, "/etc/hostname");
}

// One whole run: the bytes fed in, the exact bytes expected on each output, and the exit code,
// which is 1 as soon as one error is reported, even if other lines gave paths.
struct FileCase {
  const char* name;
  std::string input;
  std::string out;  // "@" stands for the tree's root
  // Whole lines in the order they are written, without their line ends; "@" is expanded here too.
  std::vector<std::string> errors;
  int code;
  friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }
};

class PrintHostPathsTest : public HostPathsTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  // The root differs from run to run, so the case table cannot spell it out. Each "@" is replaced,
  // which means no expected text can contain a literal one.
  std::string WithRoot(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '@' ? tree.Root() : std::string(1, c);
    return out;
  }
};

TEST_P(PrintHostPathsTest, PrintsThePathsAndComplainsLineByLine) {
  const FileCase& c = GetParam();
  // Every case gets the same four files, so a path missing from the output is due to the input
  // line, not to the disk.
  for (const char* file : {"c/GAMES/NEW/FROG.ZIP", "c/READ.ME", "d/A B.TXT", "d/Y.TXT"})
    tree.MakeFile(file, "x");
  const UniqueFd in(open(tree.MakeFile("results.txt", c.input).c_str(), O_RDONLY));
  const UniqueFd out(open(tree.Path("out.txt").c_str(), O_WRONLY | O_CREAT, 0600));
  const UniqueFd err(open(tree.Path("err.txt").c_str(), O_WRONLY | O_CREAT, 0600));
  ASSERT_TRUE(in && out && err);
  // Input is read from the descriptor; the name passed beside it is what the messages show, hence
  // the "filedesk: results.txt:" prefix in the tables.
  EXPECT_EQ(PrintHostPaths(in.get(), "results.txt", drives, out.get(), err.get()), c.code);
  // Read back by path while the descriptors are still open, so everything must have been written
  // by the time the call returns.
  EXPECT_EQ(Contents(tree.Path("out.txt")), WithRoot(c.out));
  std::vector<std::string> errors;
  for (const std::string& line : c.errors) errors.push_back(WithRoot(line));
  EXPECT_EQ(Pieces(Contents(tree.Path("err.txt")), '\n'), errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintHostPathsTest,
    ::testing::Values(
        FileCase{"ModeUResultsTotalNotRead",
                 "C:\\GAMES\\NEW\\FROG.ZIP     \r\nC:\\READ.ME      \r\n**\r\n950\r\n",
                 "@/c/GAMES/NEW/FROG.ZIP\n@/c/READ.ME\n",
                 {},
                 0},
        FileCase{"LfAloneEndsALineToo", "D:\\A B.TXT     \n**\n", "@/d/A B.TXT\n", {}, 0},
        FileCase{"EmptyList", "**\r\n", "", {}, 0},
        FileCase{"EmptyListOfModeU", "**\r\n0\r\n", "", {}, 0},
        FileCase{"EndLineWithoutLineEnd", "C:\\READ.ME      \r\n**", "@/c/READ.ME\n", {}, 0},
        FileCase{"StopsAtTheEndLine", "**\r\nless -R\r\nQ:\\X.TXT\r\n", "", {}, 0},
        FileCase{
            "BadLinesNamedTheOthersPrinted",
            "C:\\READ.ME      \r\nQ:\\X.TXT         \r\nless -R\r\nD:\\Y.TXT         \r\n**\r\n",
            "@/c/READ.ME\n@/d/Y.TXT\n",
            {"filedesk: results.txt: line 2: drive Q: does not exist; set FILEDESK_DRIVE_Q to its "
             "directory, as the browser had it",
             std::string("filedesk: results.txt: line 3: ") + kNotAPath},
            1},
        FileCase{"MissingFileNamedTheOthersPrinted",
                 "C:\\READ.ME      \r\nC:\\GONE.TXT     \r\nD:\\Y.TXT         \r\n**\r\n",
                 "@/c/READ.ME\n@/d/Y.TXT\n",
                 {"filedesk: results.txt: line 2: names no existing file: @/c/GONE.TXT: No such "
                  "file or directory; it was deleted since it was flagged, or the drive variables "
                  "differ from the browser's"},
                 1},
        FileCase{"StillTheViewerCommand",
                 "less -R\r\n",
                 "",
                 {std::string("filedesk: results.txt: line 1: ") + kNotAPath,
                  std::string("filedesk: results.txt: line 2: ") + kNoEndLine},
                 1},
        FileCase{
            "EmptyFile", "", "", {std::string("filedesk: results.txt: line 1: ") + kNoEndLine}, 1},
        FileCase{"CutShort",
                 "C:\\READ.ME      \r\nC:\\GAMES\\NEW\\FROG.ZIP",
                 "@/c/READ.ME\n@/c/GAMES/NEW/FROG.ZIP\n",
                 {std::string("filedesk: results.txt: line 3: ") + kNoEndLine},
                 1},
        FileCase{"StarsWithBlanksAreNoEndLine",
                 "** \r\n",
                 "",
                 {std::string("filedesk: results.txt: line 1: ") + kNotAPath,
                  std::string("filedesk: results.txt: line 2: ") + kNoEndLine},
                 1}),
    [](const auto& param_info) { return param_info.param.name; });

// No line the browser writes is longer than a host path and a name with its
// pad: a longer one is refused with its number and ends the reading, however
// much follows, and one just within the cap is still read as a line.
TEST_F(HostPathsTest, LineLongerThanTheBrowserWritesEndsTheReading) {
  tree.MakeFile("c/READ.ME", "x");
  // Three bytes of drive prefix and the rest in letters make exactly kHostPathsLineMax bytes, the
  // longest line still accepted.
  const std::string within = "C:\\" + std::string(kHostPathsLineMax - 3, 'A');
  const std::string input = "C:\\READ.ME      \r\n" + within + "\r\nC:\\READ.ME\r\n" +
                            std::string(16 << 20, 'B') + "\r\nC:\\READ.ME\r\n**\r\n";
  const UniqueFd in(open(tree.MakeFile("results.txt", input).c_str(), O_RDONLY));
  const UniqueFd out(open(tree.Path("out.txt").c_str(), O_WRONLY | O_CREAT, 0600));
  const UniqueFd err(open(tree.Path("err.txt").c_str(), O_WRONLY | O_CREAT, 0600));
  ASSERT_TRUE(in && out && err);
  EXPECT_EQ(PrintHostPaths(in.get(), "results.txt", drives, out.get(), err.get()), 1);
  const std::string read_me = tree.Path("c/READ.ME") + "\n";
  EXPECT_EQ(Contents(tree.Path("out.txt")), read_me + read_me);
  const std::vector<std::string> errors = Pieces(Contents(tree.Path("err.txt")), '\n');
  // An ASSERT, because the next checks index both elements and must not run on a shorter list.
  ASSERT_EQ(errors.size(), 2u);
  // rfind from position 0 tests for a prefix. The rest of this message holds the very long path,
  // so it is left out of the comparison.
  EXPECT_EQ(errors[0].rfind("filedesk: results.txt: line 2: names no existing file: ", 0), 0u);
  EXPECT_EQ(errors[1], "filedesk: results.txt: line 4: longer than " +
                           std::to_string(kHostPathsLineMax) +
                           " bytes, more than any line the browser writes; give it the "
                           "exchange file as modes V, D and U leave it");
}

// A device that never ends a line ends the reading at the cap, with that
// line's error, instead of reading for ever.
TEST_F(HostPathsTest, EndlessLineFromADeviceEndsAtTheCap) {
  // Delivers zero bytes without end and never a newline, so the call can return only by giving up
  // at the cap.
  const UniqueFd in(open("/dev/zero", O_RDONLY));
  const UniqueFd out(open(tree.Path("out.txt").c_str(), O_WRONLY | O_CREAT, 0600));
  const UniqueFd err(open(tree.Path("err.txt").c_str(), O_WRONLY | O_CREAT, 0600));
  ASSERT_TRUE(in && out && err);
  EXPECT_EQ(PrintHostPaths(in.get(), "/dev/zero", drives, out.get(), err.get()), 1);
  EXPECT_EQ(Contents(tree.Path("out.txt")), "");
  EXPECT_EQ(Contents(tree.Path("err.txt")).rfind("filedesk: /dev/zero: line 1: longer than ", 0),
            0u);
}

TEST_F(HostPathsTest, ReadFailureIsReported) {
  // Linux lets a directory be opened for reading, but read on it then fails with EISDIR, which
  // gives a real read error on a valid descriptor.
  const UniqueFd in(open(tree.Path("c").c_str(), O_RDONLY | O_DIRECTORY));
  int out[2];
  int err[2];
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(err), 0);
  // From here the UniqueFd objects own the four pipe ends and close them on every way out of the
  // test.
  const UniqueFd out_read(out[0]);
  const UniqueFd out_write(out[1]);
  const UniqueFd err_read(err[0]);
  const UniqueFd err_write(err[1]);
  EXPECT_EQ(PrintHostPaths(in.get(), "c", drives, out_write.get(), err_write.get()), 1);
  // Zero-filled and read one byte short of its size, so the text is always terminated for the
  // string comparison.
  char text[200] = {};
  ASSERT_GT(read(err_read.get(), text, sizeof text - 1), 0);
  EXPECT_STREQ(text,
               "filedesk: c: cannot read: Is a directory; give it the exchange file as modes V, D "
               "and U leave it\n");
}

TEST_F(HostPathsTest, WriteFailureIsReported) {
  // The file must exist so that the line yields a path to write; otherwise the exit code 1 would
  // come from the missing file.
  tree.MakeFile("c/READ.ME", "x");
  const UniqueFd in(
      open(tree.MakeFile("results.txt", "C:\\READ.ME      \r\n**\r\n").c_str(), O_RDONLY));
  // Opens normally, but every write to it fails with ENOSPC, like a full disk.
  const UniqueFd full(open("/dev/full", O_WRONLY));
  const UniqueFd err(open(tree.Path("err.txt").c_str(), O_WRONLY | O_CREAT, 0600));
  ASSERT_TRUE(in && full && err);
  EXPECT_EQ(PrintHostPaths(in.get(), "results.txt", drives, full.get(), err.get()), 1);
  // Compared as a whole, so the failure must be reported once and with no further message after
  // it.
  EXPECT_EQ(Contents(tree.Path("err.txt")),
            "filedesk: cannot write the host paths: No space left on device; check where standard "
            "output goes (a full disk, a closed pipe)\n");
}

}  // namespace
}  // namespace filedesk

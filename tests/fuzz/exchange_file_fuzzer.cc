// Fuzzes the exchange file in both directions, on real files in a fresh
// temporary directory. The input's first byte picks the direction.
//
// Reading: the rest of the input is the file's content, read from a regular
// file or from a pipe. The viewer command must be exactly the bytes before the
// first CR, LF, NUL or byte 26 (or the end), at most 255 of them, so that it
// never holds a line end, a NUL or byte 26, and no error may be left pending.
//
// Writing: the rest of the input is a script of flagged paths (as the browser
// builds them: drive, directories, padded name), their sizes, the run mode, the
// old file (none, or its content and mode bits, or a link to such a file
// elsewhere), and whether an unrelated failure is still pending; or a menu
// item. The file must then hold exactly the result lines, each ended by CR LF,
// keep its mode bits, stay a link if it was one, leave no other file beside it
// or beside its link's file, read back through the host's line reader as the
// same paths and total, and through --host-paths as the host paths of the
// flagged files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/host_paths.h"
#include "base/cp437.h"
#include "base/unique_fd.h"
#include "frame/exchange_file.h"
#include "host/drive_map.h"
#include "host/drive_paths.h"
#include "tests/support/fuzz_input.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_tree.h"

namespace filedesk {
namespace {

using testing::Escaped;
using testing::FuzzCheck;
using testing::FuzzInput;

constexpr std::size_t kCommandMax = 255;
constexpr char kExchangeName[] = "exchange.txt";
constexpr char kLinkedName[] = "board/results.txt";

// One run: a fresh directory holding the exchange file, and a program whose
// drive C is that directory.
struct ExchangeRig {
  testing::TempTree tree;
  std::string exchange = tree.Path(kExchangeName);
  testing::ProgramFixture f{testing::OptionsWithDrives({{'C', tree.Root()}}, tree.Root())};
  Program& p = f.p;
};

// What the command must be: the bytes before the first line end, NUL or byte
// 26, cut to 255.
std::string ExpectedCommand(std::string_view content) {
  const std::size_t end = content.find_first_of(std::string_view("\r\n\0\x1a", 4));
  return std::string(content.substr(0, std::min(end, kCommandMax)));
}

void CheckCommand(const std::string& command, std::string_view content) {
  FuzzCheck(command.size() <= kCommandMax, "a viewer command over 255 bytes", Escaped(command));
  FuzzCheck(command.find_first_of(std::string_view("\r\n\0\x1a", 4)) == std::string::npos,
            "a viewer command holding a line end, a NUL or byte 26", Escaped(command));
  FuzzCheck(command == ExpectedCommand(content), "a viewer command other than the first line",
            Escaped(command) + " from " + Escaped(content.substr(0, 300)));
}

// A pipe that holds content and whose writing end is closed, opened by name
// as a board's FIFO would be: through /proc/self/fd.
struct FilledPipe {
  UniqueFd read_end;
  std::string name;
};

FilledPipe PipeHolding(std::string_view content) {
  int fds[2];
  FuzzCheck(pipe2(fds, O_CLOEXEC) == 0, "no pipe");
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  // A pipe holds 64 KiB; longer inputs are cut, and the expectation with them.
  FuzzCheck(WriteAll(write_end.get(), content.substr(0, 60000)), "cannot fill the pipe");
  return {std::move(read_end), "/proc/self/fd/" + std::to_string(fds[0])};
}

void FuzzReading(FuzzInput& in) {
  ExchangeRig rig;
  const bool from_pipe = in.Coin();
  const std::string content = in.Bytes(1 << 20);
  FilledPipe pipe;
  if (from_pipe) {
    pipe = PipeHolding(content);
    rig.p.session.ExchangeFile = pipe.name;
  } else {
    rig.tree.MakeFile(kExchangeName, content);
    rig.p.session.ExchangeFile = rig.exchange;
  }
  ReadViewerCommand(rig.p);
  FuzzCheck(rig.p.host.TakeIoError() == 0, "reading the exchange file left an error pending");
  CheckCommand(rig.p.session.ViewerCommand,
               from_pipe ? std::string_view(content).substr(0, 60000) : content);
}

// Bytes a listed name or directory can hold: 32 to 255 but the backslash and
// the slash, which no host name holds.
char NameByte(FuzzInput& in) {
  const auto byte = static_cast<char>(32 + in.Byte() % 224);
  return byte == '\\' || byte == '/' ? '_' : byte;
}

// A listed name: 1 to 20 such bytes, no trailing blank, not "." or "..".
std::string ListedName(FuzzInput& in) {
  std::string name(1, NameByte(in));
  for (int n = in.Below(20); n > 0; --n) name += NameByte(in);
  while (name.back() == ' ') name.back() = '_';
  if (name == "." || name == "..") name += '_';
  return name;
}

// The name padded as the browser lists it: to 13 characters, or a longer name
// with one blank.
std::string Padded(const std::string& name) {
  return name + std::string(name.size() < 13 ? 13 - name.size() : 1, ' ');
}

std::string FlaggedPath(FuzzInput& in) {
  std::string path = std::string(1, static_cast<char>('A' + in.Byte() % 26)) + ":\\";
  for (int depth = in.Byte() % 4; depth > 0; --depth) path += ListedName(in) + "\\";
  return path + Padded(ListedName(in));
}

struct Flagged {
  std::string Path;
  std::int64_t Size = 0;
};

// Sizes from 0 to 2^40, the small ones most often.
std::int64_t FileSize(FuzzInput& in) {
  const int shift = in.Byte() % 41;
  return static_cast<std::int64_t>(in.Below(1 << 16)) << (shift > 24 ? shift - 16 : 0);
}

// Flags up to 44 paths, some of them twice: the list takes the first 40
// different ones. Returns what it holds.
std::vector<Flagged> FlagPaths(FuzzInput& in, FlagList& flags) {
  std::vector<Flagged> held;
  std::set<std::string> seen;
  for (int n = in.Byte() % 45; n > 0 && !in.Done(); --n) {
    Flagged next{in.Coin() && !held.empty() ? held[in.Byte() % held.size()].Path : FlaggedPath(in),
                 FileSize(in)};
    const bool takes =
        held.size() < static_cast<std::size_t>(kMaxFlags) && seen.count(next.Path) == 0;
    FuzzCheck(flags.Add(next.Path, next.Size) == takes, "the flag list took a path it must not",
              Escaped(next.Path));
    if (!takes) continue;
    seen.insert(next.Path);
    held.push_back(std::move(next));
  }
  return held;
}

std::string FileBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The exchange file's lines as the host's line reader gives them, up to and
// with the "**" line and the one after it: what a board reading the results
// line by line gets.
std::vector<std::string> ReadBackResults(Program& p) {
  std::vector<std::string> lines;
  TextFile file = p.host.OpenText(p.session.ExchangeFile);
  do {
    lines.push_back(p.host.ReadTextLine(file, 1 << 16));
  } while (lines.back() != "**" && lines.size() <= static_cast<std::size_t>(kMaxFlags));
  lines.push_back(p.host.ReadTextLine(file, 1 << 16));
  p.host.CloseText(file);
  FuzzCheck(p.host.TakeIoError() == 0, "the written results cannot be read back");
  return lines;
}

// The old file: absent, some bytes with some mode bits the user may write, or
// a link to such a file in another directory, which the results replace while
// the link stays.
void OldFile(FuzzInput& in, ExchangeRig& rig) {
  static constexpr mode_t kModes[] = {0600, 0640, 0644, 0664, 0666, 0660};
  const int kind = in.Byte() % 4;
  if (kind == 0) return;
  const std::string file = kind == 1 ? kLinkedName : kExchangeName;
  rig.tree.MakeFile(file, in.Bytes(in.Byte()));
  rig.tree.SetMode(file, kModes[in.Byte() % std::size(kModes)]);
  if (kind == 1) rig.tree.MakeSymlink(kExchangeName, kLinkedName);
}

mode_t ModeBits(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool IsLink(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The names in the exchange file's directory and in the linked file's.
std::set<std::string> Names(const ExchangeRig& rig) {
  std::set<std::string> names = testing::Listing(rig.tree.Root());
  for (const std::string& name : testing::Listing(rig.tree.Path("board")))
    names.insert("board/" + name);
  return names;
}

void CheckWritten(ExchangeRig& rig, const std::vector<std::string>& lines) {
  const mode_t old_mode = ModeBits(rig.exchange);
  const bool link = IsLink(rig.exchange);
  std::set<std::string> names = Names(rig);
  names.insert(kExchangeName);
  const std::string failure = WriteExchangeFile(rig.p, lines);
  FuzzCheck(failure.empty(), "the results were not written", failure);
  FuzzCheck(testing::Contents(rig.exchange) == FileBytes(lines),
            "the exchange file holds other bytes than the result lines",
            Escaped(testing::Contents(rig.exchange).substr(0, 300)));
  FuzzCheck(Names(rig) == names, "a file was left beside the exchange file, or went");
  FuzzCheck(IsLink(rig.exchange) == link, "the exchange file's link was replaced");
  if (old_mode != 0)
    FuzzCheck(ModeBits(rig.exchange) == old_mode, "the exchange file lost its mode bits");
}

// The host path a flagged path names, every drive over root: each step below
// the drive turned back from code page 437, the pad blanks dropped.
std::string HostPathOf(const std::string& root, const std::string& flagged) {
  std::string path = root;
  std::string_view below = std::string_view(flagged).substr(3);
  below = below.substr(0, below.find_last_not_of(' ') + 1);
  while (!below.empty()) {
    const std::size_t sep = below.find('\\');
    path += "/" + Cp437NameToUtf8(below.substr(0, sep));
    below = sep == std::string_view::npos ? std::string_view() : below.substr(sep + 1);
  }
  return path;
}

// Makes the file a host path names, and the directories on the way, where
// the files made before leave room for them (a name cannot be a file for one
// flag and a directory for another).
void MakeFileAt(const std::string& path, std::size_t root_size) {
  for (std::size_t slash = path.find('/', root_size + 1); slash != std::string::npos;
       slash = path.find('/', slash + 1))
    (void)mkdir(path.substr(0, slash).c_str(), 0700);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// --host-paths over the written results gives back the host path of every
// flagged file there is, one a line; a flagged path that names no file (its
// steps taken by another flag's file) is refused, and the run says so.
void CheckHostPaths(ExchangeRig& rig, const std::vector<Flagged>& held) {
  const std::string area = rig.tree.MakeDir("area");
  DriveMap map;
  for (std::string& root : map.Roots) root = area;
  const DrivePaths drives(map);
  for (const Flagged& flag : held) MakeFileAt(HostPathOf(area, flag.Path), area.size());
  std::string expected;
  bool all_there = true;
  for (const Flagged& flag : held) {
    const std::string path = HostPathOf(area, flag.Path);
    all_there = all_there && IsFile(path);
    if (IsFile(path)) expected += path + "\n";
  }
  const UniqueFd in(open(rig.exchange.c_str(), O_RDONLY | O_CLOEXEC));
  const std::string out_path = rig.tree.Path("host-paths.out");
  const std::string err_path = rig.tree.Path("host-paths.err");
  const UniqueFd out(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  const UniqueFd err(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  const int code = PrintHostPaths(in.get(), kExchangeName, drives, out.get(), err.get());
  FuzzCheck(code == (all_there ? 0 : 1), "--host-paths ended otherwise than its files say",
            Escaped(testing::Contents(err_path)));
  FuzzCheck(testing::Contents(out_path) == expected,
            "--host-paths gives other paths than those flagged",
            Escaped(testing::Contents(out_path).substr(0, 400)));
}

void FuzzWriting(FuzzInput& in, bool menu) {
  ExchangeRig rig;
  rig.p.session.ExchangeFile = rig.exchange;
  OldFile(in, rig);
  // A failure still pending from earlier (a drive that is not there) must not
  // keep the results from being written.
  if (in.Coin()) rig.p.host.ChangeDir("Q:\\");
  if (menu) {
    CheckWritten(rig, {MenuKeyword(1 + in.Byte() % 5)});
    return;
  }
  static constexpr RunMode kModes[] = {ModeView, ModeDownload, ModeUpload};
  rig.p.session.Mode = kModes[in.Byte() % 3];
  const std::vector<Flagged> held = FlagPaths(in, rig.p.session.Flags);
  std::vector<std::string> expected;
  std::int64_t total = 0;
  for (const Flagged& flag : held) {
    expected.push_back(flag.Path);
    total += flag.Size;
  }
  expected.emplace_back("**");
  const bool upload = rig.p.session.Mode == ModeUpload;
  if (upload) expected.push_back(std::to_string(total));
  const std::vector<std::string> lines = BrowserResultLines(rig.p.session);
  FuzzCheck(lines == expected, "the result lines are not the flagged paths, ** and the total");
  CheckWritten(rig, lines);
  // Read back line by line: the paths, "**", and the total or nothing.
  expected.resize(held.size() + 2);
  FuzzCheck(ReadBackResults(rig.p) == expected, "the results read back as other lines");
  CheckHostPaths(rig, held);
}

}  // namespace
}  // namespace filedesk

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  filedesk::testing::TempTreesInMemory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace filedesk;
  FuzzInput in(data, size);
  switch (in.Byte() % 3) {
    case 0: FuzzReading(in); break;
    case 1: FuzzWriting(in, false); break;
    default: FuzzWriting(in, true); break;
  }
  return 0;
}

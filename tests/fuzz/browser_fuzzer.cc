// Fuzzes the browser as a whole: a run of mode V, D or U, from the viewer
// command read at start to the results written on Esc, headless on a key
// script over a directory tree made for the input in a fresh temporary
// directory. The input chooses the tree (drives C and maybe D; how many
// entries each directory holds, up to a few hundred so that the grid scrolls
// and pages; their kinds and names, names that cannot be listed among them;
// file sizes up to 2^40), the mode, the viewer command, the keys (cursor and
// page keys, Enter, Space, the drive dialog, help, the viewer, idle polls, raw
// bytes, Esc, Ctrl-C) and what the viewer does to the tree meanwhile (adds a
// file or a directory, removes or grows the file under the cursor).
//
// Checked whenever the browser waits for a key: 1 <= CursorEntry < EntryEnd;
// Top is 0 or Top + 90 < EntryEnd; at most 40 flags; a flag comes or goes only
// with the entry under the cursor, as its full path (drive, directory, name
// padded to 13 characters), naming a file on disk of the size it added; the
// total is the sum of the sizes the flagged files were added with; an entry is
// marked exactly when its path is flagged. The viewer gets the viewer command
// and one name with no control byte. At the end: no exception but the
// program's own ways out; Esc writes exactly the flagged paths, "**" and in
// mode U the total; the disk-error stop and Ctrl-C leave the exchange file as
// it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/cp437.h"
#include "browser/browser_run.h"
#include "console/key_codes.h"
#include "tests/support/browser_rig.h"
#include "tests/support/fuzz_input.h"
#include "tests/support/temp_tree.h"

namespace filedesk {
namespace {

using testing::BrowserRig;
using testing::Escaped;
using testing::FuzzCheck;
using testing::FuzzFail;
using testing::FuzzInput;
using testing::TempTree;

// The drives' roots share a directory of their own, beside the exchange file:
// a link to ".." in a root (which the browser follows, as it follows every
// link) leads there, and what the viewer does there cannot touch the exchange
// file.
constexpr char kExchangeName[] = "exchange.txt";
constexpr char kDriveC[] = "drives/c";
constexpr char kDriveD[] = "drives/d";
constexpr int kMaxEntries = 300;  // in the whole tree, so that one input stays quick

// ---- The tree ---------------------------------------------------------------

// Host names (UTF-8) that matter to the browser: padding, long names, names
// the shell or the directory change could misread, code page 437 letters and
// glyphs. A number follows a name that is taken already.
constexpr const char* kNames[] = {"A.B",
                                  "READ.ME",
                                  "FROG.ZIP",
                                  "LONGFILENAME.TXT",
                                  "..x",
                                  ". x",
                                  "-rf",
                                  "it's",
                                  "a b",
                                  "~x",
                                  "$(id)",
                                  "\xc3\xa9t\xc3\xa9",
                                  "\xc3\x84rger",
                                  "apple",
                                  "Zebra",
                                  "\xe2\x96\x91\xe2\x96\x92",
                                  "x",
                                  "E0001",
                                  "\x7f",
                                  "C:",
                                  "%PATH%",
                                  "exactly12chr",
                                  "exactly13chrs",
                                  "a;b&c|d"};

// Names no listing may show: control bytes, a backslash, a trailing blank,
// bytes that are not UTF-8, a character code page 437 does not have.
constexpr const char* kUnlistableNames[] = {"new\nline", "back\\slash",  "blank ",     "\xff\xfe",
                                            "tab\there", "\xe2\x82\xac", "esc\x1b[31m"};

// The base name, or when that is taken the base and the next number free for it.
std::string UniqueName(const std::string& base, std::map<std::string, int>& taken) {
  int& uses = taken[base];
  return ++uses == 1 ? base : base + std::to_string(uses);
}

// Sizes from 0 to 2^40, the small ones most often.
std::int64_t FileSize(FuzzInput& in) {
  const int shift = in.Byte() % 41;
  return static_cast<std::int64_t>(in.Byte()) << (shift > 24 ? shift - 8 : 0);
}

// How many entries a directory gets: a few mostly; now and then enough for
// the grid to scroll (90 cells) or to page (two grids and two entries).
int EntryCount(FuzzInput& in) {
  static constexpr int kLarge[] = {20,  40,  60,  88,  89,  90,  91,  120,
                                   180, 181, 182, 183, 184, 190, 200, 210};
  const int choice = in.Byte();
  return choice < 240 ? choice % 12 : kLarge[choice - 240];
}

class TreeMaker {
 public:
  TreeMaker(TempTree& tree, FuzzInput& in) : tree_(tree), in_(in) {}

  void Directory(const std::string& rel, int depth) {
    tree_.MakeDir(rel);
    std::map<std::string, int> taken;
    for (int n = EntryCount(in_); n > 0 && made_ < kMaxEntries && !in_.Done(); --n, ++made_)
      Entry(rel, depth, taken);
  }

 private:
  void Entry(const std::string& dir, int depth, std::map<std::string, int>& taken) {
    const int kind = in_.Byte() % 10;
    const std::string base = kind == 7 ? kUnlistableNames[in_.Byte() % std::size(kUnlistableNames)]
                                       : kNames[in_.Byte() % std::size(kNames)];
    const std::string name = UniqueName((kind == 5 || kind == 6) ? "." + base : base, taken);
    const std::string rel = dir + "/" + name;
    switch (kind) {
      case 4:
      case 6:
        if (depth < 3)
          Directory(rel, depth + 1);
        else
          tree_.MakeDir(rel);
        break;
      case 8: Link(rel); break;
      case 9:
        tree_.MakeSparseFile(rel, FileSize(in_));
        tree_.SetMode(rel, 0444);
        break;
      default: tree_.MakeSparseFile(rel, FileSize(in_));
    }
  }

  // A link to the directory it is in (a loop), to its parent, to a file, or to nothing.
  void Link(const std::string& rel) {
    static constexpr const char* kTargets[] = {".", "..", "READ.ME", "nowhere"};
    tree_.MakeSymlink(rel, kTargets[in_.Byte() % std::size(kTargets)]);
  }

  TempTree& tree_;
  FuzzInput& in_;
  int made_ = 0;
};

// ---- The keys ---------------------------------------------------------------

enum class ViewerAction { kNothing, kAddFile, kAddDirectory, kRemoveCursorFile, kGrowCursorFile };

// Scripts the keys: each of the input's bytes left is one key or event. Esc and
// Ctrl-C are rare, so that most runs go on for their whole script.
void ScriptKeys(FuzzInput& in, testing::MemoryTerminal& keys, std::deque<ViewerAction>& viewer) {
  static constexpr std::uint8_t kScans[] = {kScanDown, kScanDown,  kScanDown, kScanUp,  kScanUp,
                                            kScanLeft, kScanRight, kScanHome, kScanEnd, kScanPgDn,
                                            kScanPgDn, kScanPgUp,  kScanF5,   kScanF10};
  static constexpr char kChars[] = {'\r', '\r', ' ', ' ', ' ', '?', 'D', 'd', 'V',
                                    'v',  'H',  'P', 'K', 'M', 'G', 'O', 'Q', 'I'};
  while (!in.Done()) {
    const std::uint8_t op = in.Byte();
    if (op == 0xFF)
      keys.Key(kKeyEsc);
    else if (op == 0xFE)
      keys.Break();
    else if (op >= 0xF0)
      keys.Idle(1 + op % 8);
    else if (op >= 0xE0)
      keys.Key(in.Byte());  // any byte, a lone 0 included
    else if (op % 2 == 0)
      keys.Extended(kScans[(op / 2) % std::size(kScans)]);
    else
      keys.Key(static_cast<std::uint8_t>(kChars[(op / 2) % std::size(kChars)]));
    if (op % 2 == 1 && (kChars[(op / 2) % std::size(kChars)] | 0x20) == 'v')
      viewer.push_back(static_cast<ViewerAction>(in.Byte() % 5));
  }
}

// The identity of the file a stat reached, whichever name or link led there.
std::pair<dev_t, ino_t> FileId(const struct stat& st) { return {st.st_dev, st.st_ino}; }

// ---- The model --------------------------------------------------------------

// The name as listed, padded to 13 characters, or a longer one with one blank.
std::string Padded(std::string_view name) {
  return std::string(name) + std::string(name.size() < 13 ? 13 - name.size() : 1, ' ');
}

class BrowserRun {
 public:
  BrowserRun(FuzzInput& in) : in_(in) {}

  void Run() {
    MakeDrives();
    std::unique_ptr<BrowserRig> rig = StartRig();
    rig_ = rig.get();
    ScriptKeys(in_, rig_->keys, viewer_actions_);
    rig_->keys.on_poll = [this] { CheckWaitingBrowser(); };
    rig_->host.viewer = [this](std::string_view script, std::string_view argument) {
      ViewerRuns(script, argument);
    };
    std::optional<ProgramExit> exit;
    try {
      exit = CatchExit([&] { RunBrowser(rig_->b); });
    } catch (const testing::ScriptExhausted&) {
      return;  // the script ended while the browser waited for a key
    } catch (const std::exception& e) {
      FuzzFail("an exception escaped the browser", e.what());
    }
    FuzzCheck(exit.has_value(), "the browser returned instead of ending the program");
    CheckExit(*exit);
  }

 private:
  void MakeDrives() {
    const int layout = in_.Byte();
    TreeMaker maker(tree_, in_);
    maker.Directory(kDriveC, 1);
    if (layout & 1) maker.Directory(kDriveD, 1);
    with_d_ = (layout & 1) != 0;
  }

  std::unique_ptr<BrowserRig> StartRig() {
    static constexpr RunMode kModes[] = {ModeView, ModeDownload, ModeUpload};
    static constexpr const char* kViewers[] = {"view\r\n", "less -R\n", "", "  \r\n"};
    const int setup = in_.Byte();
    HostOptions options =
        testing::OptionsWithDrives({{'C', tree_.Path(kDriveC)}}, tree_.Path(kDriveC));
    if (with_d_) options.Drives.Roots.at('D' - 'A') = tree_.Path(kDriveD);
    auto rig = std::make_unique<BrowserRig>(std::move(options), kModes[setup % 3]);
    old_exchange_ = kViewers[(setup / 3) % std::size(kViewers)];
    rig->p.session.ExchangeFile = tree_.MakeFile(kExchangeName, old_exchange_);
    testing::ScriptCalibration(rig->host);
    return rig;
  }

  // The host path a flagged path names: the drive's root, then the directories
  // and the name without pad blanks, each turned back into the host's bytes.
  std::string HostPathOf(const std::string& flagged) const {
    std::string path = tree_.Path(flagged[0] == 'C' ? kDriveC : kDriveD);
    std::string_view rest = std::string_view(flagged).substr(3);
    while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
    for (std::size_t slash = rest.find('\\'); slash != std::string_view::npos;
         slash = rest.find('\\')) {
      path += "/" + Cp437NameToUtf8(rest.substr(0, slash));
      rest.remove_prefix(slash + 1);
    }
    return path + "/" + Cp437NameToUtf8(rest);
  }

  // The directory shown as the start of its entries' full paths.
  std::string ShownDirPrefix() const {
    std::string path = rig_->b.host.GetCurrentDir();
    if (path.back() != '\\') path += '\\';
    return path;
  }

  // The full path of entry e: the directory shown, then the padded name.
  std::string FlagPathOf(int e) const { return ShownDirPrefix() + Padded(rig_->b.Table.Name(e)); }

  void CheckCursor() const {
    const Browser& b = rig_->b;
    const int end = b.Table.EntryEnd();
    if (b.CursorEntry() < 1 || b.CursorEntry() >= end)
      FuzzFail("the cursor is off the table",
               std::to_string(b.CursorEntry()) + " of " + std::to_string(end));
    if (b.Top != 0 && b.Top + kGridCells >= end)
      FuzzFail("the grid shows cells past the table",
               "top " + std::to_string(b.Top) + " of " + std::to_string(end));
    if (b.Row < 0 || b.Row >= kGridRows || b.Col < 0 || b.Col >= kGridCols)
      FuzzFail("the cursor is off the grid");
  }

  // A flag added since the last wait: at the end, the entry under the
  // cursor, as its path, naming the file it took its size from.
  void CheckAdded(const std::vector<std::string>& now, std::int64_t size) {
    FuzzCheck(std::equal(paths_.begin(), paths_.end(), now.begin()),
              "a flag added elsewhere than at the end");
    const std::string& path = now.back();
    const Browser& b = rig_->b;
    const int e = b.CursorEntry();
    FuzzCheck(path == FlagPathOf(e), "a flag other than the entry under the cursor", Escaped(path));
    FuzzCheck(size == b.Table.At(e).Size, "a flag added with another size than its entry's");
    sizes_[path] = size;
    const std::string host_path = HostPathOf(path);
    if (TakenAway(host_path)) return;
    struct stat st {};
    FuzzCheck(stat(host_path.c_str(), &st) == 0, "a flag names no file",
              Escaped(path) + " as " + Escaped(host_path));
    if (S_ISDIR(st.st_mode)) {
      FuzzCheck(b.Table.Name(e)[0] == '.', "a flag names a directory", Escaped(path));
    } else if (!grown_.contains(FileId(st))) {
      FuzzCheck(st.st_size == size, "a flag added another size than its file's", Escaped(path));
    }
  }

  // Whether the viewer removed the file at host_path since it was listed, or
  // the file a link there points to.
  bool TakenAway(const std::string& host_path) const {
    if (removed_.count(host_path) != 0) return true;
    char target[256];
    const ssize_t n = readlink(host_path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return false;
    const std::string dir = host_path.substr(0, host_path.rfind('/'));
    return removed_.count(dir + "/" + std::string(target, static_cast<std::size_t>(n))) != 0;
  }

  // The flag list changes by one path at most between two waits: one added at
  // the end, or one removed with the others kept in order; the total changes
  // only with it.
  void CheckFlags() {
    const FlagList& flags = rig_->b.session.Flags;
    const std::vector<std::string>& now = flags.Paths();
    if (flags.Count() > kMaxFlags) FuzzFail("more than 40 flags");
    if (now == paths_) {
      if (flags.Bytes() != total_) FuzzFail("the flag total changed without a flag");
      return;
    }
    if (now.size() == paths_.size() + 1)
      CheckAdded(now, flags.Bytes() - total_);
    else if (now.size() + 1 == paths_.size())
      CheckRemoved(now);
    else
      FuzzFail("the flags changed by more than one path");
    std::int64_t sum = 0;
    for (const std::string& path : now) sum += sizes_.at(path);
    if (flags.Bytes() != sum)
      FuzzFail("the flag total is not the sum of the flagged sizes",
               std::to_string(flags.Bytes()) + " for " + std::to_string(sum));
    paths_ = now;
    total_ = flags.Bytes();
  }

  void CheckRemoved(const std::vector<std::string>& now) {
    std::size_t gone = 0;
    while (gone < now.size() && now[gone] == paths_[gone]) ++gone;
    FuzzCheck(std::equal(now.begin() + static_cast<std::ptrdiff_t>(gone), now.end(),
                         paths_.begin() + static_cast<std::ptrdiff_t>(gone) + 1),
              "the flags behind a removed one changed");
    FuzzCheck(paths_[gone] == FlagPathOf(rig_->b.CursorEntry()),
              "a flag removed other than the entry under the cursor", Escaped(paths_[gone]));
    sizes_.erase(paths_[gone]);
  }

  // The names, without pad blanks, of the flagged files in the directory shown.
  std::set<std::string_view> FlaggedHere() const {
    std::set<std::string_view> names;
    if (rig_->b.session.Flags.Count() == 0) return names;
    const std::string dir = ShownDirPrefix();
    for (const std::string& path : rig_->b.session.Flags.Paths()) {
      std::string_view name(path);
      if (name.substr(0, dir.size()) != dir) continue;
      name.remove_prefix(dir.size());
      if (name.find('\\') != std::string_view::npos) continue;  // in a directory below
      while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
      names.insert(name);
    }
    return names;
  }

  // An entry is marked exactly when its path is flagged: every marked entry
  // is flagged, and every flag of this directory that no marked entry takes
  // names an entry that is no longer listed (the viewer removed its file).
  void CheckMarks() const {
    const Browser& b = rig_->b;
    std::set<std::string_view> not_marked = FlaggedHere();
    for (int e = 2; e < b.Table.EntryEnd(); ++e)
      if (b.Table.At(e).Marked && not_marked.erase(b.Table.Name(e)) == 0)
        FuzzFail("an entry marked without its flag", Escaped(b.Table.Name(e)));
    if (not_marked.empty()) return;
    for (int e = 2; e < b.Table.EntryEnd(); ++e)
      if (not_marked.count(b.Table.Name(e)) != 0)
        FuzzFail("a flagged entry not marked", Escaped(b.Table.Name(e)));
  }

  void CheckWaitingBrowser() {
    CheckCursor();
    CheckFlags();
    CheckMarks();
    // The screens the rig keeps for tests are not needed here.
    rig_->term.at_key.clear();
    rig_->term.at_pause.clear();
  }

  void ViewerRuns(std::string_view script, std::string_view argument) {
    const std::string& viewer = rig_->p.session.ViewerCommand;
    FuzzCheck(script == viewer + " \"$1\"", "the viewer runs something else than its command",
              Escaped(std::string(script)));
    FuzzCheck(!argument.empty() && !argument.starts_with('-') && !argument.ends_with(' '),
              "the viewer's argument is no listed name", Escaped(std::string(argument)));
    const auto control = [](char c) { return static_cast<unsigned char>(c) < 32; };
    if (std::any_of(argument.begin(), argument.end(), control))
      FuzzFail("a control byte in the viewer's argument", Escaped(std::string(argument)));
    if (viewer_actions_.empty()) return;
    const ViewerAction action = viewer_actions_.front();
    viewer_actions_.pop_front();
    Act(action);
  }

  // What a viewer (an editor, a packer) may do to the directory shown.
  void Act(ViewerAction action) {
    const std::string dir = rig_->host.CurrentHostDir();
    const std::string added = dir + "/made by viewer " + std::to_string(++viewer_runs_);
    switch (action) {
      case ViewerAction::kAddFile:
        close(open(added.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644));
        break;
      case ViewerAction::kAddDirectory: mkdir(added.c_str(), 0755); break;
      case ViewerAction::kRemoveCursorFile: RemoveCursorFile(); break;
      case ViewerAction::kGrowCursorFile: GrowCursorFile(); break;
      case ViewerAction::kNothing: break;
    }
  }

  void RemoveCursorFile() {
    const int e = rig_->b.CursorEntry();
    if (IsDirectory(rig_->b.Table.At(e).Attr)) return;
    const std::string path = HostPathOf(FlagPathOf(e));
    if (unlink(path.c_str()) == 0) removed_.insert(path);
  }

  // A file that grows while it is flagged (an upload still coming in): its flag
  // keeps the size it had, and the total stays the sum of the flags' sizes.
  void GrowCursorFile() {
    const int e = rig_->b.CursorEntry();
    if (IsDirectory(rig_->b.Table.At(e).Attr)) return;
    const std::string path = HostPathOf(FlagPathOf(e));
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    if (truncate(path.c_str(), st.st_size + 5000000) == 0) grown_.insert(FileId(st));
  }

  void CheckExit(const ProgramExit& exit) const {
    const std::string written = testing::Contents(tree_.Path(kExchangeName));
    if (exit.Code != kExitOk) {
      // The two ways out without results: the disk-error stop (a drive
      // chosen that is not there) and Ctrl-C, each with its farewell.
      const bool disk_error =
          exit.Code == kExitNoResults && exit.Farewell.rfind("DiSK ERR0R", 0) == 0;
      const bool broken_off = exit.Code == kExitBreak && exit.Farewell == "^C\r\n";
      FuzzCheck(disk_error || broken_off, "an unknown way out",
                std::to_string(exit.Code) + " " + Escaped(exit.Farewell));
      FuzzCheck(written == old_exchange_, "the exchange file changed without results");
      return;
    }
    std::string expected;
    for (const std::string& path : paths_) expected += path + "\r\n";
    expected += "**\r\n";
    if (rig_->b.session.Mode == ModeUpload) expected += std::to_string(total_) + "\r\n";
    FuzzCheck(written == expected, "the exchange file holds other results than the flags",
              Escaped(written.substr(0, 400)));
  }

  FuzzInput& in_;
  TempTree tree_;
  bool with_d_ = false;
  BrowserRig* rig_ = nullptr;
  std::string old_exchange_;
  std::deque<ViewerAction> viewer_actions_;
  int viewer_runs_ = 0;
  std::set<std::string> removed_;  // host paths of the files the viewer removed
  // The files the viewer made larger, by identity: a file grown through a link
  // may be flagged by its own name, or the other way round.
  std::set<std::pair<dev_t, ino_t>> grown_;
  // The flags as the last wait saw them, and the size each was added with.
  std::vector<std::string> paths_;
  std::int64_t total_ = 0;
  std::map<std::string, std::int64_t> sizes_;
};

}  // namespace
}  // namespace filedesk

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  filedesk::testing::TempTreesInMemory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  filedesk::testing::FuzzInput in(data, size);
  filedesk::BrowserRun(in).Run();
  return 0;
}

// The directory search of the Linux host: order, attributes, names and sizes of
// what it lists, on real temporary trees.
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "host/linux_host.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"
#include "tests/support/test_host.h"

namespace filedesk {
namespace {

using testing::LinuxHostTree;
using testing::OptionsWithDrives;
using testing::TempTree;

constexpr std::uint8_t kBrowserMask = 0x33;
constexpr std::uint8_t kAllButVolume = 0x37;

// One listed entry as "name attr size", attr in hex.
std::string Line(const ScanEntry& e) {
  char attr[8];
  (void)std::snprintf(attr, sizeof attr, "%02x", e.Attr);
  return e.Name + " " + attr + " " + std::to_string(e.Size);
}

std::vector<ScanEntry> Entries(Host& host, std::uint8_t mask, std::string_view pattern) {
  std::vector<ScanEntry> entries;
  ScanEntry entry;
  for (int status = host.ScanFirst(pattern, mask, entry); status == kScanOk;
       status = host.ScanNext(entry))
    entries.push_back(entry);
  return entries;
}

std::vector<std::string> Scan(Host& host, std::uint8_t mask) {
  std::vector<std::string> lines;
  for (const ScanEntry& entry : Entries(host, mask, "*.*")) lines.push_back(Line(entry));
  return lines;
}

std::vector<std::string> Names(Host& host, std::uint8_t mask, std::string_view pattern = "*.*") {
  std::vector<std::string> names;
  for (ScanEntry& entry : Entries(host, mask, pattern)) names.push_back(std::move(entry.Name));
  return names;
}

void MakeSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr = {};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  path.copy(addr.sun_path, path.size());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
}

class ListingTest : public ::testing::Test, protected LinuxHostTree {
 protected:
  LinuxHost& Start(const std::string& start_rel = "c") {
    return LinuxHostTree::Start(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path(start_rel)));
  }
};

TEST_F(ListingTest, DirectoriesFirstThenFilesEachInCaseInsensitiveOrder) {
  for (const char* dir : {"Zeta", "alpha", "Beta", ".hid", "_under"})
    tree.MakeDir(std::string("c/") + dir);
  tree.MakeFile("c/b.txt", "bbb");
  tree.MakeFile("c/a.txt", "a");
  tree.MakeFile("c/A.txt", "AA");
  tree.MakeFile("c/C.TXT");
  tree.MakeFile("c/.profile", "p");
  tree.MakeFile("c/B", "1234");
  EXPECT_EQ(Scan(Start(), kBrowserMask), (std::vector<std::string>{
                                             ".hid 12 0",
                                             "_under 10 0",
                                             "alpha 10 0",
                                             "Beta 10 0",
                                             "Zeta 10 0",
                                             ".profile 22 1",
                                             "A.txt 20 2",  // a tie goes by bytes: "A" before "a"
                                             "a.txt 20 1",
                                             "B 20 4",
                                             "b.txt 20 3",
                                             "C.TXT 20 0",
                                         }));
}

TEST_F(ListingTest, DotEntriesComeFirstBelowTheRootOnly) {
  tree.MakeDir("c/sub/inner");
  tree.MakeFile("c/sub/file");
  EXPECT_EQ(Scan(Start("c/sub"), kBrowserMask),
            (std::vector<std::string>{". 10 0", ".. 10 0", "inner 10 0", "file 20 0"}));
  host->ChangeDir("..");
  EXPECT_EQ(Scan(*host, kBrowserMask), (std::vector<std::string>{"sub 10 0"}));
  // Without the directory bit in the mask they are left out like any directory.
  host->ChangeDir("sub");
  EXPECT_EQ(Scan(*host, 0x00), (std::vector<std::string>{"file 20 0"}));
}

// Case-insensitive over the code page 437 letters, the accented ones included,
// but not accent-insensitive: an accented letter folds to its own lower case
// and sorts after every ASCII letter. Names that fold alike go in byte order.
TEST_F(ListingTest, OrderFoldsTheCodePage437LetterPairs) {
  for (const char* name : {"\x8Erger", "\x84pfel", "apple", "Zebra"})  // Ärger, äpfel
    tree.MakeFile("c/" + Cp437NameToUtf8(name));
  EXPECT_EQ(Names(Start(), kBrowserMask),
            (std::vector<std::string>{"apple", "Zebra", "\x84pfel", "\x8Erger"}));
}

struct LetterPair {
  const char* name;
  char upper;
  char lower;
};

void PrintTo(const LetterPair& p, std::ostream* os) { *os << p.name; }

class LetterPairTest : public ListingTest, public ::testing::WithParamInterface<LetterPair> {};

// Upper and lower case of each pair interleave by what follows them; the two
// spellings of one name go by the byte value of the letter.
TEST_P(LetterPairTest, UpperAndLowerCaseSortAsOneLetter) {
  const LetterPair& pair = GetParam();
  const char upper = pair.upper;
  const char lower = pair.lower;
  const std::string u(1, upper);
  const std::string l(1, lower);
  for (const std::string& name : {l + "1", u + "2", l + "3", u + "4", u + "5", l + "5"})
    tree.MakeFile("c/" + Cp437NameToUtf8(name));
  const bool upper_first = static_cast<unsigned char>(upper) < static_cast<unsigned char>(lower);
  EXPECT_EQ(
      Names(Start(), kBrowserMask),
      (std::vector<std::string>{l + "1", u + "2", l + "3", u + "4", upper_first ? u + "5" : l + "5",
                                upper_first ? l + "5" : u + "5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, LetterPairTest,
    ::testing::Values(LetterPair{"Latin_A", 'A', 'a'}, LetterPair{"Latin_Z", 'Z', 'z'},
                      LetterPair{"C_cedilla", '\x80', '\x87'},
                      LetterPair{"A_diaeresis", '\x8E', '\x84'},
                      LetterPair{"A_ring", '\x8F', '\x86'}, LetterPair{"E_acute", '\x90', '\x82'},
                      LetterPair{"AE", '\x92', '\x91'}, LetterPair{"O_diaeresis", '\x99', '\x94'},
                      LetterPair{"U_diaeresis", '\x9A', '\x81'},
                      LetterPair{"N_tilde", '\xA5', '\xA4'}, LetterPair{"Sigma", '\xE4', '\xE5'},
                      LetterPair{"Phi", '\xE8', '\xED'}),
    [](const ::testing::TestParamInfo<LetterPair>& p) { return std::string(p.param.name); });

// Every kind of entry with its attributes; the browser's mask 0x33 leaves the
// system ones out.
TEST_F(ListingTest, AttributesByKindOfEntry) {
  tree.MakeDir("c/dir");
  tree.MakeDir("c/.hidden_dir");
  tree.MakeFile("c/file", "12345");
  tree.MakeFile("c/.hidden_file", "12");
  tree.MakeSymlink("c/link_dir", "dir");
  tree.MakeSymlink("c/link_file", "file");
  tree.MakeSymlink("c/link_broken", "nowhere");
  ASSERT_EQ(mkfifo(tree.Path("c/fifo").c_str(), 0644), 0);
  MakeSocket(tree.Path("c/sock"));
  LinuxHost& h = Start();
  EXPECT_EQ(Scan(h, kAllButVolume), (std::vector<std::string>{
                                        ".hidden_dir 12 0",
                                        "dir 10 0",
                                        "link_dir 10 0",
                                        ".hidden_file 22 2",
                                        "fifo 04 0",
                                        "file 20 5",
                                        "link_broken 04 0",
                                        "link_file 20 5",
                                        "sock 04 0",
                                    }));
  EXPECT_EQ(Names(h, kBrowserMask),
            (std::vector<std::string>{".hidden_dir", "dir", "link_dir", ".hidden_file", "file",
                                      "link_file"}));
  EXPECT_EQ(io.Code, 0);
}

struct MaskCase {
  std::uint8_t mask;
  std::vector<std::string> names;
};

// Hidden, system, volume and directory bits must each be in the mask; read-only
// and archive never count.
TEST_F(ListingTest, MaskSelectsBySearchedBits) {
  tree.MakeDir("c/dir");
  tree.MakeDir("c/.hdir");
  tree.MakeFile("c/file");
  tree.MakeFile("c/.hfile");
  ASSERT_EQ(mkfifo(tree.Path("c/fifo").c_str(), 0644), 0);
  const MaskCase cases[] = {
      {0x00, {"file"}},
      {0x21, {"file"}},
      {0x02, {".hfile", "file"}},
      {0x04, {"fifo", "file"}},
      {0x10, {"dir", "file"}},
      {0x12, {".hdir", "dir", ".hfile", "file"}},
      {0x33, {".hdir", "dir", ".hfile", "file"}},
      {0x3F, {".hdir", "dir", ".hfile", "fifo", "file"}},
  };
  LinuxHost& h = Start();
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mask));
    EXPECT_EQ(Names(h, c.mask), c.names);
  }
}

TEST_F(ListingTest, PatternsOtherThanStarDotStarMatchCaseInsensitively) {
  tree.MakeFile("c/a.txt");
  tree.MakeFile("c/B.TXT");
  tree.MakeFile("c/noext");
  LinuxHost& h = Start();
  EXPECT_EQ(Names(h, kBrowserMask, "*.*"), (std::vector<std::string>{"a.txt", "B.TXT", "noext"}));
  EXPECT_EQ(Names(h, kBrowserMask, "*"), (std::vector<std::string>{"a.txt", "B.TXT", "noext"}));
  EXPECT_EQ(Names(h, kBrowserMask, "*.txt"), (std::vector<std::string>{"a.txt", "B.TXT"}));
  ScanEntry entry;
  EXPECT_EQ(h.ScanFirst("*.zip", kBrowserMask, entry), kScanNoMoreFiles);
}

// Only names that survive the way into code page 437 and back are listed; those
// arrive in code page 437 and lead back to the host's name exactly.
TEST_F(ListingTest, NamesAreListedInCodePage437WhenTheyCanBeShown) {
  tree.MakeFile("c/caf\xC3\xA9.txt", "coffee");     // café.txt
  tree.MakeDir("c/\xCE\xA9mega");                   // Ωmega
  tree.MakeFile("c/\xE6\x97\xA5\xE6\x9C\xAC.txt");  // 日本.txt: not in code page 437
  tree.MakeFile("c/bad\xFF.txt");                   // not UTF-8
  tree.MakeFile("c/bad\xC3.txt");                   // cut UTF-8 sequence
  tree.MakeFile("c/ctl\x01name");
  tree.MakeFile("c/tab\tname");
  tree.MakeFile("c/back\\slash");
  tree.MakeFile("c/trailing ");
  tree.MakeFile("c/inner blank");
  const std::string long_name(240, 'L');
  tree.MakeFile("c/" + long_name);
  LinuxHost& h = Start();
  EXPECT_EQ(Names(h, kBrowserMask),
            (std::vector<std::string>{"\xEAmega", "caf\x82.txt", "inner blank", long_name}));

  h.ChangeDir("\xEAmega");
  EXPECT_EQ(h.GetCurrentDir(), "C:\\\xEAmega");
  EXPECT_EQ(io.Code, 0);
}

TEST_F(ListingTest, SizesAre64Bit) {
  constexpr std::int64_t kSize = (std::int64_t{5} << 30) + 7;  // over 4 GiB
  tree.MakeSparseFile("c/big.img", kSize);
  EXPECT_EQ(Scan(Start(), kBrowserMask), (std::vector<std::string>{"big.img 20 5368709127"}));
}

// The listing is made whole by ScanFirst: what changes while it is handed out
// does not change what is handed out.
TEST_F(ListingTest, ListingIsFixedAtScanFirst) {
  tree.MakeFile("c/b");
  tree.MakeFile("c/d");
  LinuxHost& h = Start();
  ScanEntry entry;
  ASSERT_EQ(h.ScanFirst("*.*", kBrowserMask, entry), kScanOk);
  EXPECT_EQ(entry.Name, "b");
  tree.MakeFile("c/c");
  unlink(tree.Path("c/d").c_str());
  ASSERT_EQ(h.ScanNext(entry), kScanOk);
  EXPECT_EQ(entry.Name, "d");
  EXPECT_EQ(h.ScanNext(entry), kScanNoMoreFiles);
  EXPECT_EQ(h.ScanNext(entry), kScanNoMoreFiles);
}

// The entries of a listing taken over, as the scan delivered them; none marked.
std::vector<std::string> TakenLines(const Listing& listing) {
  std::vector<std::string> taken;
  for (const ListedEntry& e : listing.Entries) {
    ScanEntry as_delivered;
    as_delivered.Attr = e.Attr;
    as_delivered.Size = e.Size;
    as_delivered.Name = TextOf(listing.Names).substr(e.NameAt, e.NameSize);
    taken.push_back(Line(as_delivered));
    EXPECT_FALSE(e.Marked);
  }
  return taken;
}

// The listing taken over once the scan has run out holds the matches exactly as
// they were delivered, with a pattern and a mask that leave entries out; before
// the end, and once taken, there is none.
TEST_F(ListingTest, TakenListingIsWhatWasDelivered) {
  tree.MakeDir("c/sub");
  tree.MakeFile("c/sub/b.zip", "12345");
  tree.MakeFile("c/sub/a.txt");
  tree.MakeFile("c/sub/C.ZIP", "1");
  tree.MakeDir("c/sub/inner.zip");
  tree.MakeFile("c/sub/.hidden.zip");
  LinuxHost& h = Start("c/sub");
  ScanEntry entry;
  std::vector<std::string> delivered;
  int status = h.ScanFirst("*.zip", 0x10, entry);
  EXPECT_TRUE(h.TakeListing().Entries.empty()) << "taken before the end";
  for (; status == kScanOk; status = h.ScanNext(entry)) delivered.push_back(Line(entry));
  ASSERT_EQ(delivered, (std::vector<std::string>{"inner.zip 10 0", "b.zip 20 5", "C.ZIP 20 1"}));
  EXPECT_EQ(TakenLines(h.TakeListing()), delivered);
  EXPECT_TRUE(h.TakeListing().Entries.empty()) << "taken twice";
}

// The entries of a whole scan, as delivered and then taken over.
std::vector<std::string> ScanWhole(LinuxHost& h, Listing& taken) {
  ScanEntry entry;
  std::vector<std::string> lines;
  for (int status = h.ScanFirst("*.*", 0x10, entry); status == kScanOk; status = h.ScanNext(entry))
    lines.push_back(Line(entry));
  taken = h.TakeListing();
  return lines;
}

// A small listing given back lends its pages to the next one, whose entries
// and names are its own whatever the pages held; a large one's pages go.
TEST_F(ListingTest, ListingGivenBackLendsItsPagesOnlyWhenSmall) {
  tree.MakeDir("c/long");
  for (int n = 0; n < 300; ++n)  // names over several pages
    tree.MakeFile("c/long/a-long-name-of-a-file-to-fill-pages-" + std::to_string(n));
  tree.MakeDir("c/short");
  tree.MakeFile("c/short/B", "12");
  tree.MakeFile("c/short/a");
  LinuxHost& h = Start("c/long");
  Listing first;
  ASSERT_EQ(ScanWhole(h, first).size(), 302u);
  const std::size_t lent = first.Names.mapped_bytes();
  ASSERT_GT(lent, 4096u);
  h.ChangeDir("..");
  h.ChangeDir("short");
  h.GiveBackListing(std::move(first));
  Listing second;
  const std::vector<std::string> expected{". 10 0", ".. 10 0", "a 20 0", "B 20 2"};
  EXPECT_EQ(ScanWhole(h, second), expected);
  EXPECT_EQ(TakenLines(second), expected);
  EXPECT_EQ(second.Names.size(), 5u) << "no byte of the names before";
  EXPECT_EQ(second.Names.mapped_bytes(), lent) << "the pages given back";

  Listing large;
  large.Names.append(std::string(2 << 20, 'x').data(), 2 << 20);
  h.GiveBackListing(std::move(large));
  Listing third;
  ScanWhole(h, third);
  EXPECT_LT(third.Names.mapped_bytes(), std::size_t{1} << 20)
      << "a large listing's pages are not kept";
}

TEST_F(ListingTest, StatusWithoutAListing) {
  tree.MakeDir("c/empty");
  tree.MakeDir("c/gone");
  LinuxHost& h = Start();
  ScanEntry entry;
  EXPECT_EQ(h.ScanNext(entry), kScanNoMoreFiles);  // nothing listed yet
  EXPECT_EQ(h.ScanFirst("*.*", kBrowserMask, entry), kScanOk);
  h.ChangeDir("empty");
  EXPECT_EQ(h.ScanFirst("*.*", 0x00, entry), kScanNoMoreFiles);
  h.ChangeDir("\\gone");
  rmdir(tree.Path("c/gone").c_str());
  EXPECT_EQ(h.ScanFirst("*.*", kBrowserMask, entry), kPathNotFound);
  EXPECT_EQ(h.ScanNext(entry), kScanNoMoreFiles);
  EXPECT_EQ(io.Code, 0);  // searches never touch the error
}

TEST_F(ListingTest, HundredThousandEntriesAreListedWhole) {
  constexpr int kEntries = 100'000;
  tree.MakeDir("c");
  char name[16];
  for (int i = kEntries - 1; i >= 0; --i) {
    (void)std::snprintf(name, sizeof name, "c/f%06d", i);
    tree.MakeFile(name);
  }
  const std::vector<std::string> names = Names(Start(), kBrowserMask);
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kEntries));
  for (int i = 0; i < kEntries; i += 9999) {
    (void)std::snprintf(name, sizeof name, "f%06d", i);
    EXPECT_EQ(names[i], name);
  }
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
}

// The id of the user the permission tests run as: not the overflow id
// (65534), so that the entries it owns are decided from their stat alone.
constexpr uid_t kListingUser = 4242;

// The body in a child process running as kListingUser, without capabilities.
testing::ChildReport RunAsListingUser(const std::function<std::string()>& body) {
  return testing::RunInChild([&] {
    if (setgroups(0, nullptr) != 0 || setresgid(kListingUser, kListingUser, kListingUser) != 0 ||
        setresuid(kListingUser, kListingUser, kListingUser) != 0)
      throw std::runtime_error("cannot become the listing user");
    return body();
  });
}

// A break asked for while a directory is listed ends the listing between two
// entries, with nothing listed: on a file system that takes its time over
// each entry the run must not wait for the whole directory first.
TEST_F(ListingTest, BreakEndsTheListingBetweenEntries) {
  for (int i = 0; i < 200; ++i) tree.MakeFile("c/f" + std::to_string(i));
  for (const bool breaking : {false, true}) {
    SCOPED_TRACE(breaking);
    int asked = 0;
    HostOptions options = OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c"));
    options.BreakRequested = [&] {
      ++asked;
      return breaking;
    };
    LinuxHost& h = LinuxHostTree::Start(std::move(options));
    EXPECT_EQ(Names(h, kBrowserMask).size(), breaking ? 0u : 200u);
    EXPECT_GE(asked, 1);
    EXPECT_EQ(io.Code, 0);
  }
}

// As a user whom permissions stop: a file the user may not write carries no
// read-only bit (nothing depends on it); a directory the user may not enter, or may enter but not
// read (which would list as nothing at all), is a system entry the browser leaves out. The same
// whether the user owns the entries (the stat decides) or root does (the
// system is asked).
TEST_F(ListingTest, PermissionsOfTheRunningUser) {
  if (geteuid() != 0) GTEST_SKIP() << "giving the entries their owners needs root";
  struct Made {
    const char* name;
    bool directory;
    mode_t mode;
    bool users_own;
  };
  const Made made[] = {
      {"mine_rw", false, 0644, true},    {"mine_ro", false, 0444, true},
      {"theirs_rw", false, 0666, false}, {"theirs_ro", false, 0644, false},
      {"open", true, 0755, false},       {"my_open", true, 0700, true},
      {"locked", true, 0, false},        {"my_locked", true, 0600, true},
      {"blind", true, 0111, false},      {"my_blind", true, 0311, true},
      {"group_only", true, 0070, false},
  };
  for (const Made& m : made) {
    const std::string rel = std::string("c/") + m.name;
    if (m.directory)
      tree.MakeDir(rel);
    else
      tree.MakeFile(rel, "12");
    tree.SetMode(rel, m.mode);
    const uid_t owner = m.users_own ? kListingUser : 0;
    ASSERT_EQ(chown(tree.Path(rel).c_str(), owner, owner), 0);
  }
  const auto report = RunAsListingUser([&] {
    IoError error;
    LinuxHost h(OptionsWithDrives({{'C', tree.Path("c")}}), error);
    std::string out;
    for (const std::string& line : Scan(h, kAllButVolume)) out += line + ", ";
    for (const std::string& name : Names(h, kBrowserMask)) out += name + " ";
    return out;
  });
  ASSERT_TRUE(report.Ok()) << report.output;
  EXPECT_EQ(
      report.output,
      "blind 14 0, group_only 14 0, locked 14 0, my_blind 14 0, my_locked 14 0, my_open 10 0, "
      "open 10 0, mine_ro 20 2, mine_rw 20 2, theirs_ro 20 2, theirs_rw 20 2, "
      "my_open open mine_ro mine_rw theirs_ro theirs_rw ");
}

// Sets the immutable attribute of a file for as long as it lives.
class ImmutableFile {
 public:
  explicit ImmutableFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    int flags = 0;
    set_ = fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0 &&
           (flags |= FS_IMMUTABLE_FL, ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0);
  }
  ~ImmutableFile() {
    int flags = 0;
    if (set_ && ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags &= ~FS_IMMUTABLE_FL;
      ioctl(fd_, FS_IOC_SETFLAGS, &flags);
    }
    if (fd_ >= 0) close(fd_);
  }
  ImmutableFile(const ImmutableFile&) = delete;
  ImmutableFile& operator=(const ImmutableFile&) = delete;
  bool Set() const { return set_; }

 private:
  int fd_;
  bool set_ = false;
};

// An immutable file, which nobody may write, and one without permission bits
// are listed as any other file: the read-only bit is never set.
TEST_F(ListingTest, ImmutableAndLockedFilesCarryNoReadOnlyBit) {
  tree.MakeFile("c/frozen", "ice");
  tree.MakeFile("c/locked", "bolt");
  tree.SetMode("c/locked", 0);
  const ImmutableFile frozen(tree.Path("c/frozen"));
  if (!frozen.Set()) GTEST_SKIP() << "no immutable attribute for this user or file system";
  EXPECT_EQ(Scan(Start(), kBrowserMask), (std::vector<std::string>{"frozen 20 3", "locked 20 4"}));
}

}  // namespace
}  // namespace filedesk

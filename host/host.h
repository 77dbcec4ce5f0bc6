// The disk and system services: clock, drives, directory search and change,
// environment, the command interpreter, text files and the sticky I/O error.
// Every part of the program reaches the machine through this one interface.
// Texts are code page 437 bytes; drive paths use backslashes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/page_block.h"
#include "host/io_error.h"

namespace filedesk {

struct TimeOfDay {
  std::uint16_t Hour = 0;
  std::uint16_t Minute = 0;
  std::uint16_t Second = 0;
  std::uint16_t Hundredths = 0;
};

// The root of the drive of letter, as every drive path begins: "C:\".
inline std::string DriveRoot(char letter) { return {letter, ':', '\\'}; }
// The drive of letter as DriveSize and DriveFree number it: 1 for A.
inline int DriveNumber(char letter) { return letter - 'A' + 1; }

// Attribute bits of a directory entry.
enum EntryAttr : std::uint8_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

struct ScanEntry {
  std::uint8_t Attr = 0;
  std::int64_t Size = 0;
  std::string Name;  // code page 437, no path
};

// One entry of a listing as the scan keeps it: its name is in the listing's
// one block of names.
struct ListedEntry {
  std::uint64_t Key = 0;  // the name's first 8 folded bytes, for the scan's quick order
  std::int64_t Size = 0;
  std::uint32_t NameAt = 0;
  std::uint16_t NameSize = 0;
  std::uint8_t Attr = 0;
  bool Marked = false;  // left false by the scan: for whoever keeps the entries
};

// The entries ScanFirst and ScanNext delivered, in the order delivered, and
// the block that holds their names (and perhaps names of entries the mask
// left out).
struct Listing {
  PageBlock<ListedEntry> Entries;
  PageBlock<char> Names;
};

// Status of ScanFirst and ScanNext: 0 means the entry holds a match.
inline constexpr int kScanOk = 0;
inline constexpr int kScanNoMoreFiles = 18;

// An open (or failed) text file. Only the host that made it can use it.
class TextFile {
 public:
  struct State;
  TextFile();
  explicit TextFile(std::unique_ptr<State> state);
  TextFile(TextFile&&) noexcept;
  TextFile& operator=(TextFile&&) noexcept;
  ~TextFile();
  State* state() const { return state_.get(); }

 private:
  std::unique_ptr<State> state_;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual TimeOfDay ClockNow() = 0;

  // drive: 0 the current drive, 1 A, 2 B, 3 C and so on. Bytes, -1 when the
  // drive does not exist, cannot be read or does not answer in time. DriveFree
  // right after DriveSize of the same drive takes the same answer.
  virtual std::int64_t DriveSize(int drive) = 0;
  virtual std::int64_t DriveFree(int drive) = 0;
  // Starts asking every drive from first_drive on (1 A ...) at once, so that
  // the DriveSize calls that follow for them find their answers under way
  // instead of waiting for one drive after another. A change of directory
  // drops the answers not taken.
  virtual void ProbeDrivesAhead(int first_drive) = 0;

  virtual int ScanFirst(std::string_view pattern, std::uint8_t mask, ScanEntry& entry) = 0;
  virtual int ScanNext(ScanEntry& entry) = 0;
  // Once ScanNext has reported that no more entries match: the entries the
  // scan delivered, handed over whole (not copied), so that a caller keeping
  // them holds each name once. Empty before that, and once taken.
  virtual Listing TakeListing() = 0;
  // A listing taken before and shown no more: a small one's pages hold the
  // next scan's entries, so that a rescan does not ask the system for fresh
  // (zeroed) pages again; a large one's go back to the system at once.
  virtual void GiveBackListing(Listing listing) = 0;

  // "C:\" at a root, "C:\GAMES\NEW" below it.
  virtual std::string GetCurrentDir() = 0;
  virtual void ChangeDir(std::string_view path) = 0;

  virtual std::string EnvValue(std::string_view name) = 0;
  // Runs the command interpreter (COMSPEC when it is the absolute path of an
  // executable file, otherwise /bin/sh) as "INTERPRETER -c script filedesk
  // argument" in the directory the browser shows, and waits for it: the
  // argument is the script's $1, never part of its text. Returns the
  // interpreter's exit status, or -1 when it did not exit by itself.
  virtual int RunCommand(std::string_view script, std::string_view argument) = 0;

  // An empty name means standard input, or standard output.
  virtual TextFile OpenText(std::string_view name) = 0;
  virtual TextFile CreateText(std::string_view name) = 0;
  virtual std::string ReadTextLine(TextFile& file, int max) = 0;
  // A line read as a command: it ends at a line feed and at a NUL as well, and
  // nothing past the command is read.
  virtual std::string ReadCommandLine(TextFile& file, int max) = 0;
  virtual void WriteTextLine(TextFile& file, std::string_view text) = 0;
  virtual void CloseText(TextFile& file) = 0;

  virtual std::uint16_t TakeIoError() = 0;
  // The system's reason for the failure last recorded, for a message to the operator.
  virtual std::string IoErrorText() const = 0;
  // That failure whole: its code, reason, and what failed by its host path.
  virtual IoFailure LastFailure() const = 0;
};

}  // namespace filedesk

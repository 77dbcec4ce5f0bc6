// Text files as the program reads and writes them: lines of bytes ended by CR
// (CR LF when written), standard input and output for an empty name, and
// results that replace a file whole or not at all. The reader is in
// text_file.cc, the writer in text_writer.cc.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/unique_fd.h"
#include "host/host.h"
#include "host/io_error.h"

namespace filedesk {

// A host path cannot hold a NUL: the system would take the name cut short there.
inline bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

// Which bytes end a line besides CR and byte 26. A text line ends at a LF only
// on a terminal (an Enter may arrive as one); a command line ends at any LF
// and at a NUL as well.
enum class LineEnds { kText, kCommand };

class TextReader {
 public:
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens the file at host_path, or takes standard input when it is empty.
  IoResult Open(const std::string& host_path);
  // The next line into line, at most max bytes of it. The rest of a line cut
  // at max is skipped only when the next line is read, so that reading one
  // line never reads further than that line needs.
  IoResult ReadLine(int max, LineEnds ends, std::string& line);
  // Done with the file. A terminal gives up the rest of a line cut at max, so
  // that whoever reads it next starts at a new line.
  void Close();
  // A wait for input (a terminal, a pipe) ends in a read error once give_up
  // says so: a terminating signal must not leave the program waiting.
  void GiveUpWhen(std::function<bool()> give_up) { give_up_ = std::move(give_up); }

 private:
  static constexpr int kEnd = -1;
  static constexpr int kError = -2;

  IoResult OpenOwned();
  int NextByte();
  bool Fill();
  bool EndsLine(int byte, LineEnds ends) const;
  void TakeLineEnd(int byte);
  IoResult SkipRestOfLine();
  IoFailure ReadFailure() const;

  std::string path_;
  UniqueFd owned_;
  int fd_ = -1;
  bool terminal_ = false;
  // Blocks for a file opened by name, one byte for standard input: what a pipe
  // or terminal holds beyond the line belongs to whoever reads it next.
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool at_end_ = false;               // end of file, or byte 26
  bool lf_pending_ = false;           // the last line ended in CR: a LF right after belongs to it
  std::optional<LineEnds> cut_line_;  // the last line was cut at max; the rest is unread
  int read_errno_ = 0;
  std::function<bool()> give_up_;
};

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // Removes the new file of a replacement that did not happen, and a file
  // made through a link that did not get its text.
  ~TextWriter();

  // Prepares to write the file at host_path, or standard output when it is empty.
  IoResult Create(const std::string& host_path);
  void WriteLine(std::string_view text);
  // Writes the text out and closes. While standard output is a terminal its
  // text goes to deferred_stdout instead.
  IoResult Finish(std::string& deferred_stdout);
  // A wait to write (a FIFO nobody reads yet, a full pipe) ends in a write
  // error once give_up says so, and so does a replacement not yet renamed.
  void GiveUpWhen(std::function<bool()> give_up) { give_up_ = std::move(give_up); }

 private:
  // Standard output; a device or FIFO written as a stream; a regular file
  // written over in place; a regular file replaced by a new one.
  enum class Target { kStdout, kStream, kRewrite, kReplace };

  IoResult Prepare();
  IoResult PrepareOnce(bool& raced);
  void Reset();
  bool KernelFinds(const struct stat& st) const;
  IoResult PrepareOpenFile();
  IoResult PrepareNew();
  IoResult PrepareLinkTarget(bool& raced);
  IoResult PrepareStream(const struct stat& named, bool& raced);
  IoResult PrepareRegular(const struct stat& named, bool& raced);
  IoResult OpenNamed(const struct stat& named, bool regular, UniqueFd& fd, struct stat& st,
                     bool& raced) const;
  IoResult Lock(int fd) const;
  IoResult WriteInPlace(UniqueFd file);
  IoResult MakeTemporary();
  bool ReplacementCanKeep(int old_fd, const struct stat& old);
  void DropTemporary();
  void DropMadeFile();
  IoResult FinishTarget(std::string& deferred_stdout);
  IoResult WriteOut(int fd) const;
  IoResult Rewrite();
  IoResult Replace();
  void TakeOwnerAndMode();
  bool GivenUp() const { return give_up_ && give_up_(); }

  struct Owner {
    uid_t uid;
    gid_t gid;
  };

  Target target_ = Target::kStdout;
  std::string text_;
  UniqueFd fd_;             // where the text goes
  UniqueFd old_;            // the file a new one replaces, until it has
  std::string path_;        // as the caller named it
  std::string final_path_;  // where its symbolic links lead: the name itself when it is none
  std::string temp_path_;   // empty once renamed, or when there is none
  std::string made_path_;   // a file made for a link that named none; empty once written
  ino_t made_ino_ = 0;
  dev_t made_dev_ = 0;
  mode_t mode_ = 0;
  std::optional<Owner> owner_;  // what a new file is to be given once renamed, when it differs
  std::function<bool()> give_up_;
};

struct TextFile::State {
  std::variant<TextReader, TextWriter> File;
};

}  // namespace filedesk

// Text files as the program reads and writes them: lines of bytes ended by CR
// (CR LF when written), standard input and output for an empty name, and
// results that replace a file whole or not at all.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/unique_fd.h"
#include "host/host.h"
#include "host/io_error.h"

namespace filedesk {

class TextReader {
 public:
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;

  // Opens the file at host_path, or takes standard input when it is empty.
  IoResult Open(const std::string& host_path);
  // The next line into line, at most max bytes of it; the rest of the line is skipped.
  IoResult ReadLine(int max, std::string& line);
  // A wait for input (a terminal, a pipe) ends in a read error once give_up
  // says so: a terminating signal must not leave the program waiting.
  void GiveUpWhen(std::function<bool()> give_up) { give_up_ = std::move(give_up); }

 private:
  static constexpr int kEnd = -1;
  static constexpr int kError = -2;

  int NextByte();
  bool Fill();

  UniqueFd owned_;
  int fd_ = -1;
  bool terminal_ = false;
  // One byte for anything but a regular file: input that a pipe or terminal
  // holds beyond the line belongs to whoever reads it next.
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool at_end_ = false;      // end of file, or byte 26
  bool lf_pending_ = false;  // the last line ended in CR: a LF right after belongs to it
  int read_errno_ = 0;
  std::function<bool()> give_up_;
};

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // Removes the temporary file of a replacement that did not happen.
  ~TextWriter();

  // Prepares to write the file at host_path, or standard output when it is empty.
  IoResult Create(const std::string& host_path);
  void WriteLine(std::string_view text);
  // Writes the text out and closes. While standard output is a terminal its
  // text goes to deferred_stdout instead.
  IoResult Finish(std::string& deferred_stdout);

 private:
  enum class Target { kStdout, kInPlace, kReplace };

  IoResult OpenInPlace();
  IoResult MakeTemporary();
  IoResult Replace();

  Target target_ = Target::kStdout;
  std::string text_;
  UniqueFd fd_;
  std::string final_path_;
  std::string temp_path_;  // empty once renamed, or when there is none
  mode_t mode_ = 0;
};

struct TextFile::State {
  std::variant<TextReader, TextWriter> File;
};

}  // namespace filedesk

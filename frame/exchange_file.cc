#include "frame/exchange_file.h"

#include <array>

#include "frame/program_exit.h"
#include "host/io_error.h"

namespace filedesk {

namespace {

constexpr int kViewerCommandMax = 255;

}  // namespace

// Read as a command line, it ends at a line feed or a NUL as well as at the
// line's CR: a board on Linux writes LF line ends, and a line feed inside the
// shell command would run the entry's name as a command of its own; a NUL
// would cut the command short when it is handed to the interpreter. Nothing
// after the command is read, whatever the file is: a FIFO's writer may send
// on for ever.
void ReadViewerCommand(Program& p) {
  TextFile file = p.host.OpenText(p.session.ExchangeFile);
  p.session.ViewerCommand = p.host.ReadCommandLine(file, kViewerCommandMax);
  p.host.CloseText(file);
}

std::vector<std::string> BrowserResultLines(const Session& session) {
  return session.Flags.ResultLines(session.Mode == ModeUpload);
}

std::string_view WithoutPadBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

std::string MenuKeyword(int item) {
  static const std::array<const char*, 5> kKeywords = {"**VIEW", "**DL", "**UL", "**EDIT", "**!"};
  return kKeywords.at(item - 1);
}

std::string WriteExchangeFile(Program& p, const std::vector<std::string>& lines) {
  // A failure still pending from earlier (a directory that vanished) has
  // nothing to do with the results and must not silence them.
  p.host.TakeIoError();
  TextFile file = p.host.CreateText(p.session.ExchangeFile);
  if (p.host.TakeIoError() == 0) {
    for (const std::string& line : lines) p.host.WriteTextLine(file, line);
    p.host.CloseText(file);
    if (p.host.TakeIoError() == 0) return {};
  }
  // The host gives up a write that waits (a FIFO nobody reads, a full pipe)
  // once the run is to end: that is the break, not a failure to report.
  p.con.CheckBreak();
  const std::string& name = p.session.ExchangeFile;
  return LogLine("filedesk: cannot write the results to " +
                 (name.empty() ? "standard output" : name) + ": " + p.host.IoErrorText() +
                 "; nothing was written: " +
                 (name.empty() ? std::string(kCheckStandardOutput)
                               : "check that the board's user may write the file and its "
                                 "directory, and the free space"));
}

void WriteResultsAndQuit(Program& p, const std::vector<std::string>& lines) {
  const std::string failure = WriteExchangeFile(p, lines);
  if (!failure.empty()) QuitWithError(kExitNoResults, failure);
  QuitProgram(kExitOk);
}

}  // namespace filedesk

#include "frame/exchange_file.h"

#include <array>

#include "frame/program_exit.h"

namespace filedesk {

namespace {

constexpr int kViewerCommandMax = 255;

// The command ends at a line feed or a NUL as well as at the line's CR: a
// board on Linux writes LF line ends, and a line feed inside the shell command
// would run the entry's name as a command of its own; a NUL would cut the
// command short when it is handed to the interpreter.
std::string CommandOfFirstLine(std::string line) {
  const std::size_t end = line.find_first_of(std::string_view("\n\0", 2));
  if (end != std::string::npos) line.resize(end);
  return line;
}

}  // namespace

void ReadViewerCommand(Program& p) {
  TextFile file = p.host.OpenText(p.session.ExchangeFile);
  p.session.ViewerCommand = CommandOfFirstLine(p.host.ReadTextLine(file, kViewerCommandMax));
  p.host.CloseText(file);
}

std::vector<std::string> BrowserResultLines(const Session& session) {
  return session.Flags.ResultLines(session.Mode == ModeUpload);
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
  const std::string& name = p.session.ExchangeFile;
  return "filedesk: cannot write the results to " + (name.empty() ? "standard output" : name) +
         ": " + p.host.IoErrorText();
}

void WriteResultsAndQuit(Program& p, const std::vector<std::string>& lines) {
  const std::string failure = WriteExchangeFile(p, lines);
  if (!failure.empty()) QuitWithError(kExitNoResults, failure);
  QuitProgram(kExitOk);
}

}  // namespace filedesk

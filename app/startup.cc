/*
 * Turns the command line into one run of the program. The first letter of the first parameter
 * decides: S leads to the sysop menu, V, D and U to the browser, anything else to a wrong-call
 * exit. The chosen mode and the exchange file name are stored in the session before either part
 * starts. A run ends by an exception, which RunProgram turns into the ProgramExit its caller gets;
 * the help and version texts are answered separately, without a Program.
 */
#include "app/startup.h"

#include "browser/browser.h"
#include "browser/browser_run.h"
#include "host/io_error.h"
#include "menu/sysop_menu.h"

namespace filedesk {

namespace {

// Only ASCII a to z is raised, by 32: 'v' (118) becomes 'V' (86). An empty word gives '\0', which
// matches no mode.
char ModeLetter(std::string_view mode_word) {
  if (mode_word.empty()) return '\0';
  const char c = mode_word[0];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// A missing parameter reads as an empty string, so callers need no check of the count.
std::string Param(const std::vector<std::string>& params, std::size_t i) {
  return i < params.size() ? params[i] : std::string();
}

// What a call that picks no mode was given, and where the usage is: a board
// that calls wrongly must not read "done, nothing chosen".
std::string WrongCallLine(const std::vector<std::string>& params) {
  static const std::string kSeeHelp = "; see filedesk --help for the usage";
  if (params.empty())
    return "filedesk: no mode given: the first parameter must be S, V, D or U" + kSeeHelp;
  const std::string& word = params[0];
  // An empty first word fails this test and is reported below as a mode word, shown as "".
  if (!word.empty() && word[0] == '-')
    return LogLine("filedesk: unknown option \"" + word + "\"") + kSeeHelp;
  return LogLine("filedesk: the mode word \"" + word +
                 "\" picks no mode: its first letter must be S, V, D or U") +
         kSeeHelp;
}

// Being noreturn, it must not reach its closing brace: RunBrowser has to leave by throwing, as
// QuitWithError does.
[[noreturn]] void StartUp(Program& p, const std::vector<std::string>& params) {
  const std::string mode_word = Param(params, 0);
  p.session.ExchangeFile = Param(params, 1);
  p.session.Mode = RunModeOf(mode_word);
  // SysopMenu must not return either: S is no run mode, so Mode is ModeNone here and the next line
  // would report a wrong call.
  if (IsSysopMenuWord(mode_word)) SysopMenu(p);
  if (p.session.Mode == ModeNone) QuitWithError(kExitWrongCall, WrongCallLine(params));
  Browser browser(p);
  RunBrowser(browser);
}

}  // namespace

// Only the first letter counts: "download" and "D" both give ModeDownload, while "S" gives
// ModeNone and needs IsSysopMenuWord.
RunMode RunModeOf(std::string_view mode_word) {
  switch (ModeLetter(mode_word)) {
    case 'V': return ModeView;
    case 'D': return ModeDownload;
    case 'U': return ModeUpload;
    default: return ModeNone;
  }
}

bool IsSysopMenuWord(std::string_view mode_word) { return ModeLetter(mode_word) == 'S'; }

// The words are compared whole and with case: "-V" gives the version, but "-v" gives nothing here
// and ends in StartUp as an unknown option.
std::optional<std::string> InfoText(const std::vector<std::string>& params) {
  if (params.empty()) return std::nullopt;
  const std::string& word = params[0];
  if (word == "--version" || word == "-V")
    return std::string("filedesk ") + FILEDESK_VERSION + "\n";
  if (word != "--help" && word != "-h") return std::nullopt;
  return std::string(
      "usage: filedesk MODE [EXCHANGEFILE]\n"
      "       filedesk --host-paths [FILE]\n"
      "       filedesk --help | --version        (also -h, -V)\n"
      "\n"
      "A sysop's file desk for a bulletin board. MODE is one word; its first letter\n"
      "counts, in either case:\n"
      "  S  the sysop menu; the chosen action goes to EXCHANGEFILE as one keyword\n"
      "  V  browse and flag files for viewing\n"
      "  D  browse and flag files for a download\n"
      "  U  browse and flag files for a local upload (the total size follows)\n"
      "Any other word, or none, is a wrong call. The first line of EXCHANGEFILE is\n"
      "the viewer command; on leaving, the results replace the file's content.\n"
      "Without EXCHANGEFILE, standard input and standard output are used.\n"
      "\n"
      "--host-paths prints the host path of each flagged file in FILE, results as\n"
      "modes V, D and U write them (standard input when FILE is missing or -), one\n"
      "per line; exit code 1 when a line names no file.\n"
      "\n"
      "Drives: FILEDESK_DRIVE_A ... FILEDESK_DRIVE_Z name the host directory of each\n"
      "drive's root; with none set, drive C is /. COMSPEC names the command\n"
      "interpreter for the viewer (default /bin/sh). FILEDESK_CHARSET (utf-8,\n"
      "cp437 or ascii) sets how the glyphs are sent, over the locale's character set.\n"
      "\n"
      "Exit codes: 0 done, 1 no results written (disk error, exchange file not\n"
      "writable, no usable terminal), 2 wrong call, 255 broken off (Ctrl-C, SIGINT,\n"
      "SIGTERM, SIGHUP). man filedesk lists every message and what to do about it.\n");
}

ProgramExit RunProgram(Program& p, const std::vector<std::string>& params) {
  // Every way out throws; StartUp never returns.
  return CatchExit([&] { StartUp(p, params); }).value();
}

}  // namespace filedesk

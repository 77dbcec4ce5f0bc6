// Every terminal a sysop really uses: the real binary under each terminal
// description (TERM) in each character set (UTF-8, the C locale, a Latin-1
// locale, an IBM437 locale and FILEDESK_CHARSET=cp437). For the menu, the
// browser with a flagged file, the drive dialog and the help screen:
// - every byte the program writes is a sequence of that TERM's entry or a
//   glyph of the character set, and no line-drawing switch is followed by a
//   byte the entry's acsc does not map (StreamReader);
// - every cell reads back as the glyph the same screen shows under
//   xterm-256color in UTF-8, or as that glyph's ASCII stand-in where the
//   character set cannot carry it (StreamReader gives each entry's dialect and
//   code page 437 bytes to libvterm);
// - the flagged file blinks, or is underlined (else in standout) where the
//   entry has no blink, and no blank cell carries blink or its stand-in.
// One row per TERM; its runs start together, so that their start-ups overlap.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "console/cp437_ascii.h"
#include "tests/e2e/known_screens.h"
#include "tests/support/browser_screen.h"
#include "tests/support/filedesk_options.h"
#include "tests/support/pty_session.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal_entry.h"

namespace filedesk::testing {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kSettle{80};  // quiet once the state waited for shows

struct Form {
  std::string name;
  StreamCharset charset;
  std::string lang;
  std::map<std::string, std::string> env;
};

// Runs a command; true when it exited with 0.
bool Ran(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Locales made for the table with localedef in a directory of their own
// (LOCPATH), so that the system's locales stay as they are.
struct MadeLocales {
  TempTree tree;
  bool latin1 = false;
  bool ibm437 = false;

  MadeLocales() {
    latin1 = Ran({"localedef", "-i", "en_US", "-f", "ISO-8859-1", tree.Path("en_US.ISO-8859-1")});
    ibm437 = Ran({"localedef", "-i", "en_US", "-f", "IBM437", tree.Path("en_US.IBM437")});
  }
};

const MadeLocales& Locales() {
  static const MadeLocales locales;
  return locales;
}

std::vector<Form> Forms() {
  const MadeLocales& made = Locales();
  std::vector<Form> forms = {
      {"UTF-8", StreamCharset::kUtf8, "C.UTF-8", {}},
      {"C", StreamCharset::kAscii, "C", {}},
      {"FILEDESK_CHARSET=cp437", StreamCharset::kCp437, "C.UTF-8", {{"FILEDESK_CHARSET", "cp437"}}},
  };
  if (!made.latin1 || !made.ibm437)
    std::cout << "localedef could not make the Latin-1 or IBM437 locale: left out\n";
  if (made.latin1)
    forms.push_back(
        {"Latin-1", StreamCharset::kAscii, "en_US.ISO-8859-1", {{"LOCPATH", made.tree.Path("")}}});
  if (made.ibm437)
    forms.push_back(
        {"IBM437", StreamCharset::kCp437, "en_US.IBM437", {{"LOCPATH", made.tree.Path("")}}});
  return forms;
}

// Drive C of the table: a directory and three files, one of them named with a
// letter beyond ASCII.
struct Area {
  TempTree tree;
  Area() {
    tree.MakeDir("c/GAMES");
    tree.MakeFile("c/BULLETIN.1", "x");
    tree.MakeFile("c/\xC3\x84RGER.TXT", "x");  // code page 437 0x8E
    tree.MakeFile("c/README.TXT", "x");
  }
};

// One run of the menu and one of the browser under a TERM in a form, each
// read through its own StreamReader.
struct Runs {
  std::string what;
  StreamCharset charset;
  std::shared_ptr<const TerminalEntry> entry;
  std::shared_ptr<StreamReader> menu_reader;
  std::shared_ptr<StreamReader> browser_reader;
  std::unique_ptr<PtySession> menu;
  std::unique_ptr<PtySession> browser;
};

// What the board or the shell left on the terminal: a program must clear it,
// on a terminal without an alternate screen too.
std::string LeftOnTheTerminal() {
  std::string text;
  for (int row = 1; row <= 25; ++row)
    text += "\x1b[" + std::to_string(row) + ";1H" + std::string(row < 25 ? 80 : 79, '%');
  return text + "\x1b[H";
}

PtyOptions OptionsFor(Area& area, const std::string& term, const Form& form,
                      const std::string& mode, const std::shared_ptr<StreamReader>& reader,
                      const std::string& exchange) {
  PtyOptions options = FiledeskOptions(area.tree.Path("c"), {mode, exchange});
  options.term = term;
  options.lang = form.lang;
  std::erase(options.unset_env, "FILEDESK_CHARSET");
  for (const auto& [name, value] : form.env) options.env[name] = value;
  options.translate = [reader](std::string_view bytes) { return reader->Feed(bytes); };
  options.shown_before = LeftOnTheTerminal();
  options.env["ESCDELAY"] = "25";  // a lone Esc (the dialog's, the browser's) at once
  return options;
}

std::unique_ptr<Runs> Start(Area& area, const std::string& term, const Form& form) {
  auto runs = std::make_unique<Runs>();
  runs->what = term + " in " + form.name;
  runs->charset = form.charset;
  runs->entry = std::make_shared<const TerminalEntry>(term, 25, 80);
  runs->menu_reader = std::make_shared<StreamReader>(runs->entry, form.charset);
  runs->browser_reader = std::make_shared<StreamReader>(runs->entry, form.charset);
  runs->menu = std::make_unique<PtySession>(
      OptionsFor(area, term, form, "S", runs->menu_reader,
                 area.tree.MakeFile("board/menu-" + form.name + ".txt", "")));
  runs->browser = std::make_unique<PtySession>(
      OptionsFor(area, term, form, "D", runs->browser_reader,
                 area.tree.MakeFile("board/browser-" + form.name + ".txt", "less\r\n")));
  return runs;
}

// The browser's first screen is up, whatever the colours: the title row, the
// footer's last row and its last figure.
bool FrameUp(const PtySession& s) {
  return s.RowText(1).find("MORVANE-FILEDESK") != std::string::npos &&
         s.RowText(25).find("FLAGGED : ") != std::string::npos && s.At(59, 25).glyph == U'K';
}

// The cursor bar on a grid row: blue, or reverse where there are no colours.
bool BarOn(const PtySession& s, int row) { return s.At(3, row).bg == 1 || s.At(3, row).reverse; }

// The code page 437 byte whose glyph g is (' ' for a blank).
std::uint8_t ByteOf(char32_t g) {
  for (int b = 0x20; b < 0x120; ++b)
    if (Cp437Glyph(static_cast<std::uint8_t>(b & 0xFF)) == g) return static_cast<std::uint8_t>(b);
  return 0;
}

// The glyph a cell of the reference must read back as in a charset, or its
// stand-in where that charset cannot carry it.
bool ReadsBackAs(char32_t shown, char32_t reference, StreamCharset charset) {
  if (shown == reference) return true;
  const std::uint8_t byte = ByteOf(reference);
  const bool ascii = byte >= 0x20 && byte < 0x7F;
  const bool own_byte = byte >= 0x20 && byte != 0x7F;
  if (charset == StreamCharset::kUtf8 || ascii || (charset == StreamCharset::kCp437 && own_byte))
    return false;
  return shown == static_cast<char32_t>(Cp437AsciiFallback(byte));
}

enum class BlinkForm { kBlink, kUnderline, kStandout };

BlinkForm BlinkFormOf(const TerminalEntry& entry) {
  if (entry.Has("blink")) return BlinkForm::kBlink;
  return entry.Has("smul") ? BlinkForm::kUnderline : BlinkForm::kStandout;
}

bool ShowsBlink(const Cell& cell, BlinkForm form) {
  switch (form) {
    case BlinkForm::kBlink: return cell.blink;
    case BlinkForm::kUnderline: return cell.underline;
    case BlinkForm::kStandout: return cell.reverse;
  }
  return false;
}

// Every cell of s against the reference's, but for what changes on its own in
// the browser: its glyph or its stand-in, blink or its stand-in where the
// reference blinks, and no blink on a blank.
void ExpectSameScreen(const std::string& screen, const Runs& runs, const PtySession& s,
                      const PtySession& reference, bool browser) {
  SCOPED_TRACE(screen + ", " + runs.what);
  const BlinkForm blink = BlinkFormOf(*runs.entry);
  int wrong = 0;
  for (int row = 1; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col) {
      if (browser && ChangesOnItsOwn(col, row)) continue;
      const Cell want = reference.At(col, row);
      const Cell got = s.At(col, row);
      const std::string where = "column " + std::to_string(col) + ", row " + std::to_string(row);
      if (!ReadsBackAs(got.glyph, want.glyph, runs.charset) && wrong++ < 3)
        ADD_FAILURE() << where << ": shows " << ::testing::PrintToString(got) << " for "
                      << ::testing::PrintToString(want) << "\n"
                      << s.ScreenText();
      if (want.blink && want.glyph != U' ' && !ShowsBlink(got, blink) && wrong++ < 3)
        ADD_FAILURE() << where << ": " << ::testing::PrintToString(got) << " does not blink";
      if (got.glyph == U' ' && (got.blink || (blink == BlinkForm::kUnderline && got.underline)) &&
          wrong++ < 3)
        ADD_FAILURE() << where << ": a blank that blinks, " << ::testing::PrintToString(got);
    }
}

void ExpectCleanStream(const Runs& runs, StreamReader& reader, const char* run) {
  reader.Finish();
  EXPECT_FALSE(reader.Fault().has_value()) << run << ", " << runs.what << ": " << *reader.Fault();
}

bool Settled(PtySession& s, const std::function<bool(const PtySession&)>& state) {
  return s.WaitFor(state) && s.WaitQuiet(kSettle);
}

// Each step brings every browser to the same state; a step's check then
// compares each with the reference.
using Step = std::function<void(PtySession&)>;

// Waits until every browser shows state, then is quiet; a failure names the
// run and shows its screen.
void SettleAll(const std::vector<std::unique_ptr<Runs>>& all,
               const std::function<bool(const PtySession&)>& state) {
  for (const auto& runs : all)
    ASSERT_TRUE(Settled(*runs->browser, state)) << runs->what << "\n"
                                                << runs->browser->ScreenText();
}

class TerminalTable : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalTable, EveryScreenInEveryCharacterSet) {
  const std::string term = GetParam();
  Area area;
  const Form reference_form{"the reference", StreamCharset::kUtf8, "C.UTF-8", {}};
  const std::vector<Form> forms = Forms();
  std::vector<std::unique_ptr<Runs>> all;
  all.push_back(Start(area, "xterm-256color", reference_form));
  for (const Form& form : forms) all.push_back(Start(area, term, form));
  const Runs& ref = *all[0];

  // The menu over the title picture.
  for (const auto& runs : all)
    ASSERT_TRUE(Settled(*runs->menu,
                        [](const PtySession& s) {
                          return s.RowText(13).find("FLAG TXT/ANSi/RiP") != std::string::npos;
                        }))
        << runs->what << "\n"
        << runs->menu->ScreenText();
  for (std::size_t k = 1; k < all.size(); ++k)
    ExpectSameScreen("the menu", *all[k], *all[k]->menu, *ref.menu, false);
  for (const auto& runs : all) runs->menu->Send("\r");
  for (const auto& runs : all) {
    EXPECT_EQ(runs->menu->WaitExit(), 0) << runs->what;
    ExpectCleanStream(*runs, *runs->menu_reader, "the menu");
  }

  // The browser: BULLETIN.1 flagged, the cursor one row below it. Each step
  // goes to every run first, then each is waited for: their pauses overlap.
  const auto grid_row = [](const PtySession& t) { return GridRow(t, "BULLETIN.1"); };
  for (const auto& runs : all) {
    PtySession& s = *runs->browser;
    ASSERT_TRUE(s.WaitFor([&](const PtySession& t) { return FrameUp(t) && grid_row(t) != 0; }))
        << runs->what << "\n"
        << s.ScreenText();
    s.Send("G" + std::string(static_cast<std::size_t>(grid_row(s) - 5), 'P') + " P");
  }
  ASSERT_NO_FATAL_FAILURE(SettleAll(all, [&](const PtySession& t) {
    return t.RowText(24).find("FiLES FLAGGED : 1") != std::string::npos &&
           BarOn(t, grid_row(t) + 1);
  }));
  for (std::size_t k = 1; k < all.size(); ++k)
    ExpectSameScreen("the browser", *all[k], *all[k]->browser, *ref.browser, true);

  struct Screen {
    const char* name;
    const char* key;
    int row;
    const char* text;
    const char* back;
  };
  const Screen screens[] = {
      {"the drive dialog", "d", 6, "SELECT DRiVE WiTH", "\033"},
      {"the help screen", "?", 22, "PRESS <RETURN> T0 C0NTiNUE", "\r"},
  };
  for (const Screen& screen : screens) {
    for (const auto& runs : all) runs->browser->Send(screen.key);
    ASSERT_NO_FATAL_FAILURE(SettleAll(all, [&](const PtySession& t) {
      return t.RowText(screen.row).find(screen.text) != std::string::npos;
    }));
    for (std::size_t k = 1; k < all.size(); ++k)
      ExpectSameScreen(screen.name, *all[k], *all[k]->browser, *ref.browser, true);
    for (const auto& runs : all) runs->browser->Send(screen.back);
    ASSERT_NO_FATAL_FAILURE(SettleAll(all, [&](const PtySession& t) {
      return t.RowText(screen.row).find(screen.text) == std::string::npos && FrameUp(t);
    }));
  }
  for (const auto& runs : all) runs->browser->Send("\033");
  for (const auto& runs : all) {
    EXPECT_EQ(runs->browser->WaitExit(), 0) << runs->what;
    ExpectCleanStream(*runs, *runs->browser_reader, "the browser");
  }
}

// The TERM types of the terminals and emulators sysops use, the BBS ones
// (ansi, pcansi) and one without a clear capability (avatar).
INSTANTIATE_TEST_SUITE_P(Terms, TerminalTable,
                         ::testing::Values("xterm", "xterm-256color", "xterm-16color",
                                           "xterm-color", "xterm-mono", "screen", "screen-256color",
                                           "tmux-256color", "rxvt-unicode-256color", "st-256color",
                                           "linux", "vt100", "vt220", "ansi", "pcansi", "putty",
                                           "putty-256color", "konsole", "avatar"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace filedesk::testing

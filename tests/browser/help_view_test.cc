// The help screen and viewing the entry under the cursor: the help text row by
// row, the keys it takes, the command line the viewer gets and what the shell
// makes of it, the screen kept across the viewer, and the redraw that follows.
#include "browser/help_view.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "base/cp437.h"
#include "browser/browse_loop.h"
#include "console/key_codes.h"
#include "tests/support/browser_rig.h"
#include "tests/support/hostile_names.h"
#include "tests/support/scoped_env.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_tree.h"

namespace filedesk {
namespace {

using testing::AttrRuns;
using testing::BrowserRig;
using testing::BrowserTree;
using testing::Contents;
using testing::Listing;
using testing::OptionsWithDrives;
using testing::Padded;
using testing::Pieces;
using testing::RowBytes;
using testing::ScopedEnv;
using testing::TempTree;
using testing::Visible;

// Columns 1..last of a row in attr, the rest in the cleared work area's attribute.
std::string Runs(int last, const char* attr, const char* rest = "0F") {
  if (last == 0) return std::string("1-80:") + rest;
  return "1-" + std::to_string(last) + ":" + attr + " " + std::to_string(last + 1) + "-80:" + rest;
}

int LastNonBlank(const std::string& row) {
  const std::size_t end = row.find_last_not_of(' ');
  return end == std::string::npos ? 0 : int(end) + 1;
}

class HelpTest : public ::testing::Test {
 protected:
  HelpTest() {
    tree.MakeDir("c/DIR");
    tree.MakeFile("c/a.txt", "a");
    tree.MakeFile("c/b.txt", "b");
    rig = std::make_unique<BrowserRig>(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
  }

  TempTree tree;
  std::unique_ptr<BrowserRig> rig;
};

// The help over the work area, opened on the root entry (so the work area is
// cleared in white on black), read while it waits for Enter.
TEST_F(HelpTest, ShowsTheHelpTextRowByRow) {
  BrowserRig& r = *rig;
  r.keys.Keys("?\r");
  r.keys.Key(kKeyEsc);
  BrowseLoop(r.b);
  ASSERT_TRUE(r.keys.ScriptDone());
  ASSERT_EQ(r.term.at_key.size(), 3u);
  const CellImage& listing = r.term.at_key[0];
  const CellImage& help = r.term.at_key[1];

  struct Line {
    int row;
    std::string text;
    std::size_t length;
    const char* attr;
  };
  const Line lines[] = {
      {6, std::string(11, ' ') + "DiRECT0RiES ARE WHiTE-C0L0RED , FiLES ARE GRAY-C0L0RED", 65,
       "0D"},
      {7, std::string(14, ' ') + "FLAGGED FiLES ARE iNDiCATED BY A BLiNKiNG C0L0R", 61, "0D"},
      {9,
       std::string(15, ' ') +
           "<CURS0R \x1E/\x1F/\x11/\x10 \xED PAGE \x1E/\x1F \xED H0ME/END> : M0VE",
       60, "0A"},
      {10, std::string(22, ' ') + "<SPACE> : FLAG 0R UNFLAG A FiLE", 53, "0A"},
      {11, std::string(22, ' ') + "<ENTER> :    J0iN DiRECT0RY", 49, "0A"},
      {12, std::string(22, ' ') + "<  D  > :     SELECT DRiVE", 48, "0A"},
      {13, std::string(22, ' ') + "<  V  > :       ViEW FiLE", 47, "0A"},
      {14, std::string(22, ' ') + "< ESC > :       FiNiSHED!", 47, "0A"},
      {15, std::string(22, ' ') + "<  /  > :      FiND A NAME", 48, "0A"},
      {22, std::string(26, ' ') + "PRESS <RETURN> T0 C0NTiNUE", 52, "85"},
  };
  for (const Line& line : lines) {
    SCOPED_TRACE(line.row);
    ASSERT_EQ(line.text.size(), line.length);
    EXPECT_EQ(RowBytes(help, line.row), Padded(line.text));
    EXPECT_EQ(AttrRuns(help, line.row), Runs(int(line.length), line.attr));
  }
  for (int row : {5, 8, 17, 21}) {
    EXPECT_EQ(RowBytes(help, row), Padded("")) << row;
    EXPECT_EQ(AttrRuns(help, row), Runs(0, "")) << row;
  }
  // Our own credits and greetings: text from column 1 in their colours, each
  // within its row.
  // The credits name the manual page, which an installed copy has.
  EXPECT_EQ(RowBytes(help, 16),
            Padded(std::string(10, ' ') +
                   "MORVANE-FILEDESK v1.0 BY DR0WSEL \xFA THE MANUAL iS man filedesk"));
  for (const auto& [row, attr] : {std::pair{16, "09"}, {18, "07"}, {19, "07"}, {20, "07"}}) {
    const std::string text = RowBytes(help, row);
    ASSERT_GT(LastNonBlank(text), 0) << row;
    EXPECT_EQ(AttrRuns(help, row), Runs(LastNonBlank(text), attr)) << row;
  }
  // The frame, the header and the footer stay as they were.
  for (int row : {1, 2, 3, 4, 23, 24, 25}) {
    EXPECT_EQ(RowBytes(help, row), RowBytes(listing, row)) << row;
    EXPECT_EQ(AttrRuns(help, row), AttrRuns(listing, row)) << row;
  }
}

TEST_F(HelpTest, WaitsForEnterAloneAndAsksForARescan) {
  BrowserRig& r = *rig;
  r.Rescan();
  r.keys.Keys("x ?");
  r.keys.Key(kKeyEsc);
  r.keys.Extended(kScanF5);
  r.keys.Keys("\r");
  EXPECT_EQ(ShowHelp(r.b), KeyOutcome::Rescan);
  EXPECT_TRUE(r.keys.ScriptDone());
  EXPECT_EQ(r.keys.keys_read, 7);
  EXPECT_EQ(r.con.CursorCol(), 1);
  EXPECT_EQ(r.con.CursorRow(), 23);
}

// "?" and F5 open the help; Esc there does not end the browser, and after Enter
// the listing is read again with the cursor on the top-left cell.
TEST_F(HelpTest, OpensForTheQuestionMarkAndF5AndEndsWithAFreshListing) {
  const std::vector<std::uint8_t> openers[] = {{'?'}, {kExtendedPrefix, kScanF5}};
  for (const auto& opener : openers) {
    SCOPED_TRACE(opener.size());
    BrowserRig r(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c")));
    r.keys.Keys("PP");
    for (std::uint8_t byte : opener) r.keys.Key(byte);
    r.keys.Key(kKeyEsc);  // dropped by the help
    r.keys.Keys("\r");
    r.keys.Key(kKeyEsc);
    BrowseLoop(r.b);
    ASSERT_TRUE(r.keys.ScriptDone());
    const auto& shown = r.term.at_key;
    ASSERT_EQ(shown.size(), 5 + opener.size());
    EXPECT_EQ(RowBytes(shown[shown.size() - 2], 22, 27, 52), "PRESS <RETURN> T0 C0NTiNUE");
    EXPECT_EQ(Visible(shown.back()), Visible(shown.front()));
    EXPECT_EQ(r.b.Row, 0);
  }
}

class ViewTest : public ::testing::Test, protected BrowserTree {
 protected:
  ViewTest() {
    tree.MakeDir("c/DIR/DEEP");
    tree.MakeFile("c/FILE.TXT", "text");
    tree.MakeFile("c/other.txt", "other");
  }

 private:
  ScopedEnv no_comspec_{"COMSPEC", nullptr};
};

// Any entry is taken: the script is the viewer command and "$1", the argument
// the name without its pad blanks, a leading "-" behind "./".
TEST_F(ViewTest, ScriptIsTheViewerCommandAndTheNameItsParameter) {
  tree.MakeFile("c/-n", "");
  struct Case {
    const char* start;
    const char* command;
    const char* name;
    std::string script;
    std::string argument;
  };
  const Case cases[] = {
      {"", "view", "FILE.TXT", "view \"$1\"", "FILE.TXT"},
      {"", "view", "DIR", "view \"$1\"", "DIR"},
      {"", "view", "C:\\", "view \"$1\"", "C:\\"},
      {"DIR", "view", ".", "view \"$1\"", "."},
      {"DIR", "view", "..", "view \"$1\"", ".."},
      {"", "list -p", "other.txt", "list -p \"$1\"", "other.txt"},
      {"", "echo '", "-n", "echo ' \"$1\"", "./-n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrowserRig& r = Start(c.start);
    r.p.session.ViewerCommand = c.command;
    ASSERT_TRUE(r.CursorOn(c.name));
    ViewEntry(r.b);
    ASSERT_EQ(r.host.commands.size(), 1u);
    EXPECT_EQ(r.host.commands[0].script, c.script);
    EXPECT_EQ(r.host.commands[0].argument, c.argument);
  }
}

// With no viewer command the command line would make the entry's name the
// command itself: nothing runs, and the screen is not touched.
TEST_F(ViewTest, EmptyOrBlankViewerCommandRunsNothing) {
  for (const char* command : {"", " ", " \t "}) {
    SCOPED_TRACE(::testing::PrintToString(command));
    BrowserRig& r = Start();
    r.p.session.ViewerCommand = command;
    ASSERT_TRUE(r.CursorOn("FILE.TXT"));
    const CellImage before = r.Screen();
    EXPECT_EQ(ViewEntry(r.b), KeyOutcome::Nothing);
    EXPECT_TRUE(r.host.commands.empty());
    EXPECT_EQ(r.keys.hand_overs, 0);
    EXPECT_EQ(r.Screen(), before);
  }
}

// Whatever the name holds, the shell hands the viewer exactly that name as one
// argument, and nothing in it runs: the viewer here records its argument.
TEST_F(ViewTest, ShellGetsTheNameAsOneWord) {
  const std::string record = tree.Path("record");
  tree.MakeFile("c/gx1", "");
  tree.MakeFile("c/gx2", "");
  struct Case {
    std::string listed;    // code page 437, as the table holds it
    std::string argument;  // UTF-8, as the viewer receives it
  };
  const Case cases[] = {
      {"FILE.TXT", "FILE.TXT"},
      {"x=y+z,a@b%c", "x=y+z,a@b%c"},
      {"a b", "a b"},
      {"it's", "it's"},
      {"say\"hi\"", "say\"hi\""},
      {"a;touch X", "a;touch X"},
      {"$(touch Y)", "$(touch Y)"},
      {"`touch Z`", "`touch Z`"},
      {"$HOME", "$HOME"},
      {"a&b", "a&b"},
      {"a|b", "a|b"},
      {"a>b", "a>b"},
      {"(x)", "(x)"},
      {"{a,b}", "{a,b}"},
      {"#x", "#x"},
      {"gx*", "gx*"},
      {"gx?", "gx?"},
      {"[g]x1", "[g]x1"},
      {"~", "~"},
      {"~root", "~root"},
      {"-n", "./-n"},
      {"-x y", "./-x y"},
      {"\x82t\x82.txt", "\xC3\xA9t\xC3\xA9.txt"},  // été.txt
      {"LongFileName.text", "LongFileName.text"},
      {"C:\\", "C:\\"},  // the root entry
      {".", "."},
      {"..", ".."},
  };
  BrowserRig& r = Start();
  r.host.run_real_shell = true;
  r.p.session.ViewerCommand = ">>" + record + " printf '%s\\n'";
  const std::set<std::string> before = Listing(tree.Path("c"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    tree.MakeFile("record", "");
    r.b.Table.Reset();
    r.b.Table.Append(DriveRoot('C'), 0x10, 0, false);
    r.b.Table.Append(c.listed, 0x20, 0, false);
    r.CursorOnEntry(2);
    r.host.commands.clear();
    ViewEntry(r.b);
    EXPECT_EQ(Contents(record), c.argument + "\n");
    ASSERT_EQ(r.host.commands.size(), 1u);
    EXPECT_EQ(r.host.commands[0].script, r.p.session.ViewerCommand + " \"$1\"");
    EXPECT_EQ(Listing(tree.Path("c")), before);
  }
}

// Every listable hostile name, in every directory of the hostile tree, reaches
// the interpreter as its one positional parameter (host bytes, a leading "-"
// behind "./") and the real /bin/sh hands it to the viewer whole. The
// interpreter here records its arguments and then is /bin/sh.
TEST_F(ViewTest, InterpreterGetsEveryHostileNameAsItsParameter) {
  const std::vector<testing::HostileGroup> groups = testing::MakeHostileTree(tree, "c/h");
  const std::string argv_record = tree.Path("argv");
  const std::string seen = tree.Path("seen");
  const std::string interpreter =
      tree.MakeFile("interpreter", "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" >'" + argv_record +
                                       "'\nexec /bin/sh \"$@\"\n");
  tree.SetMode("interpreter", 0755);
  const ScopedEnv comspec("COMSPEC", interpreter.c_str());
  const std::string viewer = "printf '%s\\0' >'" + seen + "'";
  int viewed = 0;
  for (const testing::HostileGroup& group : groups) {
    SCOPED_TRACE("directory C:\\" + testing::Escaped(group.shown_dir));
    BrowserRig& r = Start(group.dir.empty() ? "h" : "h/" + group.dir);
    r.host.run_real_shell = true;
    r.p.session.ViewerCommand = viewer;
    for (const testing::HostileName& n : group.names) {
      if (!n.shown) continue;
      SCOPED_TRACE(testing::Escaped(n.host) + " (" + n.why + ")");
      ASSERT_TRUE(r.CursorOn(*n.shown));
      ViewEntry(r.b);
      const std::string argument = (n.host.starts_with('-') ? "./" : "") + n.host;
      EXPECT_EQ(
          Pieces(Contents(argv_record), '\0'),
          (std::vector<std::string>{interpreter, "-c", viewer + " \"$1\"", "filedesk", argument}));
      EXPECT_EQ(Contents(seen), argument + std::string(1, '\0'));
      ++viewed;
    }
  }
  EXPECT_GT(viewed, 100);
}

// However the viewer command leaves the shell's syntax, a name that would run
// as code in the command's text runs nothing: an open quote or substitution
// is a syntax error (the last command as the cut to 255 bytes leaves it), a
// trailing backslash only escapes the blank before the parameter.
TEST_F(ViewTest, NoViewerCommandRunsTheName) {
  const char* const names[] = {";touch P1;'", "$(touch P2)", "`touch P3`", "\";touch P4;\"",
                               "';touch P5;'"};
  for (const char* name : names) tree.MakeFile(std::string("c/") + name, "");
  const std::string record = tree.Path("record");
  struct Case {
    std::string command;
    // What the viewer writes before each name; nothing: the command never runs.
    std::optional<std::string> recorded_prefix = std::nullopt;
  };
  const Case cases[] = {
      {"echo '"},
      {"echo \""},
      {"echo $("},
      {"echo `"},
      {"echo ${"},
      {"echo $(("},
      {"echo \"$("},
      {": -P'" + std::string(250, 'p')},  // 255 bytes: what the cut leaves of a longer prompt
      {"printf '%s\\n' >>'" + record + "' \\", " "},
      {"printf '%s\\n' >>'" + record + "'", ""},
  };
  const std::set<std::string> listed = Listing(tree.Path("c"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    BrowserRig& r = Start();
    r.host.run_real_shell = true;
    r.p.session.ViewerCommand = c.command;
    tree.MakeFile("record", "");
    std::string recorded;
    for (const char* name : names) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(r.CursorOn(name));
      ViewEntry(r.b);
      if (c.recorded_prefix) recorded += *c.recorded_prefix + name + "\n";
    }
    EXPECT_EQ(Listing(tree.Path("c")), listed);
    EXPECT_EQ(Contents(record), recorded);
  }
}

// The viewer runs in the directory the browser shows, so the name names the entry.
TEST_F(ViewTest, ViewerRunsInTheListedDirectory) {
  tree.MakeFile("c/DIR/DEEP/x y.txt", "deep content");
  tree.MakeFile("c/x y.txt", "root content");
  BrowserRig& r = Start("DIR/DEEP");
  r.host.run_real_shell = true;
  r.p.session.ViewerCommand = ">>" + tree.Path("record") + " cat";
  ASSERT_TRUE(r.CursorOn("x y.txt"));
  ViewEntry(r.b);
  EXPECT_EQ(Contents(tree.Path("record")), "deep content");
}

// The screen is put back whole, whatever the viewer did to it, and the
// terminal is lent to the viewer for just that time. Only the counters and the
// grid are drawn again.
TEST_F(ViewTest, ScreenAndTerminalComeBackAfterTheViewer) {
  BrowserRig& r = Start();
  r.p.session.ViewerCommand = "view";
  ASSERT_TRUE(r.CursorOn("other.txt"));
  const CellImage before = r.Screen();
  int lent_during_viewer = -1;
  r.host.viewer = [&](std::string_view, std::string_view) {
    lent_during_viewer = r.keys.handed_over && r.keys.hand_overs == 1 && r.keys.take_backs == 0;
    r.con.SetBg(4);
    r.con.ClearScreen();
    r.con.PutText("the viewer was here");
  };
  const KeyOutcome outcome = ViewEntry(r.b);

  EXPECT_EQ(lent_during_viewer, 1);
  EXPECT_EQ(r.keys.hand_overs, 1);
  EXPECT_EQ(r.keys.take_backs, 1);
  EXPECT_FALSE(r.keys.handed_over);
  EXPECT_EQ(r.Screen(), before);
  EXPECT_EQ(outcome, KeyOutcome::Redraw);
}

// V, v and the second bytes of Shift-F3 and Ctrl-PgDn run the viewer on the
// entry under the cursor; afterwards the cursor is on the same entry and a file
// the viewer made shows only after the next rescan.
TEST_F(ViewTest, ViewerRunsForVAndItsKeysAndTheListingWaitsForARescan) {
  const std::vector<std::uint8_t> openers[] = {{'V'},
                                               {'v'},
                                               {kExtendedPrefix, FunctionKeyScan(kScanShiftF1, 3)},
                                               {kExtendedPrefix, kScanCtrlPgDn}};
  for (const auto& opener : openers) {
    SCOPED_TRACE(opener.back());
    unlink(tree.Path("c/made.txt").c_str());
    BrowserRig& r = Start();
    r.p.session.ViewerCommand = "view";
    r.host.viewer = [&](std::string_view, std::string_view) { tree.MakeFile("c/made.txt", "new"); };
    r.keys.Keys("PP");  // FILE.TXT
    for (std::uint8_t byte : opener) r.keys.Key(byte);
    r.keys.Key(kKeyEsc);
    BrowseLoop(r.b);
    ASSERT_TRUE(r.keys.ScriptDone());
    ASSERT_EQ(r.host.commands.size(), 1u);
    EXPECT_EQ(r.host.commands[0].argument, "FILE.TXT");
    const auto& shown = r.term.at_key;
    EXPECT_EQ(shown.back(), shown[2]);  // the same screen, cursor bar on FILE.TXT
    EXPECT_EQ(r.Entry("made.txt"), 0);
    r.Rescan();
    EXPECT_NE(r.Entry("made.txt"), 0);
  }
}

// When the interpreter could not find or run the command (126, 127) its
// message stays on the normal screen with one line more until a key, which is
// dropped; then the browser comes back as after any viewer. Any other status
// changes nothing: there the key after the viewer is the browser's, and this V
// runs the viewer again.
TEST_F(ViewTest, ViewerThatCouldNotRunLeavesItsMessageUpUntilAKey) {
  struct Case {
    int exit_status;
    bool held;
  };
  const Case cases[] = {{0, false},  {1, false},  {2, false},   {125, false},
                        {126, true}, {127, true}, {128, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exit_status);
    BrowserRig& r = Start();
    r.p.session.ViewerCommand = "view";
    r.host.command_status = c.exit_status;
    r.keys.Keys("PP");  // FILE.TXT
    r.keys.Keys("VV");
    r.keys.Key(kKeyEsc);
    BrowseLoop(r.b);
    ASSERT_TRUE(r.keys.ScriptDone());
    using Line = testing::MemoryTerminal::LineAfterChild;
    const std::string line = "filedesk: the viewer command failed (exit status " +
                             std::to_string(c.exit_status) + "); press a key";
    std::vector<Line> expected;
    if (c.held) expected.push_back({line, true});
    EXPECT_EQ(r.keys.after_child, expected);
    EXPECT_EQ(r.host.commands.size(), c.held ? 1u : 2u);
    EXPECT_EQ(r.keys.take_backs, r.keys.hand_overs);
    const auto& shown = r.term.at_key;
    EXPECT_EQ(shown.back(), shown[2]);  // the same screen, cursor bar on FILE.TXT
  }
}

}  // namespace
}  // namespace filedesk

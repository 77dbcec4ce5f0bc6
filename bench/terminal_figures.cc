// The figures of the real binary in a pseudo-terminal that scripts/bench
// prints, each with the reference it is set against, all in one run:
//
//  - exec to the full first browser screen at 100k files, the calibration's
//    time taken off and reported apart, against exec plus the limit listing
//    (listing_limit DIR) of the same directory;
//  - the bytes written for the first browser screen and per Down, Right and
//    PgDn, against the minimum for the cells that changed (screen_cost.h);
//  - key to screen over 200 Downs, against a raw echo (listing_limit --echo)
//    timed alternately with them;
//  - key to screen over 200 characters typed into the search for a name, at
//    100k files, against those Downs;
//  - CPU and wake-ups of the waiting browser over 10 s, against the status
//    line's changes in the same window;
//  - key to screen over 200 Downs that scroll the grid, against the echo too;
//  - peak RSS at 100 and at 100k files, and over each further DIR of the area,
//    against the limit listing's own.
//
// usage: terminal_figures FILEDESK LISTING_LIMIT AREA [RUNS [DIR...]]
// AREA becomes drive C and holds the directories 100 and 100000 (scripts/bench
// makes them); RUNS (default 3) is how many times the first screen and the
// limit listing are timed, alternately. Prints one "name value" line per
// figure; a part that cannot be measured is named on standard error and makes
// the exit code 1, the other parts still run.
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/screen_cost.h"
#include "browser/grid_geometry.h"
#include "console/colours.h"
#include "tests/support/pty_session.h"

namespace {

using filedesk::bench::MinimumUpdateBytes;
using filedesk::bench::ScreenShot;
using filedesk::bench::TakeScreenShot;
using filedesk::testing::PtyOptions;
using filedesk::testing::PtySession;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The browser's grid as the browser places it, the cursor bar in blue.
using filedesk::kColX;
using filedesk::kGridRows;
constexpr int kGridTop = filedesk::kGridTopRow;
constexpr int kCellWidth = static_cast<int>(filedesk::kCellWidth);
constexpr int kBarBackground = filedesk::kBlue;

constexpr int kTimedKeys = 200;
constexpr std::size_t kDownSamples = 5;
constexpr std::size_t kRightSamples = 4;
constexpr std::size_t kPageSamples = 4;
constexpr milliseconds kUpdateOver{40};  // quiet this long: an update has all arrived
constexpr milliseconds kSettle{5};       // between timed keys, as between typed ones
constexpr milliseconds kIdleWindow{10'000};
constexpr milliseconds kBurstGap{200};  // output closer than this is one status-line change

constexpr std::string_view kDown = "\033OB";
constexpr std::string_view kRight = "\033OC";
constexpr std::string_view kHome = "\033OH";
constexpr std::string_view kEnd = "\033OF";
constexpr std::string_view kPageDown = "\033[6~";
constexpr std::string_view kEsc = "\033";

struct Paths {
  std::string filedesk;
  std::string limit;
  std::string area;
  std::string exchange;
  std::string Dir(int entries) const { return Dir(std::to_string(entries)); }
  std::string Dir(const std::string& name) const { return area + "/" + name; }
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

void Print(std::string_view name, double value) {
  std::printf("%.*s %.6g\n", static_cast<int>(name.size()), name.data(), value);
  // A figure a failed flush loses is missing from what scripts/bench reads,
  // which is where it shows; this program has nothing better to do about it.
  (void)std::fflush(stdout);
}

double Median(std::vector<double> values) {
  if (values.empty()) Fail("no samples");
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Nearest rank: the smallest sample that at least 99% of the samples do not exceed.
double Percentile99(std::vector<double> values) {
  if (values.empty()) Fail("no samples");
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

// A "Name: value" field of /proc/PID/status.
long StatusField(pid_t pid, std::string_view name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
        line[name.size()] == ':')
      return std::stol(line.substr(name.size() + 1));
  Fail("no " + std::string(name) + " in /proc/" + std::to_string(pid) + "/status");
}

// Time on the CPU, from /proc/PID/schedstat, in seconds.
double CpuSeconds(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  double on_cpu_ns = -1;
  schedstat >> on_cpu_ns;
  if (on_cpu_ns < 0) Fail("no /proc/" + std::to_string(pid) + "/schedstat");
  return on_cpu_ns / 1e9;
}

void WriteExchangeFile(const std::string& path) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << "view\r\n";
  if (!file) Fail("cannot write " + path);
}

bool BarAt(const PtySession& s, int col, int row) {
  for (int c = col; c < col + kCellWidth; ++c)
    if (s.At(c, row).bg != kBarBackground) return false;
  return true;
}

// The footer's last counter is drawn last: the terminal is updated top to bottom.
bool BrowserScreenUp(const PtySession& s) {
  return BarAt(s, kColX[0], kGridTop) && s.RowText(25).find("FLAGGED : 0 K") != std::string::npos;
}

// The steady clock's time when the wall clock's second next turns over.
Clock::time_point NextWallSecond() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return Clock::now() + std::chrono::nanoseconds(1'000'000'000 - now.tv_nsec);
}

struct FirstScreen {
  double to_calibration_ms = 0;     // exec to the calibration's first text
  double calibration_ms = 0;        // that text to the end of its second counting pass
  double after_calibration_ms = 0;  // from there to the full browser screen
  std::size_t bytes = 0;            // written for the browser screen
  std::size_t minimum = 0;
  double WithoutCalibrationMs() const { return to_calibration_ms + after_calibration_ms; }
};

// The calibration shows its text, ".." when the first counting pass ends on a
// turn of the wall clock's second, and ".." again when the second pass ends on
// the next turn; the browser screen follows at once, before the terminal is
// updated again, so the second ".." never shows and the next turn of the
// second after the first ".." marks the end (the program notices it within one
// 20 ms idle quantum, which counts here as time after the calibration).
FirstScreen WaitForBrowser(PtySession& s, Clock::time_point exec) {
  FirstScreen first;
  if (!s.WaitForText("CALCULATiNG ACTUAL SPEED..."))
    Fail("no calibration text on the screen:\n" + s.ScreenText());
  const Clock::time_point calibration_start = Clock::now();
  if (!s.WaitForText("CALCULATiNG ACTUAL SPEED....."))
    Fail("the calibration's first pass did not end:\n" + s.ScreenText());
  const Clock::time_point calibration_end = NextWallSecond();
  const ScreenShot calibration_screen = TakeScreenShot(s);
  const std::size_t bytes_before = s.Output().size();
  if (!s.WaitFor(BrowserScreenUp)) Fail("no browser screen:\n" + s.ScreenText());
  const Clock::time_point screen_up = Clock::now();
  s.WaitQuiet(kUpdateOver);
  first.to_calibration_ms = Ms(calibration_start - exec);
  first.calibration_ms = Ms(calibration_end - calibration_start);
  first.after_calibration_ms = Ms(screen_up - calibration_end);
  first.bytes = s.Output().size() - bytes_before;
  first.minimum = MinimumUpdateBytes(calibration_screen, TakeScreenShot(s));
  return first;
}

struct Browser {
  std::unique_ptr<PtySession> session;
  FirstScreen first;
};

// The browser in mode D over one directory of the area, up to its first screen.
Browser StartBrowser(const Paths& paths, const std::string& dir) {
  WriteExchangeFile(paths.exchange);
  PtyOptions options;
  options.argv = {paths.filedesk, "D", paths.exchange};
  options.cwd = paths.Dir(dir);
  options.env["FILEDESK_DRIVE_C"] = paths.area;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (letter != 'C') options.unset_env.push_back(std::string("FILEDESK_DRIVE_") + letter);
  options.unset_env.emplace_back("COMSPEC");
  Browser browser;
  const Clock::time_point exec = Clock::now();
  browser.session = std::make_unique<PtySession>(options);
  browser.first = WaitForBrowser(*browser.session, exec);
  return browser;
}

void Quit(PtySession& s) {
  s.Send(kEsc);
  const std::optional<int> code = s.WaitExit();
  if (code != 0) Fail("the browser did not end with 0 after Esc:\n" + s.ScreenText());
}

struct Listing {
  double ms = 0;
  long peak_rss_kb = 0;
};

Listing RunLimitListing(const Paths& paths, const std::string& dir) {
  PtyOptions options;
  options.argv = {paths.limit, paths.Dir(dir)};
  const Clock::time_point exec = Clock::now();
  PtySession s(options);
  const auto listed = [](const PtySession& p) {
    const std::size_t at = p.Output().find("HWM ");
    return at != std::string::npos && p.Output().find('\n', at) != std::string::npos;
  };
  if (!s.WaitFor(listed)) Fail("the limit listing printed nothing:\n" + s.ScreenText());
  Listing listing;
  listing.ms = Ms(Clock::now() - exec);
  listing.peak_rss_kb = std::stol(s.Output().substr(s.Output().find("HWM ") + 4));
  if (s.WaitExit() != 0) Fail("the limit listing failed:\n" + s.ScreenText());
  return listing;
}

// ---- Keys

struct KeySample {
  std::size_t bytes = 0;
  std::size_t minimum = 0;
  bool status_changed = false;  // the status line changed meanwhile: its bytes count too
};

bool SameRow(const ScreenShot& a, const ScreenShot& b, int row) {
  for (int col = 1; col <= a.cols; ++col)
    if (!filedesk::bench::LookAlike(a.At(col, row), b.At(col, row))) return false;
  return true;
}

using ScreenTest = std::function<bool(const PtySession&)>;

void SendAndWait(PtySession& s, std::string_view key, const ScreenTest& done) {
  s.Send(key);
  if (!s.WaitFor(done)) Fail("the screen did not follow the key:\n" + s.ScreenText());
}

KeySample Press(PtySession& s, std::string_view key, const ScreenTest& done) {
  const ScreenShot before = TakeScreenShot(s);
  const std::size_t start = s.Output().size();
  SendAndWait(s, key, done);
  s.WaitQuiet(kUpdateOver);
  const ScreenShot after = TakeScreenShot(s);
  KeySample sample;
  sample.bytes = s.Output().size() - start;
  sample.minimum = MinimumUpdateBytes(before, after);
  sample.status_changed = !SameRow(before, after, 1);
  return sample;
}

// The bar has gone from (col, row) to the cell below it.
ScreenTest BarMovedDown(int col, int row) {
  return [col, row](const PtySession& s) {
    return BarAt(s, kColX[col], kGridTop + row + 1) &&
           s.At(kColX[col], kGridTop + row).bg != kBarBackground;
  };
}

ScreenTest BarAtCell(int col, int row) {
  return [col, row](const PtySession& s) { return BarAt(s, kColX[col], kGridTop + row); };
}

void PrintBytes(std::string_view key, const std::vector<KeySample>& samples) {
  if (samples.empty()) Fail("every sample of " + std::string(key) + " met a status-line change");
  std::vector<double> bytes;
  std::vector<double> minimum;
  for (const KeySample& k : samples) {
    bytes.push_back(static_cast<double>(k.bytes));
    minimum.push_back(static_cast<double>(k.minimum));
  }
  Print(std::string(key) + "_bytes", Median(bytes));
  Print(std::string(key) + "_minimum", Median(minimum));
}

// Down from the top of the first column, Right along the top row, PgDn from
// the top-left cell; samples a status-line change fell into are left out.
void MeasureKeyBytes(PtySession& s) {
  std::vector<KeySample> downs;
  std::vector<KeySample> rights;
  std::vector<KeySample> pages;
  SendAndWait(s, kHome, BarAtCell(0, 0));
  for (int row = 0; row < kGridRows - 1 && downs.size() < kDownSamples; ++row)
    if (KeySample k = Press(s, kDown, BarMovedDown(0, row)); !k.status_changed) downs.push_back(k);
  SendAndWait(s, kHome, BarAtCell(0, 0));
  for (int col = 0; col + 1 < static_cast<int>(kColX.size()) && rights.size() < kRightSamples;
       ++col)
    if (KeySample k = Press(s, kRight, BarAtCell(col + 1, 0)); !k.status_changed)
      rights.push_back(k);
  SendAndWait(s, kHome, BarAtCell(0, 0));
  for (std::size_t i = 0; i < kPageSamples + 2 && pages.size() < kPageSamples; ++i) {
    const std::string top = s.RowText(kGridTop);
    const ScreenTest paged = [top](const PtySession& p) {
      return p.RowText(kGridTop) != top && BarAt(p, kColX[0], kGridTop);
    };
    if (KeySample k = Press(s, kPageDown, paged); !k.status_changed) pages.push_back(k);
  }
  PrintBytes("down", downs);
  PrintBytes("right", rights);
  PrintBytes("pgdn", pages);
}

double TimeKey(PtySession& s, std::string_view key, const ScreenTest& done) {
  const Clock::time_point sent = Clock::now();
  SendAndWait(s, key, done);
  const double ms = Ms(Clock::now() - sent);
  s.WaitQuiet(kSettle);
  return ms;
}

// The raw echo (listing_limit --echo), for key to screen's floor.
class Echo {
 public:
  explicit Echo(const Paths& paths) : session_(Options(paths)) {
    const auto ready = [](const PtySession& p) {
      return p.Output().find("READY ") != std::string::npos &&
             p.Output().find('\n') != std::string::npos;
    };
    if (!session_.WaitFor(ready)) Fail("the echo did not start:\n" + session_.ScreenText());
    reply_ = std::stoul(session_.Output().substr(session_.Output().find("READY ") + 6));
  }
  // The session's own end kills the echo if it does not take the 'q'.
  ~Echo() {
    try {
      session_.Send("q");
      session_.WaitExit();
    } catch (const std::exception&) {
    }
  }

  double Time() {
    const std::size_t expected = session_.Output().size() + reply_;
    return TimeKey(session_, "x",
                   [expected](const PtySession& p) { return p.Output().size() >= expected; });
  }

 private:
  static PtyOptions Options(const Paths& paths) {
    PtyOptions options;
    options.argv = {paths.limit, "--echo"};
    return options;
  }

  PtySession session_;
  std::size_t reply_ = 0;
};

// The grid has moved on by one row: its first row shows what its second showed.
ScreenTest GridScrolled(const std::string& second_row) {
  return [second_row](const PtySession& s) { return s.RowText(kGridTop) == second_row; };
}

// Downs in the last cell of the grid, each of which scrolls it by a row:
// End first (not timed), then Downs, each followed by one round trip of the
// echo, as the Downs down a column are.
void MeasureScrollingDowns(PtySession& s, Echo& echo) {
  std::vector<double> ms;
  std::vector<double> echo_ms;
  SendAndWait(s, kEnd, BarAtCell(static_cast<int>(kColX.size()) - 1, kGridRows - 1));
  s.WaitQuiet(kSettle);
  while (static_cast<int>(ms.size()) < kTimedKeys) {
    ms.push_back(TimeKey(s, kDown, GridScrolled(s.RowText(kGridTop + 1))));
    echo_ms.push_back(echo.Time());
  }
  Print("scroll_median_ms", Median(ms));
  Print("scroll_echo_median_ms", Median(echo_ms));
}

// Downs down the first column, back to the top with Home (not timed) before
// the bar would leave it; after each Down one round trip of the raw echo, so
// that a busy moment of the machine falls on both alike.
void MeasureKeyToScreen(PtySession& s, const Paths& paths) {
  Echo echo(paths);
  std::vector<double> ms;
  std::vector<double> echo_ms;
  while (static_cast<int>(ms.size()) < kTimedKeys) {
    SendAndWait(s, kHome, BarAtCell(0, 0));
    s.WaitQuiet(kSettle);
    for (int row = 0; row < kGridRows - 1 && static_cast<int>(ms.size()) < kTimedKeys; ++row) {
      ms.push_back(TimeKey(s, kDown, BarMovedDown(0, row)));
      echo_ms.push_back(echo.Time());
    }
  }
  Print("key_median_ms", Median(ms));
  Print("key_p99_ms", Percentile99(ms));
  Print("echo_median_ms", Median(echo_ms));
  Print("echo_p99_ms", Percentile99(echo_ms));
  MeasureScrollingDowns(s, echo);
}

// ---- Finding a name

// Texts typed into the search, each a character at a time: words of the area's
// names, which the cursor finds near or far, and texts no name holds (once a
// text misses, the characters after it search no more).
constexpr std::array<std::string_view, 9> kSearchTexts = {
    "frog", "modem", "zmodem", "blaster", "issue", "sysop", "42", "qwkz", "BEST_of"};

// Row 1 shows the search with text, and the text cursor stands after it: the
// cursor goes last in an update, so the bar has moved by then as well.
ScreenTest SearchShows(const std::string& text) {
  const std::string line = "FiND: " + text;
  return [line](const PtySession& p) {
    return p.RowText(1).starts_with(line + " ") &&
           p.Cursor() == filedesk::testing::CursorPos{static_cast<int>(line.size()) + 1, 1};
  };
}

// Each character of each text timed from the key to the screen; the search
// closed with Enter and opened again with "/" before each text (timed apart:
// the opening folds the listing's names once).
void MeasureSearch(PtySession& s) {
  std::vector<double> typed_ms;
  std::vector<double> open_ms;
  s.WaitQuiet(kSettle);
  open_ms.push_back(TimeKey(s, "/", SearchShows("")));
  while (static_cast<int>(typed_ms.size()) < kTimedKeys) {
    for (std::string_view text : kSearchTexts) {
      for (std::size_t n = 1; n <= text.size(); ++n)
        typed_ms.push_back(
            TimeKey(s, text.substr(n - 1, 1), SearchShows(std::string(text.substr(0, n)))));
      open_ms.push_back(TimeKey(s, "\r/", SearchShows("")));
    }
  }
  SendAndWait(s, "\r", [](const PtySession& p) { return !p.RowText(1).starts_with("FiND: "); });
  Print("find_median_ms", Median(typed_ms));
  Print("find_p99_ms", Percentile99(typed_ms));
  Print("find_open_ms", Median(open_ms));
}

// ---- Idle

// While the browser waits it writes nothing but the status line, so every
// burst of output is one change of the line.
void MeasureIdle(PtySession& s) {
  const pid_t pid = s.Pid();
  const double cpu_start = CpuSeconds(pid);
  const long switches_start = StatusField(pid, "voluntary_ctxt_switches");
  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + kIdleWindow;
  std::vector<Clock::time_point> changes;
  Clock::time_point last_output = start;
  std::size_t seen = s.Output().size();
  for (Clock::time_point now = start; now < end; now = Clock::now()) {
    const auto left = std::chrono::duration_cast<milliseconds>(end - now) + milliseconds(1);
    if (!s.WaitFor([seen](const PtySession& p) { return p.Output().size() != seen; }, left)) break;
    const Clock::time_point at = Clock::now();
    if (changes.empty() || at - last_output > kBurstGap) changes.push_back(at);
    last_output = at;
    seen = s.Output().size();
  }
  const double window_s = Ms(Clock::now() - start) / 1000;
  const double cpu = CpuSeconds(pid) - cpu_start;
  const long switches = StatusField(pid, "voluntary_ctxt_switches") - switches_start;
  Print("idle_window_s", window_s);
  Print("idle_cpu_percent", cpu / window_s * 100);
  Print("idle_wakeups_per_s", static_cast<double>(switches) / window_s);
  Print("status_changes", static_cast<double>(changes.size()));
  if (changes.size() >= 2) {
    const double interval_s =
        Ms(changes.back() - changes.front()) / 1000 / static_cast<double>(changes.size() - 1);
    Print("status_interval_s", interval_s);
    Print("status_changes_per_s", 1 / interval_s);
  } else {
    Print("status_changes_per_s", static_cast<double>(changes.size()) / window_s);
  }
}

// ---- The runs

// The first screen at 100k files timed `runs` times, each after a run of the
// limit listing; the last browser stays for the keys and its peak RSS.
void MeasureLargeDirectory(const Paths& paths, int runs) {
  std::vector<double> browser_ms;
  std::vector<double> calibration_ms;
  std::vector<double> before_ms;
  std::vector<double> after_ms;
  std::vector<double> limit_ms;
  Browser browser;
  Listing listing;
  for (int run = 0; run < runs; ++run) {
    if (browser.session) Quit(*browser.session);
    listing = RunLimitListing(paths, "100000");
    limit_ms.push_back(listing.ms);
    browser = StartBrowser(paths, "100000");
    browser_ms.push_back(browser.first.WithoutCalibrationMs());
    calibration_ms.push_back(browser.first.calibration_ms);
    before_ms.push_back(browser.first.to_calibration_ms);
    after_ms.push_back(browser.first.after_calibration_ms);
  }
  Print("first_screen_ms", Median(browser_ms));
  Print("to_calibration_ms", Median(before_ms));
  Print("after_calibration_ms", Median(after_ms));
  Print("calibration_ms", Median(calibration_ms));
  Print("limit_ms", Median(limit_ms));
  Print("first_screen_bytes", static_cast<double>(browser.first.bytes));
  Print("first_screen_minimum", static_cast<double>(browser.first.minimum));
  PtySession& s = *browser.session;
  // The listing's peak, with its first screen up, as over the other
  // directories; the search's folded copy of the names comes on top of it.
  Print("rss_100k_kb", static_cast<double>(StatusField(s.Pid(), "VmHWM")));
  Print("limit_rss_100k_kb", static_cast<double>(listing.peak_rss_kb));
  MeasureKeyBytes(s);
  MeasureKeyToScreen(s, paths);
  MeasureSearch(s);
  Print("rss_100k_searched_kb", static_cast<double>(StatusField(s.Pid(), "VmHWM")));
  Quit(s);
}

void MeasureSmallDirectory(const Paths& paths) {
  Print("limit_rss_100_kb", static_cast<double>(RunLimitListing(paths, "100").peak_rss_kb));
  Browser browser = StartBrowser(paths, "100");
  PtySession& s = *browser.session;
  MeasureIdle(s);
  Print("rss_100_kb", static_cast<double>(StatusField(s.Pid(), "VmHWM")));
  Quit(s);
}

// Peak RSS of the browser and of the limit listing over one directory of the
// area, as "rss_<dir>_kb" and "limit_rss_<dir>_kb": the browser's once its
// first screen is up.
void MeasurePeakRss(const Paths& paths, const std::string& dir) {
  Print("limit_rss_" + dir + "_kb", static_cast<double>(RunLimitListing(paths, dir).peak_rss_kb));
  Browser browser = StartBrowser(paths, dir);
  PtySession& s = *browser.session;
  s.WaitQuiet(kUpdateOver);
  Print("rss_" + dir + "_kb", static_cast<double>(StatusField(s.Pid(), "VmHWM")));
  Quit(s);
}

bool Measure(std::string_view part, const std::function<void()>& measure) {
  try {
    measure();
    return true;
  } catch (const std::exception& e) {
    // Standard error is the last place to report to.
    (void)std::fprintf(stderr, "terminal_figures: could not measure %.*s: %s\n",
                       static_cast<int>(part.size()), part.data(), e.what());
    return false;
  }
}

// RUNS as given, at least one; text that is not a number reads as 0, so one.
int Runs(const char* text) {
  const long runs = std::strtol(text, nullptr, 10);
  constexpr long kMost = std::numeric_limits<int>::max();
  return static_cast<int>(std::clamp(runs, 1L, kMost));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    // Standard error is the last place to report to.
    (void)std::fprintf(stderr,
                       "usage: terminal_figures FILEDESK LISTING_LIMIT AREA [RUNS [DIR...]]\n");
    return 2;
  }
  const Paths paths{argv[1], argv[2], argv[3], std::string(argv[3]) + "/exchange.txt"};
  const int runs = argc >= 5 ? Runs(argv[4]) : 3;
  bool all = Measure("the browser at 100k files", [&] { MeasureLargeDirectory(paths, runs); });
  all = Measure("the browser at 100 files", [&] { MeasureSmallDirectory(paths); }) && all;
  for (int i = 5; i < argc; ++i)
    all =
        Measure(std::string("peak RSS over ") + argv[i], [&] { MeasurePeakRss(paths, argv[i]); }) &&
        all;
  return all ? 0 : 1;
}

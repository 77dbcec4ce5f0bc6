// How long the browser takes to read a large directory into its table, against
// a plain readdir-and-stat loop over the same directory in the same run; the
// same scan again with 40 files of the directory flagged; and the memory one
// scan takes at its peak and keeps once it is done. Prints the ratios at the end
// from the medians of separate runs; the *Over* rows time the two sides in
// turns and give the median of the pairs' ratios, which a shared machine's
// drifting load disturbs much less.
//
// The names are like those of a real file area: mixed case, 8 to 40
// characters, each different from its first characters on.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "browser/dir_table.h"
#include "tests/support/browser_rig.h"
#include "tests/support/temp_tree.h"

namespace {

using filedesk::testing::BrowserRig;
using filedesk::testing::OptionsWithDrives;
using filedesk::testing::TempTree;

constexpr int kFlags = 40;

// A name of 8 to 40 characters: a mixed-case stem, the number i in base 36
// (which keeps the names apart) and an extension.
// Not const: drawing a number moves the generator on.
// cppcheck-suppress constParameter
std::string AreaName(std::mt19937& random, int i) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
  static constexpr const char* kExtensions[] = {".zip", ".txt", ".arj", ".exe", ".lzh", ".gif"};
  std::string tag;
  for (int n = i; tag.empty() || n > 0; n /= 36)
    tag += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
  const std::size_t length = 8 + random() % 33;  // 8 to 40 in all
  const std::string extension = kExtensions[random() % 6];
  std::string name;
  while (name.size() + tag.size() + extension.size() < length)
    name += kLetters[random() % (sizeof kLetters - 1)];
  return name + tag + extension;
}

// A name of one length that shares its first 15 characters with every other,
// as a board's numbered issues do: BULLETIN-ISSUE-000042.ZIP.
std::string OneLengthName(int i) {
  std::string number = std::to_string(i);
  return "BULLETIN-ISSUE-" + std::string(6 - number.size(), '0') + number + ".ZIP";
}

enum class Names { kArea, kOneLength };

// One tree per size and kind of names, made once: drive C with the files in C:\BIG.
const TempTree& TreeOf(int files, Names kind = Names::kArea) {
  static std::map<std::pair<int, Names>, std::unique_ptr<TempTree>> trees;
  std::unique_ptr<TempTree>& tree = trees[{files, kind}];
  if (!tree) {
    tree = std::make_unique<TempTree>();
    tree->MakeDir("c/BIG");
    const std::string dir = tree->Path("c/BIG") + "/";
    std::mt19937 random(files);
    for (int i = 0; i < files; ++i) {
      const std::string path =
          dir + (kind == Names::kArea ? AreaName(random, i) : OneLengthName(i));
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) close(fd);
    }
  }
  return *tree;
}

// A browser on the tree of that size, in C:\BIG.
std::unique_ptr<BrowserRig> RigOn(int files, Names kind = Names::kArea) {
  const TempTree& tree = TreeOf(files, kind);
  auto rig =
      std::make_unique<BrowserRig>(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c/BIG")));
  filedesk::ReadCurrentDir(rig->b);
  return rig;
}

// Flags 40 files spread over the listing, as Space would.
void FlagSpreadFiles(BrowserRig& rig) {
  filedesk::Browser& b = rig.b;
  filedesk::ScanDirectory(b);
  const int entries = b.Table.EntryEnd() - 4;
  for (int k = 0; k < kFlags; ++k) {
    const int e = 4 + k * entries / kFlags;
    b.session.Flags.Add(filedesk::FlagPath(b, filedesk::ListedName(b, e)), b.Table.At(e).Size);
  }
}

void ScanRounds(benchmark::State& state, BrowserRig& rig, int files) {
  for (auto _ : state) {
    filedesk::ScanDirectory(rig.b);
    benchmark::DoNotOptimize(rig.b.Table.EntryEnd());
  }
  if (rig.b.Table.EntryEnd() != files + 4) state.SkipWithError("the table missed entries");
  state.SetItemsProcessed(state.iterations() * files);
}

void BM_ScanDirectory(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  ScanRounds(state, *RigOn(files), files);
}

// The rescans with flags: each flagged file must come out marked, so that the
// row times the marking it says it does.
void CheckMarked(benchmark::State& state, const BrowserRig& rig) {
  int marked = 0;
  for (int e = 1; e < rig.b.Table.EntryEnd(); ++e) marked += rig.b.Table.At(e).Marked;
  if (marked != kFlags) state.SkipWithError("the flagged files are not all marked");
}

// The rescan after flagging: the same scan, with 40 flagged paths to mark.
void BM_RescanWith40Flags(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::unique_ptr<BrowserRig> rig = RigOn(files);
  FlagSpreadFiles(*rig);
  ScanRounds(state, *rig, files);
  CheckMarked(state, *rig);
}

// Names of one length that share their beginning, without flags and with 40:
// each entry is looked up among the flags, which equal lengths and a shared
// prefix make no quicker to tell apart.
void BM_ScanOneLengthNoFlags(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  ScanRounds(state, *RigOn(files, Names::kOneLength), files);
}

void BM_RescanOneLengthWith40Flags(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::unique_ptr<BrowserRig> rig = RigOn(files, Names::kOneLength);
  FlagSpreadFiles(*rig);
  ScanRounds(state, *rig, files);
  CheckMarked(state, *rig);
}

// What any listing has to do at least: read the names and look at each one.
int ReaddirAndStat(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  int seen = 0;
  while (const dirent* de = readdir(d)) {
    struct stat st;
    if (fstatat(dirfd(d), de->d_name, &st, 0) == 0) ++seen;
  }
  closedir(d);
  return seen;
}

void BM_ReaddirAndStat(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::string dir = TreeOf(files).Path("c/BIG");
  for (auto _ : state) benchmark::DoNotOptimize(ReaddirAndStat(dir));
  state.SetItemsProcessed(state.iterations() * files);
}

double MillisecondsOf(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// Two runs taken in turns, each pair's ratio kept: on a shared machine the
// load drifts between separate benchmarks, much less between two runs in a
// row. Reports the median of the ratios (top / bottom).
void PairedRatio(benchmark::State& state, const std::function<void()>& top,
                 const std::function<void()>& bottom) {
  std::vector<double> ratios;
  for (auto _ : state) {
    const double b = MillisecondsOf(bottom);
    const double a = MillisecondsOf(top);
    ratios.push_back(a / b);
  }
  state.counters["ratio"] = Median(ratios);
}

// The scan against the readdir-and-stat loop, in turns.
void BM_ScanOverReaddirAndStat(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::unique_ptr<BrowserRig> rig = RigOn(files);
  const std::string dir = TreeOf(files).Path("c/BIG");
  PairedRatio(
      state, [&] { filedesk::ScanDirectory(rig->b); },
      [&] { benchmark::DoNotOptimize(ReaddirAndStat(dir)); });
}

// The rescan with 40 flags against the same scan without, in turns.
void BM_FlaggedOverUnflaggedRescan(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::unique_ptr<BrowserRig> plain = RigOn(files);
  const std::unique_ptr<BrowserRig> flagged = RigOn(files);
  FlagSpreadFiles(*flagged);
  PairedRatio(
      state, [&] { filedesk::ScanDirectory(flagged->b); },
      [&] { filedesk::ScanDirectory(plain->b); });
}

// What the allocator has handed out and not had back, on its heap and mapped
// apart (large blocks).
double AllocatedBytes() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// A figure of /proc/self/status in bytes ("VmHWM", "VmRSS").
double StatusBytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, key.size() + 1, key + ":") == 0)
      return 1024.0 * std::stod(line.substr(key.size() + 1));
  return 0;
}

void ResetPeakResidentSize() { std::ofstream("/proc/self/clear_refs") << "5"; }

// One scan into a browser that has listed nothing yet: how far the resident
// size rose above where it stood (peak_MB), what the scan left resident and in
// use by the allocator once done (kept_MB, in_use_MB), per entry in bytes.
void BM_ScanMemory(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  TreeOf(files);
  double peak = 0;
  double kept = 0;
  double in_use = 0;
  for (auto _ : state) {
    const std::unique_ptr<BrowserRig> rig = RigOn(files);
    malloc_trim(0);
    const double rss_before = StatusBytes("VmRSS");
    const double used_before = AllocatedBytes();
    ResetPeakResidentSize();
    filedesk::ScanDirectory(rig->b);
    peak = StatusBytes("VmHWM") - rss_before;
    kept = StatusBytes("VmRSS") - rss_before;
    in_use = AllocatedBytes() - used_before;
  }
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["kept_MB"] = kept / 1e6;
  state.counters["in_use_MB"] = in_use / 1e6;
  state.counters["in_use_B_per_entry"] = in_use / files;
}

BENCHMARK(BM_ScanDirectory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirAndStat)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescanWith40Flags)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOneLengthNoFlags)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RescanOneLengthWith40Flags)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanOverReaddirAndStat)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(31);
BENCHMARK(BM_FlaggedOverUnflaggedRescan)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(31);
BENCHMARK(BM_ScanMemory)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The console report, with each run's time kept for the ratios: the median
// when the runs are repeated (--benchmark_repetitions), else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      const std::string name = run.run_name.str();
      if (median || (run.run_type == Run::RT_Iteration && !medians_.contains(name)))
        times[name] = run.GetAdjustedRealTime();
      if (median) medians_.insert(name);
    }
  }
  std::map<std::string, double> times;

  void PrintRatio(const char* what, const std::string& top, const std::string& bottom,
                  const char* size) const {
    const auto a = times.find(top + "/" + size);
    const auto b = times.find(bottom + "/" + size);
    if (a == times.end() || b == times.end()) return;
    std::printf("ratio %-36s %6s files: %.2f\n", what, size, a->second / b->second);
  }

 private:
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* size : {"1000", "10000", "100000"})
    reporter.PrintRatio("ScanDirectory / readdir+stat,", "BM_ScanDirectory", "BM_ReaddirAndStat",
                        size);
  for (const char* size : {"1000", "10000", "100000"})
    reporter.PrintRatio("rescan with 40 flags / scan,", "BM_RescanWith40Flags", "BM_ScanDirectory",
                        size);
  benchmark::Shutdown();
  return 0;
}

// How long the browser takes to read a large directory into its table, against
// a plain readdir-and-stat loop over the same directory in the same run. Prints
// the ratio of the two for each size at the end.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "browser/dir_table.h"
#include "tests/support/browser_rig.h"
#include "tests/support/temp_tree.h"

namespace {

using filedesk::testing::BrowserRig;
using filedesk::testing::OptionsWithDrives;
using filedesk::testing::TempTree;

// One tree per size, made once: drive C with the files in C:\BIG.
const TempTree& TreeOf(int files) {
  static std::map<int, std::unique_ptr<TempTree>> trees;
  std::unique_ptr<TempTree>& tree = trees[files];
  if (!tree) {
    tree = std::make_unique<TempTree>();
    tree->MakeDir("c/BIG");
    const std::string dir = tree->Path("c/BIG") + "/";
    for (int i = 0; i < files; ++i) {
      char name[32];
      (void)std::snprintf(name, sizeof name, "file%06d.dat", i);
      const int fd = open((dir + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd >= 0) close(fd);
    }
  }
  return *tree;
}

void BM_ScanDirectory(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const TempTree& tree = TreeOf(files);
  BrowserRig rig(OptionsWithDrives({{'C', tree.Path("c")}}, tree.Path("c/BIG")));
  filedesk::ReadCurrentDir(rig.b);
  for (auto _ : state) {
    filedesk::ScanDirectory(rig.b);
    benchmark::DoNotOptimize(rig.b.Table.EntryEnd());
  }
  if (rig.b.Table.EntryEnd() != files + 4) state.SkipWithError("the table missed entries");
  state.SetItemsProcessed(state.iterations() * files);
}

// What any listing has to do at least: read the names and look at each one.
void BM_ReaddirAndStat(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::string dir = TreeOf(files).Path("c/BIG");
  for (auto _ : state) {
    DIR* d = opendir(dir.c_str());
    int seen = 0;
    while (const dirent* de = readdir(d)) {
      struct stat st;
      if (fstatat(dirfd(d), de->d_name, &st, 0) == 0) ++seen;
    }
    closedir(d);
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(state.iterations() * files);
}

BENCHMARK(BM_ScanDirectory)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirAndStat)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The console report, with each run's time kept for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* size : {"1000", "10000", "100000"}) {
    const auto scan = reporter.times.find(std::string("BM_ScanDirectory/") + size);
    const auto plain = reporter.times.find(std::string("BM_ReaddirAndStat/") + size);
    if (scan == reporter.times.end() || plain == reporter.times.end()) continue;
    std::printf("ratio ScanDirectory / readdir+stat, %6s files: %.2f\n", size,
                scan->second / plain->second);
  }
  benchmark::Shutdown();
  return 0;
}

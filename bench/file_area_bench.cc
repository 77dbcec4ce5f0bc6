// The browser's directory scan over a file area like a real one, against a
// readdir loop with one fstatat per entry over the same directory, in the same
// run. The area is the one scripts/bench makes (mixed-case names of 8 to 40
// characters, some directories among the files): FILEDESK_BENCH_AREA names its
// root, which holds the directories 1000, 10000 and 100000 with that many
// entries each, and long-non-ascii with long names of letters beyond ASCII,
// scanned against a sorted listing. scripts/bench prints the ratios.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/dir_table.h"
#include "tests/support/browser_rig.h"

namespace {

using filedesk::testing::BrowserRig;
using filedesk::testing::OptionsWithDrives;

// The area's root, or empty when the variable is not set.
std::string AreaRoot() {
  const char* root = std::getenv("FILEDESK_BENCH_AREA");
  return root ? root : "";
}

std::string AreaDir(int entries) { return AreaRoot() + "/" + std::to_string(entries); }

void BM_ScanFileArea(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  if (AreaRoot().empty()) {
    state.SkipWithError("FILEDESK_BENCH_AREA is not set: scripts/bench makes the area");
    return;
  }
  BrowserRig rig(OptionsWithDrives({{'C', AreaRoot()}}, AreaDir(entries)));
  filedesk::ReadCurrentDir(rig.b);
  for (auto _ : state) {
    filedesk::ScanDirectory(rig.b);
    benchmark::DoNotOptimize(rig.b.Table.EntryEnd());
  }
  if (rig.b.Table.EntryEnd() < entries) state.SkipWithError("the table missed entries");
  state.SetItemsProcessed(state.iterations() * entries);
}

// What any listing has to do at least: read the names and look at each one.
void BM_ReaddirAndFstatat(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string dir = AreaDir(entries);
  for (auto _ : state) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
      state.SkipWithError("the area's directory cannot be read");
      return;
    }
    int seen = 0;
    while (const dirent* de = readdir(d)) {
      struct stat st;
      if (fstatat(dirfd(d), de->d_name, &st, 0) == 0) ++seen;
    }
    closedir(d);
    benchmark::DoNotOptimize(seen);
  }
  state.SetItemsProcessed(state.iterations() * entries);
}

// The directory of long names with letters beyond ASCII in them: the
// browser turns each character into code page 437 on the way in.
constexpr const char* kLongNonAscii = "long-non-ascii";

void BM_ScanLongNonAsciiNames(benchmark::State& state) {
  if (AreaRoot().empty()) {
    state.SkipWithError("FILEDESK_BENCH_AREA is not set: scripts/bench makes the area");
    return;
  }
  BrowserRig rig(OptionsWithDrives({{'C', AreaRoot()}}, AreaRoot() + "/" + kLongNonAscii));
  filedesk::ReadCurrentDir(rig.b);
  for (auto _ : state) {
    filedesk::ScanDirectory(rig.b);
    benchmark::DoNotOptimize(rig.b.Table.EntryEnd());
  }
  if (rig.b.Table.EntryEnd() < 100) state.SkipWithError("the table missed entries");
}

// A sorted listing: readdir, one fstatat per entry, the names in one block and
// sorted without regard to case (strcasecmp), as bench/listing_limit.cc lists.
void BM_SortedListingLongNonAsciiNames(benchmark::State& state) {
  struct Listed {
    std::uint32_t name;
    std::uint32_t mode;
    std::int64_t size;
  };
  const std::string dir = AreaRoot() + "/" + kLongNonAscii;
  for (auto _ : state) {
    DIR* d = opendir(dir.c_str());
    if (!d) {
      state.SkipWithError("the area's directory cannot be read");
      return;
    }
    std::string names;
    std::vector<Listed> listed;
    while (const dirent* de = readdir(d)) {
      struct stat st;
      if (fstatat(dirfd(d), de->d_name, &st, 0) != 0) continue;
      listed.push_back({static_cast<std::uint32_t>(names.size()), st.st_mode, st.st_size});
      names.append(de->d_name).push_back('\0');
    }
    closedir(d);
    std::sort(listed.begin(), listed.end(), [&names](const Listed& a, const Listed& b) {
      return strcasecmp(names.c_str() + a.name, names.c_str() + b.name) < 0;
    });
    benchmark::DoNotOptimize(listed.data());
  }
}

BENCHMARK(BM_ScanLongNonAsciiNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortedListingLongNonAsciiNames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFileArea)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaddirAndFstatat)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

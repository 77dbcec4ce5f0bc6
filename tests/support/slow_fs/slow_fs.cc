// filedesk_slow_fs: a small FUSE file system for the tests of slow and stuck
// drives. Its root holds FILES files F0001.DAT ... of 100 bytes each; every
// operation waits DELAY milliseconds before it answers, and is written as one
// line ("getattr /F0001.DAT") to LOG when one is given. SIGUSR1 makes it stop
// answering (each operation then waits, as on a network mount whose server
// has gone); SIGUSR2 makes it answer again.
//
//   filedesk_slow_fs MOUNTPOINT FILES DELAY [LOG]
//
// It runs in the foreground, single-threaded, until it is unmounted.
#define FUSE_USE_VERSION 31

#include <fuse.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr off_t kFileSize = 100;

int g_files = 0;
std::chrono::milliseconds g_delay{0};
FILE* g_log = nullptr;
volatile sig_atomic_t g_stuck = 0;

void OnStop(int /*signal*/) { g_stuck = 1; }
void OnGo(int /*signal*/) { g_stuck = 0; }

// Every operation: logged, then held for as long as the file system is stuck,
// then delayed.
void Answer(const char* op, const char* path) {
  if (g_log != nullptr) {
    (void)std::fprintf(g_log, "%s %s\n", op, path);
    (void)std::fflush(g_log);
  }
  while (g_stuck) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(g_delay);
}

std::string FileName(int n) {
  char name[16];
  (void)std::snprintf(name, sizeof name, "F%04d.DAT", n);
  return name;
}

// The number of the file path names ("/F0001.DAT" is 1), 0 for none.
int FileNumber(const char* path) {
  for (int n = 1; n <= g_files; ++n)
    if (path[0] == '/' && FileName(n) == path + 1) return n;
  return 0;
}

void* Init(fuse_conn_info* /*conn*/, fuse_config* cfg) {
  // Nothing is cached: every look at a name reaches the file system.
  cfg->entry_timeout = 0;
  cfg->attr_timeout = 0;
  cfg->negative_timeout = 0;
  return nullptr;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* /*fi*/) {
  Answer("getattr", path);
  std::memset(st, 0, sizeof *st);
  if (std::strcmp(path, "/") == 0) {
    st->st_mode = S_IFDIR | 0755;
    st->st_nlink = 2;
    return 0;
  }
  if (FileNumber(path) == 0) return -ENOENT;
  st->st_mode = S_IFREG | 0644;
  st->st_nlink = 1;
  st->st_size = kFileSize;
  return 0;
}

int Access(const char* path, int /*mask*/) {
  Answer("access", path);
  return std::strcmp(path, "/") == 0 || FileNumber(path) != 0 ? 0 : -ENOENT;
}

int ReadDir(const char* path, void* buf, fuse_fill_dir_t fill, off_t /*offset*/,
            fuse_file_info* /*fi*/, fuse_readdir_flags /*flags*/) {
  Answer("readdir", path);
  if (std::strcmp(path, "/") != 0) return -ENOTDIR;
  fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  for (int n = 1; n <= g_files; ++n)
    fill(buf, FileName(n).c_str(), nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
  return 0;
}

int OpenDir(const char* path, fuse_file_info* /*fi*/) {
  Answer("opendir", path);
  return std::strcmp(path, "/") == 0 ? 0 : -ENOTDIR;
}

int Open(const char* path, fuse_file_info* /*fi*/) {
  Answer("open", path);
  return FileNumber(path) != 0 ? 0 : -ENOENT;
}

int Read(const char* path, char* buf, size_t size, off_t offset, fuse_file_info* /*fi*/) {
  Answer("read", path);
  if (offset >= kFileSize) return 0;
  const size_t n = std::min(size, static_cast<size_t>(kFileSize - offset));
  std::memset(buf, 'x', n);
  return static_cast<int>(n);
}

int StatFs(const char* path, struct statvfs* st) {
  Answer("statfs", path);
  std::memset(st, 0, sizeof *st);
  st->f_bsize = st->f_frsize = 4096;
  st->f_blocks = 1000;
  st->f_bfree = st->f_bavail = 500;
  st->f_namemax = 255;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    (void)std::fprintf(stderr, "usage: %s MOUNTPOINT FILES DELAY_MS [LOG]\n", argv[0]);
    return 2;
  }
  g_files = static_cast<int>(std::strtol(argv[2], nullptr, 10));
  g_delay = std::chrono::milliseconds(std::strtol(argv[3], nullptr, 10));
  if (argc > 4) g_log = std::fopen(argv[4], "a");
  (void)signal(SIGUSR1, OnStop);
  (void)signal(SIGUSR2, OnGo);
  fuse_operations ops = {};
  ops.init = Init;
  ops.getattr = GetAttr;
  ops.access = Access;
  ops.readdir = ReadDir;
  ops.opendir = OpenDir;
  ops.open = Open;
  ops.read = Read;
  ops.statfs = StatFs;
  char foreground[] = "-f";
  char single[] = "-s";
  char options[] = "-o";
  char values[] = "fsname=filedesk_slow_fs";
  char* fuse_argv[] = {argv[0], foreground, single, options, values, argv[1], nullptr};
  return fuse_main(6, fuse_argv, &ops, nullptr);
}

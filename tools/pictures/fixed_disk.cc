// Loaded into filedesk (LD_PRELOAD) while the README's pictures are taken:
// every file system reports the same size and free space, so that the
// browser's footer, and with it each picture, comes out the same on every
// machine and in every run. The program itself is the one that ships.
#include <sys/statvfs.h>

#include <cstring>

// The C library declares it with reserved parameter names, which this
// definition cannot take.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int statvfs(const char* /*path*/, struct statvfs* st) noexcept {
  std::memset(st, 0, sizeof *st);
  st->f_bsize = st->f_frsize = 4096;
  st->f_blocks = 1'048'576;              // 4 GiB: "4194304 K"
  st->f_bfree = st->f_bavail = 655'360;  // 2.5 GiB free: "2621440 K"
  st->f_namemax = 255;
  return 0;
}

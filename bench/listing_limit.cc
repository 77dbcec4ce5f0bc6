// The two reference programs scripts/bench runs in a pseudo-terminal beside
// the browser, each doing only what the browser cannot do without:
//
//   listing_limit DIR     lists DIR as any listing must at least (readdir, one
//                         fstatat per entry, a case-insensitive sort), kept
//                         compactly (the names in one block, 24 bytes per
//                         entry beside them), then
//                         prints "LISTED <entries> HWM <peak RSS in kB>".
//   listing_limit --echo  puts the terminal in raw mode, prints
//                         "READY <bytes>", and answers every read with one
//                         write of that many bytes (a cursor bar moved by
//                         hand) until it reads a 'q'.
//
// Exec to the first line is the floor for the browser's first screen; the
// echo's round trip is the floor for key to screen.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One entry as a listing keeps it: its name in one shared block of names, and
// what the stat said that a listing shows.
struct Listed {
  std::uint32_t name;  // offset in the block of names
  std::uint32_t mode;
  std::int64_t size;
  std::int64_t modified;
};

bool WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = write(STDOUT_FILENO, text.data(), text.size());
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::string PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::to_string(std::stol(line.substr(6)));
  return "0";
}

int ListDirectory(const char* path) {
  DIR* dir = opendir(path);
  if (!dir) {
    std::perror(path);
    return 1;
  }
  std::string names;
  std::vector<Listed> listed;
  while (const dirent* entry = readdir(dir)) {
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0) continue;
    listed.push_back(
        {static_cast<std::uint32_t>(names.size()), st.st_mode, st.st_size, st.st_mtime});
    names.append(entry->d_name).push_back('\0');
  }
  closedir(dir);
  std::sort(listed.begin(), listed.end(), [&names](const Listed& a, const Listed& b) {
    return strcasecmp(names.c_str() + a.name, names.c_str() + b.name) < 0;
  });
  return WriteAll("LISTED " + std::to_string(listed.size()) + " HWM " + PeakRssKb() + "\r\n") ? 0
                                                                                              : 1;
}

// Two bars' worth of update, the same length each time: the old cell back to
// black, the new one blue.
std::string EchoReply(bool down) {
  const std::string old_row = down ? "5" : "6";
  const std::string new_row = down ? "6" : "5";
  return "\033[" + old_row + ";3H\033[40m" + std::string(13, 'a') + "\033[" + new_row +
         ";3H\033[44m" + std::string(13, 'a') + "\033[25;79H";
}

int Echo() {
  termios saved;
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  bool down = true;
  WriteAll("READY " + std::to_string(EchoReply(down).size()) + "\r\n");
  char buffer[256];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0 || std::find(buffer, buffer + got, 'q') != buffer + got) break;
    WriteAll(EchoReply(down));
    down = !down;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--echo") return Echo();
  if (argc == 2) return ListDirectory(argv[1]);
  // Standard error is the last place to report to.
  (void)std::fprintf(stderr, "usage: listing_limit DIR | listing_limit --echo\n");
  return 2;
}

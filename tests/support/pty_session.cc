#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <system_error>

#include "base/cp437.h"

namespace filedesk::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How finely the waits pace themselves. A byte wakes poll() at once, so this
// only bounds how late a timeout or a quiet period is noticed.
constexpr milliseconds kPollStep{10};
// Upper bound on one read burst, so that a child that never stops writing cannot
// keep a wait from looking at its clock.
constexpr size_t kPumpLimit = size_t{64} * 1024;

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), "PtySession: " + what);
}

int Milliseconds(Clock::duration d) {
  auto ms = std::chrono::duration_cast<milliseconds>(d).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 1'000'000));
}

// libvterm numbers SGR 30-37 in ANSI order (1 red, 4 blue); text mode has them
// the other way round (1 blue, 4 red). The mapping is its own inverse.
constexpr int kAnsiToTextMode[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int TextModeColour(const VTermColor& colour) {
  if (colour.type & VTERM_COLOR_DEFAULT_MASK) return kDefaultColour;
  if (!VTERM_COLOR_IS_INDEXED(&colour) || colour.indexed.idx > 15) return kOtherColour;
  int idx = colour.indexed.idx;
  return kAnsiToTextMode[idx % 8] + (idx >= 8 ? 8 : 0);
}

// libvterm marks the right half of a double-width glyph this way.
constexpr uint32_t kWideTail = static_cast<uint32_t>(-1);

// Keeps the pty fds clear of 0-2 so that the child's dup2() calls cannot
// clobber them, and out of any other child this process starts.
int PrepareFd(int fd) {
  if (fd <= STDERR_FILENO) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int saved = errno;
    close(fd);
    errno = saved;
    return moved;
  }
  return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 ? fd : -1;
}

// What the child reports back through the close-on-exec pipe when a step
// before exec, or exec itself, fails.
enum class Step : int { kSetsid, kControllingTty, kStdin, kStdout, kStderr, kChdir, kLimit, kExec };
struct ChildFailure {
  Step step;
  int err;
};

// Everything the child needs, prepared before fork() so that the child only
// makes async-signal-safe calls.
struct ChildPlan {
  std::vector<std::string> argv_strings;
  std::vector<std::string> env_strings;
  std::vector<char*> argv;
  std::vector<char*> envp;
  const char* stdin_path = nullptr;
  const char* stdout_path = nullptr;
  const char* stderr_path = nullptr;
  const char* cwd = nullptr;
  std::size_t address_space_limit = 0;
};

std::vector<std::string> ChildEnvironment(const PtyOptions& options) {
  std::map<std::string, std::string> vars;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    size_t eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    vars[std::string(text.substr(0, eq))] = std::string(text.substr(eq + 1));
  }
  // A shell's LINES and COLUMNS would describe the wrong terminal.
  vars.erase("LINES");
  vars.erase("COLUMNS");
  vars["TERM"] = options.term;
  vars["LANG"] = options.lang;
  vars["LC_ALL"] = options.lang;
  for (const auto& [name, value] : options.env) vars[name] = value;
  for (const auto& name : options.unset_env) vars.erase(name);

  std::vector<std::string> strings;
  strings.reserve(vars.size());
  for (const auto& [name, value] : vars) strings.emplace_back(name).append("=").append(value);
  return strings;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

const char* OrNull(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

[[noreturn]] void Fail(int report, Step step) {
  ChildFailure failure{step, errno};
  ssize_t ignored = write(report, &failure, sizeof failure);
  (void)ignored;
  _exit(127);
}

// Opens a redirect file, or hands back the pty slave when there is none.
int OpenOr(int slave, const char* path, int flags, int report, Step step) {
  if (path == nullptr) return slave;
  int fd = open(path, flags, 0644);
  if (fd < 0) Fail(report, step);
  return fd;
}

// Runs in the forked child: a new session with the pty as its controlling
// terminal, the standard fds in place, default signal handling, then exec.
[[noreturn]] void RunChild(const ChildPlan& plan, int slave, int report) {
  if (setsid() < 0) Fail(report, Step::kSetsid);
  if (ioctl(slave, TIOCSCTTY, 0) < 0) Fail(report, Step::kControllingTty);

  // Relative redirect paths are taken from the parent's directory.
  int in = OpenOr(slave, plan.stdin_path, O_RDONLY, report, Step::kStdin);
  int out = OpenOr(slave, plan.stdout_path, O_WRONLY | O_CREAT | O_TRUNC, report, Step::kStdout);
  int err = OpenOr(slave, plan.stderr_path, O_WRONLY | O_CREAT | O_TRUNC, report, Step::kStderr);
  if (dup2(in, STDIN_FILENO) < 0) Fail(report, Step::kStdin);
  if (dup2(out, STDOUT_FILENO) < 0) Fail(report, Step::kStdout);
  if (dup2(err, STDERR_FILENO) < 0) Fail(report, Step::kStderr);
  for (int fd : {in, out, err}) {
    if (fd != slave && fd > STDERR_FILENO) close(fd);
  }
  // What the test runner inherited (a build tool's pipes) is not the program's
  // to pass on: its tests see only the descriptors it opens itself. Marked, not
  // closed, so that the report pipe still tells of a failure before exec.
  close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  if (plan.cwd != nullptr && chdir(plan.cwd) < 0) Fail(report, Step::kChdir);
  if (plan.address_space_limit != 0) {
    const struct rlimit limit = {plan.address_space_limit, plan.address_space_limit};
    if (setrlimit(RLIMIT_AS, &limit) < 0) Fail(report, Step::kLimit);
  }

  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  execve(plan.argv[0], plan.argv.data(), plan.envp.data());
  Fail(report, Step::kExec);
}

std::string Describe(const ChildFailure& failure, const PtyOptions& options) {
  std::string what;
  switch (failure.step) {
    case Step::kSetsid: what = "setsid"; break;
    case Step::kControllingTty: what = "TIOCSCTTY"; break;
    case Step::kStdin: what = "stdin " + options.stdin_path.value_or("(pty)"); break;
    case Step::kStdout: what = "stdout " + options.stdout_path.value_or("(pty)"); break;
    case Step::kStderr: what = "stderr " + options.stderr_path.value_or("(pty)"); break;
    case Step::kChdir: what = "chdir " + options.cwd.value_or(""); break;
    case Step::kLimit: what = "setrlimit"; break;
    case Step::kExec: what = "exec"; break;
  }
  return "PtySession: cannot start " + options.argv[0] + ": " + what + ": " +
         std::strerror(failure.err);
}

int DecodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

// libvterm's C callbacks, with access to the session they report to.
struct VtermHooks {
  static int TermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* session = static_cast<PtySession*>(user);
    if (prop == VTERM_PROP_ALTSCREEN) session->alt_screen_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORVISIBLE) session->cursor_visible_ = value->boolean != 0;
    // Returning 0 would make libvterm refuse the change (altscreen included).
    return 1;
  }

  // Replies a terminal gives (device attributes, cursor reports) go back to
  // the child as a real terminal's would.
  static void Reply(const char* bytes, size_t len, void* user) {
    auto* session = static_cast<PtySession*>(user);
    ssize_t ignored = write(session->master_, bytes, len);
    (void)ignored;
  }

  static constexpr VTermScreenCallbacks kScreen = {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = &TermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
};

PtySession::PtySession(const PtyOptions& options)
    : rows_(options.rows), cols_(options.cols), translate_(options.translate) {
  if (options.argv.empty()) throw std::invalid_argument("PtySession: argv is empty");
  try {
    Spawn(options);
  } catch (...) {
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
    throw;
  }

  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &VtermHooks::Reply, this);
  state_ = vterm_obtain_state(vt_);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &VtermHooks::kScreen, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  vterm_input_write(vt_, options.shown_before.data(), options.shown_before.size());
}

void PtySession::Spawn(const PtyOptions& options) {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(options.window_rows > 0 ? options.window_rows : rows_);
  size.ws_col = static_cast<unsigned short>(options.window_cols > 0 ? options.window_cols : cols_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) < 0) ThrowErrno("openpty");
  if ((master_ = PrepareFd(master_)) < 0) ThrowErrno("master fd");
  if ((slave_ = PrepareFd(slave_)) < 0) ThrowErrno("slave fd");
  int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) < 0) ThrowErrno("O_NONBLOCK");
  // As a UTF-8 terminal emulator would, so that erasing in cooked mode takes
  // whole characters.
  struct termios modes {};
  if (tcgetattr(slave_, &modes) < 0) ThrowErrno("tcgetattr");
  modes.c_iflag |= IUTF8;
  if (tcsetattr(slave_, TCSANOW, &modes) < 0) ThrowErrno("tcsetattr");

  ChildPlan plan;
  plan.argv_strings = options.argv;
  plan.env_strings = ChildEnvironment(options);
  plan.argv = PointersTo(plan.argv_strings);
  plan.envp = PointersTo(plan.env_strings);
  plan.stdin_path = OrNull(options.stdin_path);
  plan.stdout_path = OrNull(options.stdout_path);
  plan.stderr_path = OrNull(options.stderr_path);
  plan.cwd = OrNull(options.cwd);
  plan.address_space_limit = options.address_space_limit;

  int report[2];
  if (pipe2(report, O_CLOEXEC) < 0) ThrowErrno("pipe2");
  pid_ = fork();
  if (pid_ < 0) {
    int saved = errno;
    close(report[0]);
    close(report[1]);
    errno = saved;
    ThrowErrno("fork");
  }
  if (pid_ == 0) RunChild(plan, slave_, report[1]);
  close(report[1]);

  // The pipe reaches EOF at a successful exec; a failure arrives as a record.
  ChildFailure failure{};
  ssize_t got;
  do {
    got = read(report[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got == 0) return;

  int status;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (got != static_cast<ssize_t>(sizeof failure)) {
    throw std::runtime_error("PtySession: cannot start " + options.argv[0] +
                             ": the child's report was cut short");
  }
  throw std::runtime_error(Describe(failure, options));
}

PtySession::~PtySession() {
  if (pid_ > 0 && !Reap()) {
    // The child leads its own process group; take its children with it.
    kill(-pid_, SIGKILL);
    kill(pid_, SIGKILL);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
  vterm_free(vt_);
  close(master_);
  close(slave_);
}

void PtySession::Feed(const char* bytes, size_t len) {
  output_.append(bytes, len);
  if (!translate_) {
    vterm_input_write(vt_, bytes, len);
    return;
  }
  const std::string translated = translate_(std::string_view(bytes, len));
  vterm_input_write(vt_, translated.data(), translated.size());
}

bool PtySession::Pump(milliseconds wait) {
  pollfd pfd{master_, POLLIN, 0};
  int ready = poll(&pfd, 1, static_cast<int>(wait.count()));
  if (ready < 0 && errno != EINTR) ThrowErrno("poll");
  if (ready <= 0) return false;
  return ReadAvailable();
}

bool PtySession::ReadAvailable() {
  size_t total = 0;
  char buffer[4096];
  while (total < kPumpLimit) {
    ssize_t got = read(master_, buffer, sizeof buffer);
    if (got > 0) {
      Feed(buffer, static_cast<size_t>(got));
      total += static_cast<size_t>(got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN: drained. EIO only comes if nothing holds the slave, which this
    // side always does; treat it as drained too.
    break;
  }
  return total > 0;
}

bool PtySession::Reap() {
  if (status_) return true;
  if (pid_ <= 0) return false;
  int status;
  pid_t got = waitpid(pid_, &status, WNOHANG);
  if (got != pid_) return false;
  status_ = DecodeStatus(status);
  return true;
}

void PtySession::Send(std::string_view bytes) {
  auto deadline = Clock::now() + kWaitTimeout;
  while (!bytes.empty()) {
    ssize_t put = write(master_, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno != EAGAIN) ThrowErrno("write to the pty");
    if (Clock::now() >= deadline) {
      throw std::runtime_error("PtySession: the child took no input for " +
                               std::to_string(kWaitTimeout.count()) + " ms");
    }
    // The input queue is full: keep reading, in case the child is stuck
    // writing to us, until there is room again.
    pollfd pfd{master_, POLLIN | POLLOUT, 0};
    if (poll(&pfd, 1, static_cast<int>(kPollStep.count())) > 0 && (pfd.revents & POLLIN)) {
      Pump(milliseconds(0));
    }
  }
}

void PtySession::Signal(int signo) {
  if (pid_ > 0 && !Reap()) kill(pid_, signo);
}

void PtySession::Resize(int rows, int cols) {
  AnnounceSize(rows, cols);
  vterm_set_size(vt_, rows, cols);
  rows_ = rows;
  cols_ = cols;
}

void PtySession::AnnounceSize(int rows, int cols) const {
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  if (ioctl(master_, TIOCSWINSZ, &size) < 0) ThrowErrno("TIOCSWINSZ");
}

bool PtySession::WaitFor(const std::function<bool(const PtySession&)>& done, milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (true) {
    if (done(*this)) return true;
    auto now = Clock::now();
    if (now >= deadline) return false;
    Pump(std::min(kPollStep, std::chrono::duration_cast<milliseconds>(deadline - now)));
    Reap();
  }
}

bool PtySession::WaitForText(std::string_view text, milliseconds timeout) {
  return WaitFor(
      [text](const PtySession& s) { return s.ScreenText().find(text) != std::string::npos; },
      timeout);
}

bool PtySession::WaitForRowText(int row, std::string_view text, milliseconds timeout) {
  return WaitFor(
      [row, text](const PtySession& s) { return s.RowText(row).find(text) != std::string::npos; },
      timeout);
}

bool PtySession::WaitQuiet(milliseconds quiet, milliseconds timeout) {
  auto start = Clock::now();
  auto deadline = start + timeout;
  auto last_output = start;
  while (true) {
    auto now = Clock::now();
    if (now - last_output >= quiet) return true;
    if (now >= deadline) return false;
    auto wait = std::min({Clock::duration(kPollStep), quiet - (now - last_output), deadline - now});
    if (Pump(milliseconds(Milliseconds(wait)))) last_output = Clock::now();
    Reap();
  }
}

std::optional<int> PtySession::WaitExit(milliseconds timeout) {
  auto deadline = Clock::now() + timeout;
  while (!Reap()) {
    auto now = Clock::now();
    if (now >= deadline || pid_ <= 0) return std::nullopt;
    Pump(std::min(kPollStep, std::chrono::duration_cast<milliseconds>(deadline - now)));
  }
  // Linux flushes the pty's pending buffer work before a read reports EAGAIN,
  // so this collects everything the child wrote before it exited.
  while (ReadAvailable()) {
  }
  return status_;
}

Cell PtySession::At(int col, int row) const {
  if (col < 1 || col > cols_ || row < 1 || row > rows_) {
    throw std::out_of_range("PtySession::At(" + std::to_string(col) + ", " + std::to_string(row) +
                            ")");
  }
  VTermScreenCell raw{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &raw);
  Cell cell;
  cell.erased = raw.chars[0] == 0;
  cell.glyph = cell.erased ? U' ' : raw.chars[0] == kWideTail ? 0 : raw.chars[0];
  cell.fg = TextModeColour(raw.fg);
  cell.bg = TextModeColour(raw.bg);
  cell.bold = raw.attrs.bold;
  cell.blink = raw.attrs.blink;
  cell.reverse = raw.attrs.reverse;
  cell.underline = raw.attrs.underline != 0;
  return cell;
}

std::string PtySession::RowText(int row) const {
  if (row < 1 || row > rows_) {
    throw std::out_of_range("PtySession::RowText(" + std::to_string(row) + ")");
  }
  std::string text;
  for (int col = 0; col < cols_; ++col) {
    VTermScreenCell raw{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &raw);
    if (raw.chars[0] == kWideTail) continue;
    if (raw.chars[0] == 0) {
      text += ' ';
      continue;
    }
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
      text += EncodeUtf8(raw.chars[i]);
    }
  }
  return text;
}

std::string PtySession::ScreenText() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) text += '\n';
    text += RowText(row);
  }
  return text;
}

CursorPos PtySession::Cursor() const {
  VTermPos pos;
  vterm_state_get_cursorpos(state_, &pos);
  return CursorPos{pos.col + 1, pos.row + 1};
}

Pen PtySession::CurrentPen() const {
  auto get = [this](VTermAttr attr) {
    VTermValue value{};
    vterm_state_get_penattr(state_, attr, &value);
    return value;
  };
  Pen pen;
  pen.fg = TextModeColour(get(VTERM_ATTR_FOREGROUND).color);
  pen.bg = TextModeColour(get(VTERM_ATTR_BACKGROUND).color);
  pen.bold = get(VTERM_ATTR_BOLD).boolean != 0;
  pen.blink = get(VTERM_ATTR_BLINK).boolean != 0;
  pen.reverse = get(VTERM_ATTR_REVERSE).boolean != 0;
  pen.underline = get(VTERM_ATTR_UNDERLINE).number != 0;
  pen.italic = get(VTERM_ATTR_ITALIC).boolean != 0;
  return pen;
}

int PtySession::UnreadInput() const {
  int bytes = 0;
  if (ioctl(slave_, FIONREAD, &bytes) < 0) ThrowErrno("FIONREAD");
  return bytes;
}

struct termios PtySession::Termios() const {
  struct termios modes {};
  if (tcgetattr(slave_, &modes) < 0) ThrowErrno("tcgetattr");
  return modes;
}

namespace {

void PrintColour(int colour, std::ostream* out) {
  if (colour == kDefaultColour) {
    *out << "default";
  } else if (colour == kOtherColour) {
    *out << "other";
  } else {
    *out << colour;
  }
}

}  // namespace

void PrintTo(const Cell& cell, std::ostream* out) {
  const std::string glyph = EncodeUtf8(cell.glyph);
  *out << "{U+" << std::hex << static_cast<uint32_t>(cell.glyph) << std::dec << " '" << glyph << "'"
       << (cell.erased ? " erased" : "") << " fg ";
  PrintColour(cell.fg, out);
  *out << " bg ";
  PrintColour(cell.bg, out);
  *out << (cell.bold ? " bold" : "") << (cell.blink ? " blink" : "")
       << (cell.reverse ? " reverse" : "") << (cell.underline ? " underline" : "") << "}";
}

void PrintTo(const Pen& pen, std::ostream* out) {
  *out << "{fg ";
  PrintColour(pen.fg, out);
  *out << " bg ";
  PrintColour(pen.bg, out);
  *out << (pen.bold ? " bold" : "") << (pen.blink ? " blink" : "")
       << (pen.reverse ? " reverse" : "") << (pen.underline ? " underline" : "")
       << (pen.italic ? " italic" : "") << "}";
}

void PrintTo(const CursorPos& pos, std::ostream* out) {
  *out << "{col " << pos.col << " row " << pos.row << "}";
}

}  // namespace filedesk::testing

#include "console/curses_start.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "console/cell_image.h"

namespace filedesk {

namespace {

// An environment variable set for as long as this lives, then put back as it
// was (unset when it was unset).
class ScopedSetting {
 public:
  ScopedSetting(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedSetting() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedSetting(const ScopedSetting&) = delete;
  ScopedSetting& operator=(const ScopedSetting&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

// ncurses sizes its first screens by LINES and COLUMNS where they are set,
// else by the window, else by the terminal description, which may give none
// (the Linux console's). The window may announce any size, and a window of
// thousands of rows and columns would cost ncurses memory for every cell,
// while it draws no more than 80x25: so the two say 80x25 while it starts,
// and are put back at once, so that the viewer sees the board's own. The
// program follows the window's real size itself (FollowWindowSize).
SCREEN* NewScreenOfTheDrawnSize(FILE* out, FILE* in) {
  const ScopedSetting rows_setting("LINES", std::to_string(kScreenRows));
  const ScopedSetting cols_setting("COLUMNS", std::to_string(kScreenCols));
  use_env(TRUE);
  use_tioctl(FALSE);
  return newterm(nullptr, out, in);
}

}  // namespace filedesk

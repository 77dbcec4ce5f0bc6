// Catches the signals the program answers: SIGINT, SIGTERM and SIGHUP end it as
// Ctrl-Break does, SIGWINCH and SIGCONT ask for the view to be redrawn. The
// handlers only set flags and write a byte to a pipe, so a wait on that pipe wakes
// at once; everything else happens in the program's own loop.
#pragma once

namespace filedesk {

class SignalWatcher {
 public:
  SignalWatcher();   // installs the handlers; only one watcher may exist
  ~SignalWatcher();  // puts the previous handlers back
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

  // Readable whenever a signal has arrived since the last Drain.
  int WakeFd() const;
  void Drain();

  bool TerminateRequested() const;
  // True once after each window change or continue; the flag is cleared.
  bool TakeResize();
};

}  // namespace filedesk

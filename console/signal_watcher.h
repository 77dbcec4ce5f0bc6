// Catches the signals the program answers. Every signal whose default would
// end the process outside a crash (SIGINT, SIGTERM, SIGHUP, SIGQUIT, the user,
// timer, limit and real-time signals, ...) ends it as Ctrl-Break does; SIGWINCH
// and SIGCONT ask for the view to be redrawn; SIGTSTP asks for the terminal to
// be given back before the process stops, and a SIGCONT before that stop
// cancels it; SIGPIPE is ignored. The handlers only
// set flags and write a byte to a pipe, so a wait on that pipe wakes at once;
// everything else happens in the program's own loop.
//
// Installed before the terminal library starts, they also keep it from putting
// in handlers of its own, which would repaint or set raw mode behind the
// program's back (while a child has the terminal, say).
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

  // Whether the program holds the terminal in its own modes. While it does, a
  // SIGTSTP waits, blocked, as a request that StopRequested shows and StopFd
  // wakes a wait for, so that the terminal can be given back before
  // StopUnlessContinued; while it does not (before the terminal is set up,
  // while a child has it), the process stops at once, as by default. A
  // SIGCONT discards a waiting SIGTSTP: the request is cancelled.
  void HoldTerminal(bool held);
  int StopFd() const;
  bool StopRequested() const;
  // Stops the process until it is continued, unless the request was
  // cancelled; a continue at any moment after the request cancels it. Called
  // while the terminal is held. SIGSTOP, not SIGTSTP: the kernel drops a
  // SIGTSTP to a process group without a parent in its session (a program
  // started by setsid, say), which would leave the terminal given back under
  // a program still running.
  static void StopUnlessContinued();
};

}  // namespace filedesk

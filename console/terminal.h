// What the console needs from a real device: a view that shows the cell image,
// a source of key code bytes, a bell, a clock to pause on, and a way to lend the
// device to a child process. The real one is CursesTerminal; tests use
// MemoryTerminal.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/cell_image.h"

namespace filedesk {

// How a key wait over several idle quanta ended: whether a key code byte is
// queued, and how many whole quanta passed before the wait ended.
struct KeyPoll {
  bool Waiting = false;
  int Quanta = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Makes the view show image with the text cursor at (col, row), 1-based.
  virtual void Show(const CellImage& image, int col, int row) = 0;
  virtual void Bell() = 0;

  // True when a key code byte is queued. When none is, waits up to one idle
  // quantum for one first; arriving input ends that wait at once.
  virtual bool PollKey() = 0;
  // The same over up to quanta idle quanta in one wait: it ends when a key code
  // is queued, a break is requested, or the quanta have passed. A device that
  // can only wait one quantum at a time polls once per quantum.
  virtual KeyPoll PollKeyWithin(int quanta) {
    for (int passed = 0; passed < quanta; ++passed) {
      if (PollKey()) return {true, passed};
      if (BreakRequested()) return {false, passed + 1};
    }
    return {false, quanta};
  }
  // Waits for the next key code byte. Returns -1 instead when a break is requested.
  virtual int ReadKey() = 0;
  // Waits one idle quantum for time alone; input that arrives meanwhile is queued.
  virtual void IdleQuantum() = 0;
  // Waits ms milliseconds; keys typed meanwhile stay queued.
  virtual void Sleep(unsigned ms) = 0;

  // Ctrl-C, Ctrl-Break or a terminating signal has arrived.
  virtual bool BreakRequested() = 0;

  // Gives the device to a child process in its normal mode, and takes it back;
  // after TakeBack the next Show repaints everything.
  virtual void HandOver() = 0;
  virtual void TakeBack() = 0;
  // While the device is lent out and the child has ended: shows line after
  // what the child left on it and waits for a key, which is dropped. A break
  // ends the wait too.
  virtual void AwaitKeyAfterChild(std::string_view line) = 0;
};

}  // namespace filedesk

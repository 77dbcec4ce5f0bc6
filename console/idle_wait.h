// Lets a service that paces itself (the clock) wait one idle quantum on the
// console's terminal, with the view brought up to date first.
#pragma once

namespace filedesk {

class IdleWait {
 public:
  virtual ~IdleWait() = default;
  virtual void WaitQuantum() = 0;
};

}  // namespace filedesk

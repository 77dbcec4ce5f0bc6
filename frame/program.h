// One run of the program: the console and host it works through and all of its
// state. Every routine takes it, so a test can build a fresh one, run a routine
// and look at the result.
#pragma once

#include "console/console.h"
#include "frame/session.h"
#include "host/host.h"

namespace filedesk {

struct Program {
  Console& con;
  Host& host;
  Session session;
};

}  // namespace filedesk

// How the end-to-end tests start the real filedesk binary under PtySession.
#pragma once

#include <string>
#include <vector>

#include "tests/support/pty_session.h"

namespace filedesk::testing {

// The binary (FILEDESK_BINARY) with args, drive C at drive_c and started there;
// no other drive (FILEDESK_DRIVE_*), no COMSPEC and no FILEDESK_CHARSET comes in
// from the environment.
inline PtyOptions FiledeskOptions(const std::string& drive_c,
                                  const std::vector<std::string>& args) {
  PtyOptions options;
  options.argv = {FILEDESK_BINARY};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = drive_c;
  options.env["FILEDESK_DRIVE_C"] = drive_c;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (letter != 'C') options.unset_env.push_back(std::string("FILEDESK_DRIVE_") + letter);
  options.unset_env.emplace_back("COMSPEC");
  options.unset_env.emplace_back("FILEDESK_CHARSET");
  return options;
}

}  // namespace filedesk::testing

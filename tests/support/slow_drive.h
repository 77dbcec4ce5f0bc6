// A slow file system mounted for one test: filedesk_slow_fs (slow_fs/) over a
// fresh mount point, with a delay per operation, a log of the operations it
// answered, and a switch that stops it answering. Needs root and /dev/fuse;
// Mounted() says whether it came up, and Why() why not.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace filedesk::testing {

class SlowDrive {
 public:
  // files files F0001.DAT ... in its root, delay_ms before every answer.
  SlowDrive(int files, int delay_ms);
  // Answers again, unmounts and ends the file system.
  ~SlowDrive();
  SlowDrive(const SlowDrive&) = delete;
  SlowDrive& operator=(const SlowDrive&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Why() const { return why_; }
  const std::string& Root() const { return root_; }

  // Every operation answered so far, one "op path" each ("getattr /").
  std::vector<std::string> Operations() const;
  // Stops answering (each operation waits), or answers again.
  void StopAnswering() const;
  void AnswerAgain() const;

  // A directory beside the mount point, on the file system of the tests.
  TempTree& Tree() { return tree_; }

 private:
  TempTree tree_;
  std::string root_;
  std::string log_;
  pid_t daemon_ = -1;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace filedesk::testing

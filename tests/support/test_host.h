// The Linux host for tests: its clock hands out scripted times and its command
// interpreter only records what it was asked to run, unless told to run it.
// Everything else (drives, listings, text files) is the real thing, best used on
// a TempTree.
#pragma once

#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/linux_host.h"
#include "tests/support/temp_tree.h"

namespace filedesk::testing {

class TestHost : public LinuxHost {
 public:
  using LinuxHost::LinuxHost;

  // The times ClockNow returns, one per call, in order. Running out throws
  // std::runtime_error, so that a test that reads the clock more often than it
  // planned fails loudly instead of reading the real clock.
  std::deque<TimeOfDay> times;
  // What RunCommand was given, call by call.
  struct CommandRun {
    std::string script;
    std::string argument;
    bool operator==(const CommandRun&) const = default;
  };
  // Every command RunCommand was given, in order.
  std::vector<CommandRun> commands;
  // Also run the real command interpreter for each command.
  bool run_real_shell = false;
  // The exit status RunCommand reports when it runs no real interpreter.
  int command_status = 0;

  void ScriptTimes(std::initializer_list<TimeOfDay> script) { times.insert(times.end(), script); }

  TimeOfDay ClockNow() override {
    if (times.empty()) throw std::runtime_error("the clock script has run out");
    const TimeOfDay next = times.front();
    times.pop_front();
    return next;
  }

  // When set, the size and free space every existing drive reports, so that
  // the footer's figures do not depend on the file system the test runs on.
  std::optional<std::int64_t> drive_size;
  std::optional<std::int64_t> drive_free;

  std::int64_t DriveSize(int drive) override {
    const std::int64_t real = LinuxHost::DriveSize(drive);
    return real >= 0 && drive_size ? *drive_size : real;
  }
  std::int64_t DriveFree(int drive) override {
    const std::int64_t real = LinuxHost::DriveFree(drive);
    return real >= 0 && drive_free ? *drive_free : real;
  }

  int RunCommand(std::string_view script, std::string_view argument) override {
    commands.push_back({std::string(script), std::string(argument)});
    return run_real_shell ? LinuxHost::RunCommand(script, argument) : command_status;
  }
};

// Scripts the clock for the speed calibration at start-up: two counting passes
// of one clock read each, so that it sets Threshold 3.
inline void ScriptCalibration(TestHost& host) {
  host.ScriptTimes({{10, 0, 0, 0}, {10, 0, 1, 0}, {10, 0, 1, 0}, {10, 0, 2, 0}});
}

// Host options with each letter mapped to its directory, starting in start_dir
// (empty: at the root of the first mapped drive).
inline HostOptions OptionsWithDrives(std::initializer_list<std::pair<char, std::string>> drives,
                                     std::string start_dir = {}) {
  HostOptions options;
  for (const auto& [letter, root] : drives) options.Drives.Roots.at(letter - 'A') = root;
  options.StartDir = std::move(start_dir);
  return options;
}

// A temporary tree and a real LinuxHost that a test starts on it: for a test
// fixture to derive from beside ::testing::Test.
class LinuxHostTree {
 public:
  TempTree tree;
  IoError io;
  std::unique_ptr<LinuxHost> host;

  // A new host on options in place of the last, its errors in io.
  LinuxHost& Start(HostOptions options) {
    host = std::make_unique<LinuxHost>(std::move(options), io);
    return *host;
  }
};

}  // namespace filedesk::testing

// The disk and system services on Linux: drive letters over host directories
// with a current directory per drive, directory listings in a fixed order, text
// files with atomic replacement, and the command interpreter as a child process.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/drive_map.h"
#include "host/drive_probe.h"
#include "host/host.h"
#include "host/io_error.h"

namespace filedesk {

struct HostOptions {
  DriveMap Drives;
  // The host working directory at start: it picks the start drive and directory.
  std::string StartDir;
  // True once a terminating signal has arrived: a running viewer is then asked
  // to end, and a wait to read or write a text file ends.
  std::function<bool()> TerminateRequested;
  // True once the operator has asked for a break (Ctrl-C) or a terminating
  // signal has arrived: a directory scan and a drive probe then stop early, so
  // that a slow or stuck drive cannot keep the run from ending.
  std::function<bool()> BreakRequested;
};

class LinuxHost : public Host {
 public:
  LinuxHost(HostOptions options, IoError& io_error);
  ~LinuxHost() override;

  TimeOfDay ClockNow() override;
  std::int64_t DriveSize(int drive) override;
  std::int64_t DriveFree(int drive) override;
  void ProbeDrivesAhead(int first_drive) override;
  int ScanFirst(std::string_view pattern, std::uint8_t mask, ScanEntry& entry) override;
  int ScanNext(ScanEntry& entry) override;
  Listing TakeListing() override;
  void GiveBackListing(Listing listing) override;
  std::string GetCurrentDir() override;
  void ChangeDir(std::string_view path) override;
  std::string EnvValue(std::string_view name) override;
  int RunCommand(std::string_view script, std::string_view argument) override;
  TextFile OpenText(std::string_view name) override;
  TextFile CreateText(std::string_view name) override;
  std::string ReadTextLine(TextFile& file, int max) override;
  std::string ReadCommandLine(TextFile& file, int max) override;
  void WriteTextLine(TextFile& file, std::string_view text) override;
  void CloseText(TextFile& file) override;
  std::uint16_t TakeIoError() override;
  std::string IoErrorText() const override;
  IoFailure LastFailure() const override;

  // The host directory the browser shows: the current directory of the current drive.
  std::string CurrentHostDir() const;

  // Text meant for standard output while standard output is the terminal the
  // full-screen view is using; main writes it once the terminal is given back.
  std::string TakeDeferredStdout();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace filedesk

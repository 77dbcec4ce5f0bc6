#include "host/linux_host.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "base/cp437.h"
#include "host/dir_scan.h"
#include "host/drive_paths.h"
#include "host/drive_probe.h"
#include "host/io_error.h"
#include "host/shell_child.h"
#include "host/text_file.h"

namespace filedesk {

struct LinuxHost::State {
  State(HostOptions opts, IoError& error)
      : Options(std::move(opts)), PendingError(error), Drives(Options.Drives) {
    Drives.Start(Options.StartDir);
    Scan.GiveUpWhen(Options.BreakRequested);
  }

  // Records a failure: its code becomes the pending IoError, and the failure
  // the one the operator is told of. A failure that names nothing (closing
  // the file that could not be opened) while another is pending follows from
  // that one: it takes the code but leaves the account of what failed.
  void Fail(IoFailure failure) {
    const bool follows_on = PendingError.Pending() && failure.Subject == IoSubject::kNone;
    PendingError.Code = failure.Code;
    if (!follows_on) Last = std::move(failure);
  }

  // A text file opened by open (TextReader::Open or TextWriter::Create); not
  // open when that fails. The name is a host path as the command line gave it.
  template <class Kind>
  TextFile MakeFile(std::string_view name, IoResult (Kind::*open)(const std::string&)) {
    auto state = std::make_unique<TextFile::State>();
    // Not const: open is a member that changes the file it opens.
    // cppcheck-suppress constVariable
    Kind& kind = state->File.emplace<Kind>();
    kind.GiveUpWhen(Options.TerminateRequested);
    if (IoResult failure = (kind.*open)(std::string(name))) {
      Fail(std::move(*failure));
      return TextFile();
    }
    return TextFile(std::move(state));
  }

  // While an error is pending, reads and writes are skipped whole and the
  // file is not touched.
  std::string ReadLine(TextFile& file, int max, LineEnds ends) {
    if (PendingError.Pending()) return {};
    auto* reader =
        FileAs<TextReader>(file, PlainFailure(kFileNotOpenForInput, "file not open for input"));
    std::string line;
    if (reader == nullptr) return line;
    if (IoResult failure = reader->ReadLine(max, ends, line)) {
      Fail(std::move(*failure));
      line.clear();
    }
    return line;
  }

  // The reader or writer of file; nothing, with the failure recorded, when the
  // file is not open or open the other way.
  template <class Kind>
  Kind* FileAs(TextFile& file, IoFailure other_way) {
    if (file.state() == nullptr) {
      Fail(PlainFailure(kFileNotOpen, "file not open"));
      return nullptr;
    }
    Kind* kind = std::get_if<Kind>(&file.state()->File);
    if (kind == nullptr) Fail(std::move(other_way));
    return kind;
  }

  // Drive n's index (0 A), -1 when n names no mapped drive (0 the current drive, 1 A ...).
  int MappedDrive(int n) const {
    const int drive = n == 0 ? Drives.Current() : n - 1;
    return drive >= 0 && drive < DrivePaths::kDrives && Drives.Mapped(drive) ? drive : -1;
  }

  // What drive n's root answered, from the probe started ahead for it or from
  // one started now; nothing when it is not a drive now or gave no answer in time.
  std::optional<RootSpace> AskSpace(int n) {
    const int drive = MappedDrive(n);
    if (drive < 0) return std::nullopt;
    std::unique_ptr<DriveProbe> probe = std::move(Ahead[drive]);
    if (!probe) probe = std::make_unique<DriveProbe>(Drives.Root(drive));
    std::optional<RootSpace> space = probe->Answer(Options.BreakRequested);
    if (!space || space->SpaceError != 0 ||
        Drives.DriveMissing(static_cast<char>('A' + drive), space->Root))
      return std::nullopt;
    LastSpaceDrive = drive;
    LastSpace = *space;
    return space;
  }

  void DropProbes() {
    for (std::unique_ptr<DriveProbe>& probe : Ahead) probe.reset();
    LastSpaceDrive = -1;
  }

  HostOptions Options;
  IoError& PendingError;
  IoFailure Last;
  DrivePaths Drives;
  DirScan Scan;
  // The probes ProbeDrivesAhead started, by drive; each answers one DriveSize.
  std::array<std::unique_ptr<DriveProbe>, DrivePaths::kDrives> Ahead;
  // The answer of the last DriveSize and its drive (-1: none), which the
  // DriveFree after it takes.
  int LastSpaceDrive = -1;
  RootSpace LastSpace;
  std::string DeferredStdout;
};

LinuxHost::LinuxHost(HostOptions options, IoError& io_error)
    : state_(std::make_unique<State>(std::move(options), io_error)) {}

LinuxHost::~LinuxHost() = default;

TimeOfDay LinuxHost::ClockNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  return TimeOfDay{static_cast<std::uint16_t>(local.tm_hour),
                   static_cast<std::uint16_t>(local.tm_min),
                   static_cast<std::uint16_t>(local.tm_sec),
                   static_cast<std::uint16_t>(now.tv_nsec / 10'000'000)};
}

std::int64_t LinuxHost::DriveSize(int drive) {
  const std::optional<RootSpace> space = state_->AskSpace(drive);
  return space ? space->Size : -1;
}

// The free space of the answer DriveSize just had, when it was of this drive:
// a rescan asks a root once for both figures.
std::int64_t LinuxHost::DriveFree(int drive) {
  State& s = *state_;
  const int index = s.MappedDrive(drive);
  if (index >= 0 && s.LastSpaceDrive == index) {
    s.LastSpaceDrive = -1;
    return s.LastSpace.Free;
  }
  const std::optional<RootSpace> space = s.AskSpace(drive);
  s.LastSpaceDrive = -1;
  return space ? space->Free : -1;
}

void LinuxHost::ProbeDrivesAhead(int first_drive) {
  State& s = *state_;
  s.DropProbes();
  for (int drive = std::max(first_drive, 1) - 1; drive < DrivePaths::kDrives; ++drive)
    if (s.Drives.Mapped(drive)) s.Ahead[drive] = std::make_unique<DriveProbe>(s.Drives.Root(drive));
}

// A drive found missing by the last look at its root lists nothing: its path
// may now lead into another directory.
int LinuxHost::ScanFirst(std::string_view pattern, std::uint8_t mask, ScanEntry& entry) {
  const DrivePaths& drives = state_->Drives;
  if (drives.CurrentLost()) return kPathNotFound;
  return state_->Scan.First(drives.HostDir(), !drives.AtRoot(), pattern, mask, entry);
}

int LinuxHost::ScanNext(ScanEntry& entry) { return state_->Scan.Next(entry); }

Listing LinuxHost::TakeListing() { return state_->Scan.TakeListing(); }

void LinuxHost::GiveBackListing(Listing listing) { state_->Scan.GiveBack(std::move(listing)); }

// A current drive that did not exist when last looked at (from start on, when
// its mapped root is missing) is a failure here: the browser's first look at
// the current directory then stops with the disk error instead of showing an
// empty listing.
std::string LinuxHost::GetCurrentDir() {
  if (const IoResult& lost = state_->Drives.CurrentLost()) state_->Fail(*lost);
  return state_->Drives.ShownDir();
}

void LinuxHost::ChangeDir(std::string_view path) {
  state_->DropProbes();
  if (IoResult failure = state_->Drives.Change(path)) state_->Fail(std::move(*failure));
}

std::string LinuxHost::EnvValue(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  return value != nullptr ? value : "";
}

int LinuxHost::RunCommand(std::string_view script, std::string_view argument) {
  const std::string interpreter = InterpreterFor(EnvValue("COMSPEC"));
  return RunShellChild(
      InterpreterArguments(interpreter, Cp437NameToUtf8(script), Cp437NameToUtf8(argument)),
      CurrentHostDir(), state_->Options.TerminateRequested);
}

TextFile LinuxHost::OpenText(std::string_view name) {
  return state_->MakeFile(name, &TextReader::Open);
}

TextFile LinuxHost::CreateText(std::string_view name) {
  return state_->MakeFile(name, &TextWriter::Create);
}

std::string LinuxHost::ReadTextLine(TextFile& file, int max) {
  return state_->ReadLine(file, max, LineEnds::kText);
}

std::string LinuxHost::ReadCommandLine(TextFile& file, int max) {
  return state_->ReadLine(file, max, LineEnds::kCommand);
}

void LinuxHost::WriteTextLine(TextFile& file, std::string_view text) {
  if (state_->PendingError.Pending()) return;
  auto* writer = state_->FileAs<TextWriter>(
      file, PlainFailure(kFileNotOpenForOutput, "file not open for output"));
  if (writer != nullptr) writer->WriteLine(text);
}

void LinuxHost::CloseText(TextFile& file) {
  if (file.state() == nullptr) {
    state_->Fail(PlainFailure(kFileNotOpen, "file not open"));
    return;
  }
  if (auto* writer = std::get_if<TextWriter>(&file.state()->File)) {
    if (IoResult failure = writer->Finish(state_->DeferredStdout))
      state_->Fail(std::move(*failure));
  }
  if (auto* reader = std::get_if<TextReader>(&file.state()->File)) reader->Close();
  file = TextFile();  // closes; a temporary file left over is removed
}

std::uint16_t LinuxHost::TakeIoError() { return std::exchange(state_->PendingError.Code, 0); }

std::string LinuxHost::IoErrorText() const { return state_->Last.Reason; }

IoFailure LinuxHost::LastFailure() const { return state_->Last; }

std::string LinuxHost::CurrentHostDir() const { return state_->Drives.HostDir(); }

std::string LinuxHost::TakeDeferredStdout() { return std::exchange(state_->DeferredStdout, {}); }

}  // namespace filedesk

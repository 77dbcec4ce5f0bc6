// The writer of text files: standard output, a device or FIFO as a stream, a
// regular file replaced by a new one or written over in place, each under the
// file's lock until its new content is whole.
#include "host/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "host/file_identity.h"
#include "host/io_error.h"
#include "host/link_rule.h"

namespace filedesk {

namespace {

IoFailure WriteFailure(int errno_value) { return FailureFromErrno(kDiskWriteError, errno_value); }

IoFailure WriteFailureAt(IoFailure failure, const std::string& path) {
  return About(std::move(failure), IoSubject::kTextWrite, path);
}

// What umask leaves of 0666, the mode a newly created file gets. Reading the
// umask means setting it; the process is single-threaded.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name is the file st is of, with no link followed.
bool NamesFile(const std::string& path, const struct stat& st) {
  struct stat named;
  return lstat(path.c_str(), &named) == 0 && SameFile(named, st);
}

// A name changed by someone else between a look at it and its opening (a file
// swapped for a link, a link for another), or replaced by another run while
// this one waited for its lock, is looked at again, up to this often.
constexpr int kLookRounds = 100;

// The most of a file written in place that is kept to be put back should the
// writing fail; an exchange file is a few lines.
constexpr off_t kKeptOldBytes = off_t{16} << 20;

// The whole content of the file open at fd, when it may be read and is not
// larger than kKeptOldBytes.
std::optional<std::string> ReadAll(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_size > kKeptOldBytes) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

// Makes the content of the file open at fd exactly text, on disk: written from
// its start, then cut to its length where it is longer (a file system that
// cannot cut a file is asked only when it must).
IoResult Overwrite(int fd, std::string_view text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WriteFailure(errno);
    done += static_cast<std::size_t>(n);
  }
  const auto size = static_cast<off_t>(text.size());
  struct stat st;
  if ((fstat(fd, &st) != 0 || st.st_size != size) && ftruncate(fd, size) != 0)
    return WriteFailure(errno);
  if (fsync(fd) != 0) return WriteFailure(errno);
  return std::nullopt;
}

// While it lives, a write to a pipe nobody reads any more fails with EPIPE
// instead of ending the process: that is a write error like any other.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_, &old_mask_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;
  ~PipeSignalHeld() {
    // Takes back the SIGPIPE a failed write raised, so it is not delivered once unblocked.
    const timespec no_wait = {};
    if (!was_pending_) sigtimedwait(&pipe_, nullptr, &no_wait);
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }

 private:
  sigset_t pipe_;
  sigset_t old_mask_;
  bool was_pending_ = false;
};

}  // namespace

TextWriter::~TextWriter() {
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  DropMadeFile();
}

IoResult TextWriter::Create(const std::string& host_path) {
  path_ = host_path;
  if (host_path.empty()) {
    target_ = Target::kStdout;
    return std::nullopt;
  }
  if (HoldsNul(host_path)) return WriteFailureAt(PathOrAccessFailure(ENOENT), path_);
  IoResult failure = Prepare();
  if (failure) failure = WriteFailureAt(std::move(*failure), path_);
  return failure;
}

IoResult TextWriter::Prepare() {
  for (int round = 0; round < kLookRounds; ++round) {
    Reset();
    bool raced = false;
    IoResult failure = PrepareOnce(raced);
    if (!raced) return failure;
  }
  Reset();
  return PathOrAccessFailure(EAGAIN);
}

// The name is looked at where its symbolic links lead, as far as the link
// rule lets them be followed; the kernel, following them itself, must find the
// same file there. A regular file is replaced on Finish by a new file written
// beside it, and so is a name not there yet; anything else that exists (a
// device, a FIFO) is written in place. A symbolic link stays a link: the file
// it leads to is written. Every later opening refuses a link, so that one put
// in place meanwhile is never written through.
IoResult TextWriter::PrepareOnce(bool& raced) {
  if (!LinksMayBeFollowed(path_, final_path_)) return RefusedLinkFailure();
  if (IsOpenFileLink(final_path_)) return PrepareOpenFile();
  struct stat st;
  if (lstat(final_path_.c_str(), &st) != 0) {
    if (errno != ENOENT) return PathOrAccessFailure(errno);
    return final_path_ == path_ ? PrepareNew() : PrepareLinkTarget(raced);
  }
  raced = S_ISLNK(st.st_mode) || (final_path_ != path_ && !KernelFinds(st));
  if (raced) return std::nullopt;
  if (!S_ISREG(st.st_mode)) return PrepareStream(st, raced);
  return PrepareRegular(st, raced);
}

void TextWriter::Reset() {
  fd_.Close();
  old_.Close();
  if (!temp_path_.empty()) DropTemporary();
  owner_.reset();
}

bool TextWriter::KernelFinds(const struct stat& st) const {
  const UniqueFd followed(open(path_.c_str(), O_PATH | O_CLOEXEC));
  struct stat found;
  return followed && fstat(followed.get(), &found) == 0 && SameFile(found, st);
}

IoResult TextWriter::PrepareNew() {
  mode_ = NewFileMode();
  return MakeTemporary();
}

// A link that leads to no file yet: the file is made where the link leads,
// new (never through a further link), and the results are written into it;
// it is removed again when they cannot be.
IoResult TextWriter::PrepareLinkTarget(bool& raced) {
  mode_ = NewFileMode();
  fd_ = UniqueFd(
      open(final_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, mode_));
  if (!fd_) {
    raced = errno == EEXIST;
    if (raced) return std::nullopt;
    return PathOrAccessFailure(errno);
  }
  struct stat made;
  if (fstat(fd_.get(), &made) != 0) return PathOrAccessFailure(errno);
  made_path_ = final_path_;
  made_ino_ = made.st_ino;
  made_dev_ = made.st_dev;
  if (!KernelFinds(made)) {
    DropMadeFile();
    raced = true;
    return std::nullopt;
  }
  if (IoResult failure = Lock(fd_.get())) return failure;
  raced = !NamesFile(final_path_, made);
  target_ = Target::kRewrite;
  return std::nullopt;
}

// A name that stands for a file the board gave this process open (/dev/stdout,
// /proc/self/fd/N): that file is written, in place, since there is no
// directory to make a new file in. Only the kernel can follow such a link.
IoResult TextWriter::PrepareOpenFile() {
  for (;;) {
    if (GivenUp()) return WriteFailure(EINTR);
    fd_ = UniqueFd(open(final_path_.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (fd_) break;
    if (errno != EINTR) return PathOrAccessFailure(errno);
  }
  struct stat st;
  if (fstat(fd_.get(), &st) != 0) return PathOrAccessFailure(errno);
  target_ = S_ISREG(st.st_mode) ? Target::kRewrite : Target::kStream;
  return std::nullopt;
}

// Opening a FIFO for writing waits for a reader. A signal interrupts that
// wait; it goes on unless the run is to end.
IoResult TextWriter::PrepareStream(const struct stat& named, bool& raced) {
  struct stat st;
  if (IoResult failure = OpenNamed(named, false, fd_, st, raced)) return failure;
  target_ = Target::kStream;
  return std::nullopt;
}

// The new file gets the old one's permission bits, owner, group and extended
// attributes. Where it cannot have them all (a user may not give a file away,
// nor set an attribute of the superuser's), or where further hard links would
// go on naming the old file, or where no new file can be made beside it (a
// directory the user may not write), the old file is written over in place
// instead: the board's user keeps the file it owns, as it was. A file the user
// may not write stays as it is, as it would on any system that writes in
// place. The old file stays locked until its new content is whole: another
// run that writes it meanwhile waits, and finds the new file at the name once
// its turn comes.
IoResult TextWriter::PrepareRegular(const struct stat& named, bool& raced) {
  UniqueFd old;
  struct stat st;
  if (IoResult failure = OpenNamed(named, true, old, st, raced)) return failure;
  if (raced) return std::nullopt;
  fcntl(old.get(), F_SETFL, fcntl(old.get(), F_GETFL) & ~O_NONBLOCK);
  if (IoResult failure = Lock(old.get())) return failure;
  if (fstat(old.get(), &st) != 0) return PathOrAccessFailure(errno);
  raced = !NamesFile(final_path_, st);
  if (raced) return std::nullopt;
  mode_ = st.st_mode & 07777;
  if (st.st_nlink > 1 || MakeTemporary()) return WriteInPlace(std::move(old));
  if (!ReplacementCanKeep(old.get(), st)) {
    DropTemporary();
    return WriteInPlace(std::move(old));
  }
  old_ = std::move(old);
  return std::nullopt;
}

// Opens the file named looked at for writing, with no link followed; raced
// when the name has come to name something else. A regular file is opened for
// reading too where the user may read it, so that a write in place that fails
// can put the old bytes back; and without waiting, so that a FIFO put in its
// place cannot make the opening wait.
IoResult TextWriter::OpenNamed(const struct stat& named, bool regular, UniqueFd& fd,
                               struct stat& st, bool& raced) const {
  const int flags = O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (regular ? O_NONBLOCK : 0);
  int access = regular ? O_RDWR : O_WRONLY;
  for (;;) {
    if (GivenUp()) return WriteFailure(EINTR);
    fd = UniqueFd(open(final_path_.c_str(), access | flags));
    if (fd) break;
    if (errno == EINTR) continue;
    if (errno == EACCES && access == O_RDWR) {
      access = O_WRONLY;
      continue;
    }
    raced = errno == ELOOP || errno == ENOENT || errno == ENXIO;
    if (raced) return std::nullopt;
    return PathOrAccessFailure(errno);
  }
  if (fstat(fd.get(), &st) != 0) return PathOrAccessFailure(errno);
  raced = !SameFile(st, named);
  return std::nullopt;
}

// Waits for the exclusive lock on the whole file open at fd, the lock boards
// on Linux take on their node files (fcntl); the wait ends once the run is to
// end. On a file system that keeps no locks the file is written without.
IoResult TextWriter::Lock(int fd) const {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (GivenUp()) return WriteFailure(EINTR);
    if (fcntl(fd, F_SETLKW, &lock) == 0 || errno == ENOLCK) return std::nullopt;
    if (errno != EINTR) return WriteFailure(errno);
  }
}

IoResult TextWriter::WriteInPlace(UniqueFd file) {
  fd_ = std::move(file);
  target_ = Target::kRewrite;
  return std::nullopt;
}

// The new file goes in the same directory so that the rename cannot cross file
// systems; a short fixed prefix keeps its name within the host's limit. It
// belongs to the running user until it has taken the name: another user who
// could remove it from a sticky directory could put a link in its place. It is
// locked before it takes the name, so that a run that opens it then waits
// until it has its owner and mode.
IoResult TextWriter::MakeTemporary() {
  const std::string dir = DirName(final_path_);
  std::string path = dir + "/.filedesk-XXXXXX";
  fd_ = UniqueFd(mkostemp(path.data(), O_CLOEXEC));
  if (!fd_) {
    // Where the way to it is there, the file named may be fine: what stops
    // the write is its directory (read-only, full), which the reason names.
    const int error = errno;
    IoFailure failure = PathOrAccessFailure(error);
    if (!IsPathError(error))
      failure.Reason = "cannot make a new file in its directory " + dir + ": " + failure.Reason;
    return failure;
  }
  temp_path_ = std::move(path);
  target_ = Target::kReplace;
  return Lock(fd_.get());
}

// Whether the new file can be given the old one's owner and group once it is
// renamed, and has its extended attributes (copied now, while it is still
// the running user's).
bool TextWriter::ReplacementCanKeep(int old_fd, const struct stat& old) {
  struct stat made;
  if (fstat(fd_.get(), &made) != 0) return false;
  if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
    if (!MayGiveOwner(old.st_uid, old.st_gid)) return false;
    owner_ = Owner{old.st_uid, old.st_gid};
  }
  return CopyExtendedAttributes(old_fd, fd_.get());
}

void TextWriter::DropTemporary() {
  fd_.Close();
  unlink(temp_path_.c_str());
  temp_path_.clear();
}

// Only while the name is still the file made for it.
void TextWriter::DropMadeFile() {
  if (made_path_.empty()) return;
  struct stat st;
  if (lstat(made_path_.c_str(), &st) == 0 && st.st_ino == made_ino_ && st.st_dev == made_dev_)
    unlink(made_path_.c_str());
  made_path_.clear();
}

void TextWriter::WriteLine(std::string_view text) {
  text_ += text;
  text_ += "\r\n";
}

IoResult TextWriter::Finish(std::string& deferred_stdout) {
  IoResult failure = FinishTarget(deferred_stdout);
  if (failure) failure = WriteFailureAt(std::move(*failure), path_);
  return failure;
}

IoResult TextWriter::FinishTarget(std::string& deferred_stdout) {
  switch (target_) {
    case Target::kStdout:
      if (isatty(STDOUT_FILENO)) {
        deferred_stdout += text_;
        return std::nullopt;
      }
      return WriteOut(STDOUT_FILENO);
    case Target::kStream: {
      IoResult failure = WriteOut(fd_.get());
      if (fd_.Close() != 0 && !failure) failure = WriteFailure(errno);
      return failure;
    }
    case Target::kRewrite: return Rewrite();
    case Target::kReplace: return Replace();
  }
  return std::nullopt;
}

// All of the text, going on after partial writes and interruptions; a write
// that waits (a full pipe) ends once the run is to end. A pipe nobody reads
// any more is a write error, not the end of the process.
IoResult TextWriter::WriteOut(int fd) const {
  const PipeSignalHeld held;
  std::string_view rest = text_;
  while (!rest.empty()) {
    if (GivenUp()) return WriteFailure(EINTR);
    const ssize_t n = write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return WriteFailure(errno);
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return std::nullopt;
}

// Over the old content from its start, then cut to the new length. Room for
// the text is claimed first where the file system can, so that a full disk
// fails before the old content is touched. Once begun, the writing is not
// given up for a break: it is a few writes to a file, and a break must leave
// the file as it was. A failure after the old content was touched puts it
// back where it could be read: a failure leaves the file's old bytes.
IoResult TextWriter::Rewrite() {
  const auto size = static_cast<off_t>(text_.size());
  if (size > 0 && fallocate(fd_.get(), FALLOC_FL_KEEP_SIZE, 0, size) != 0 &&
      (errno == ENOSPC || errno == EDQUOT))
    return WriteFailure(errno);
  if (GivenUp()) return WriteFailure(EINTR);
  const std::optional<std::string> old = ReadAll(fd_.get());
  if (IoResult failure = Overwrite(fd_.get(), text_)) {
    if (old) Overwrite(fd_.get(), *old);
    return failure;
  }
  fd_.Close();  // whole and on disk: what the close says changes nothing of that
  made_path_.clear();
  return std::nullopt;
}

// Only a new file that is whole and on disk takes the name; on any failure
// (the run ending included) the destructor removes it and the old file stays
// as it was.
IoResult TextWriter::Replace() {
  if (IoResult failure = WriteOut(fd_.get())) return failure;
  if (fsync(fd_.get()) != 0) return WriteFailure(errno);
  if (GivenUp()) return WriteFailure(EINTR);
  if (rename(temp_path_.c_str(), final_path_.c_str()) != 0) return WriteFailure(errno);
  temp_path_.clear();
  TakeOwnerAndMode();
  fd_.Close();
  old_.Close();
  return std::nullopt;
}

// Once renamed, through its descriptor: the owner and group, then the mode,
// since a change of owner may clear the set-id bits; each only where it
// differs, so that a file system that keeps neither is not asked. The results
// are in place by now, whole: what cannot be changed here does not make them
// any less written.
void TextWriter::TakeOwnerAndMode() {
  if (owner_) (void)fchown(fd_.get(), owner_->uid, owner_->gid);
  struct stat st;
  if (fstat(fd_.get(), &st) != 0 || (st.st_mode & 07777) != mode_) (void)fchmod(fd_.get(), mode_);
}

}  // namespace filedesk

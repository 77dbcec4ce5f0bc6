// What the running user may do with a listed entry, decided from the entry's
// stat where that can decide it, so that a listing costs one stat per entry:
// whether a file may be written (else it is read-only) and whether a directory
// may be entered and read (else the browser does not list it). Where the stat
// cannot decide (an entry owned by someone else, whose groups or access control
// lists decide), the answer is to ask the system.
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace filedesk {

// What the stat of one entry says, as far as access goes.
struct EntryFacts {
  mode_t Mode = 0;
  uid_t Uid = 0;
  gid_t Gid = 0;
  bool OwnerKnown = true;  // the stat gave owner and group
  // On the mount of the directory listed, whose read-only flag is known; a
  // symbolic link to elsewhere, or a mount point, is not.
  bool OnListedMount = true;
  // Whether the file system reports the immutable attribute, and whether the
  // entry has it.
  bool ImmutableKnown = true;
  bool Immutable = false;
};

// The running user and the listed directory's mount, found once per listing.
struct ListingUser {
  uid_t Uid = 0;  // effective
  // Holds CAP_DAC_OVERRIDE (as root normally does): may write any file whose
  // mount and attributes allow it.
  bool OverridesPermissions = false;
  // Holds CAP_DAC_OVERRIDE or CAP_DAC_READ_SEARCH: may enter and read any directory.
  bool ReadsAnyDirectory = false;
  bool ReadOnlyMount = false;
};

enum class Access : std::uint8_t { kGranted, kDenied, kAsk };

// Whether a regular file may be written.
Access WriteAccess(const EntryFacts& entry, const ListingUser& user);
// Whether a directory may be both entered and read.
Access EnterAndReadAccess(const EntryFacts& entry, const ListingUser& user);

// The running user now, for a listing of the directory open as dir_fd.
ListingUser ListingUserOf(int dir_fd);

}  // namespace filedesk

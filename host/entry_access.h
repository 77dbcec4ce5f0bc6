// Whether the running user may enter and read a listed directory (else the
// browser does not list it), decided from the directory's stat where that can
// decide it, so that a listing costs one stat per entry. Where the stat cannot
// decide (a directory owned by someone else, whose groups or access control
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
};

// The running user, found once per listing.
struct ListingUser {
  uid_t Uid = 0;  // effective
  // Holds CAP_DAC_OVERRIDE or CAP_DAC_READ_SEARCH: may enter and read any directory.
  bool ReadsAnyDirectory = false;
};

enum class Access : std::uint8_t { kGranted, kDenied, kAsk };

// Whether a directory may be both entered and read.
Access EnterAndReadAccess(const EntryFacts& entry, const ListingUser& user);

// The running user now.
ListingUser ListingUserOf();

}  // namespace filedesk

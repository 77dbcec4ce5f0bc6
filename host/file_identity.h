// What a new file takes over from the file it replaces, so that it is that
// file to everyone: its owner and group, and its extended attributes, the
// access-control list among them.
#pragma once

#include <sys/types.h>

namespace filedesk {

// Whether the running user may give a file this owner and group: the
// superuser any; anyone else only their own user, with a group of theirs.
bool MayGiveOwner(uid_t uid, gid_t gid);

// Makes the extended attributes of the file open at to those of the file open
// at from: each of them set, any other removed. False when one cannot be
// read, set or removed.
bool CopyExtendedAttributes(int from, int to);

}  // namespace filedesk

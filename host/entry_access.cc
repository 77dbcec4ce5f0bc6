#include "host/entry_access.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace filedesk {

namespace {

// The id the kernel shows for an owner that has no id in this user namespace:
// such an entry may belong to anyone, and capabilities do not reach it.
constexpr uid_t kOverflowId = 65534;

bool OwnerUnknown(const EntryFacts& entry) {
  return !entry.OwnerKnown || entry.Uid == kOverflowId || entry.Gid == kOverflowId;
}

bool OwnedBy(const EntryFacts& entry, const ListingUser& user) {
  return entry.Uid == user.Uid && !OwnerUnknown(entry);
}

// The owner's bits decide for the owner, whatever groups and access control
// lists say of others; a capability may grant what they do not.
Access OwnerAccess(bool owner_bits, bool capability) {
  return owner_bits || capability ? Access::kGranted : Access::kDenied;
}

}  // namespace

Access WriteAccess(const EntryFacts& entry, const ListingUser& user) {
  if (entry.OnListedMount && user.ReadOnlyMount) return Access::kDenied;
  if (entry.ImmutableKnown && entry.Immutable) return Access::kDenied;
  if (OwnedBy(entry, user)) {
    const Access owner = OwnerAccess((entry.Mode & S_IWUSR) != 0, user.OverridesPermissions);
    if (owner == Access::kDenied) return owner;
  } else if (!user.OverridesPermissions || OwnerUnknown(entry)) {
    return Access::kAsk;
  }
  // Granted by the bits or the capability; the mount and the attribute must not forbid it.
  return entry.OnListedMount && entry.ImmutableKnown ? Access::kGranted : Access::kAsk;
}

Access EnterAndReadAccess(const EntryFacts& entry, const ListingUser& user) {
  if (OwnedBy(entry, user)) {
    const mode_t both = S_IRUSR | S_IXUSR;
    return OwnerAccess((entry.Mode & both) == both, user.ReadsAnyDirectory);
  }
  if (user.ReadsAnyDirectory && !OwnerUnknown(entry)) return Access::kGranted;
  return Access::kAsk;
}

namespace {

// The effective capabilities of this process (the first 32), 0 when they
// cannot be read.
std::uint32_t EffectiveCapabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return 0;
  return data[0].effective;
}

bool MountedReadOnly(int dir_fd) {
  struct statvfs st;
  return fstatvfs(dir_fd, &st) == 0 && (st.f_flag & ST_RDONLY) != 0;
}

}  // namespace

ListingUser ListingUserOf(int dir_fd) {
  const std::uint32_t caps = EffectiveCapabilities();
  const bool overrides = (caps & (1u << CAP_DAC_OVERRIDE)) != 0;
  ListingUser user;
  user.Uid = geteuid();
  user.OverridesPermissions = overrides;
  user.ReadsAnyDirectory = overrides || (caps & (1u << CAP_DAC_READ_SEARCH)) != 0;
  user.ReadOnlyMount = MountedReadOnly(dir_fd);
  return user;
}

}  // namespace filedesk

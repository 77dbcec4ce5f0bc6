#include "host/entry_access.h"

#include <linux/capability.h>
#include <sys/stat.h>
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

}  // namespace

ListingUser ListingUserOf() {
  const std::uint32_t caps = EffectiveCapabilities();
  ListingUser user;
  user.Uid = geteuid();
  user.ReadsAnyDirectory = (caps & (1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH)) != 0;
  return user;
}

}  // namespace filedesk

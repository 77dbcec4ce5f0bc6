// What the stat of a directory decides about the running user's access, and
// where it leaves the question to the system: the rule that spares a listing
// one access check per directory must never answer where the system could
// answer otherwise.
#include "host/entry_access.h"

#include <sys/stat.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace filedesk {
namespace {

constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 1001;
// Linux reports this uid by default for an owner with no mapping in the user namespace, so it
// doesn't tell who really owns the entry.
constexpr uid_t kNobody = 65534;

// The second value is what overrides mode bits: with it set, mode 0000 is still granted to uid
// 1000 as to uid 0, and without it uid 0 gains nothing.
const ListingUser kPlainUser{kUser, false};
const ListingUser kRoot{0, true};
const ListingUser kRootWithoutCapabilities{0, false};
const ListingUser kReadSearchOnly{kUser, true};

EntryFacts Owned(uid_t owner, mode_t mode) {
  EntryFacts facts;
  facts.Mode = mode;
  facts.Uid = owner;
  facts.Gid = owner;
  return facts;
}

// Uid and mode stay as they were, so a changed answer can come only from the flag: 0755 owned by
// uid 1000 goes from granted to ask.
EntryFacts OwnerUnknown(EntryFacts facts) {
  facts.OwnerKnown = false;
  return facts;
}

struct AccessCase {
  const char* name;
  EntryFacts entry;
  ListingUser user;
  Access access;
};

// Must stay in the namespace of AccessCase, where gtest finds it by argument-dependent lookup.
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

// gtest requires these names to be unique and made of letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<AccessCase>& info) { return info.param.name; }

constexpr Access kGranted = Access::kGranted;
constexpr Access kDenied = Access::kDenied;
constexpr Access kAsk = Access::kAsk;

class EnterAndReadAccessTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(EnterAndReadAccessTest, DecidesOrAsks) {
  const AccessCase& c = GetParam();
  EXPECT_EQ(EnterAndReadAccess(c.entry, c.user), c.access);
}

// An owner needs both 4 and 1 in the first digit: 0500 is enough, 0311 lacks read, 0655 lacks
// enter, and 0077 is denied although everyone else has all bits. For another owner's directory,
// even 0700 asks instead of denying.
INSTANTIATE_TEST_SUITE_P(
    Directories, EnterAndReadAccessTest,
    ::testing::Values(
        AccessCase{"OwnerMayReadAndEnter", Owned(kUser, 0755), kPlainUser, kGranted},
        AccessCase{"OwnerReadAndEnterOnly", Owned(kUser, 0500), kPlainUser, kGranted},
        AccessCase{"OwnerMayEnterNotRead", Owned(kUser, 0311), kPlainUser, kDenied},
        AccessCase{"OwnerMayReadNotEnter", Owned(kUser, 0655), kPlainUser, kDenied},
        AccessCase{"OwnerWithoutBits", Owned(kUser, 0077), kPlainUser, kDenied},
        AccessCase{"OtherOwnerOpenToAll", Owned(kOther, 0755), kPlainUser, kAsk},
        AccessCase{"OtherOwnerClosed", Owned(kOther, 0700), kPlainUser, kAsk},
        AccessCase{"RootOnAnyonesDirectory", Owned(kOther, 0000), kRoot, kGranted},
        AccessCase{"RootOnOwnDirectoryWithoutBits", Owned(0, 0000), kRoot, kGranted},
        AccessCase{"RootOnUnmappedOwner", Owned(kNobody, 0000), kRoot, kAsk},
        AccessCase{"ReadSearchCapability", Owned(kOther, 0000), kReadSearchOnly, kGranted},
        AccessCase{"RootWithoutCapabilities", Owned(kOther, 0755), kRootWithoutCapabilities, kAsk},
        AccessCase{"OwnerNotReported", OwnerUnknown(Owned(kUser, 0755)), kPlainUser, kAsk}),
    CaseName);

}  // namespace
}  // namespace filedesk

// What the stat of an entry decides about the running user's access, and where
// it leaves the question to the system: the rule that spares a listing one
// access check per entry must never answer where the system could answer
// otherwise.
#include "host/entry_access.h"

#include <sys/stat.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace filedesk {
namespace {

// Drives two access rules through tables of cases: WriteAccess for files, EnterAndReadAccess for
// directories. Each row builds an entry's facts and a user from the helpers below, and a
// parameterized test compares the rule's answer with the row's. The comparison is exact, so asking
// the system where the stat already settles the matter fails just as a wrong grant or denial does.
// Nothing touches a real file or depends on who runs the tests.
constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 1001;
// Linux also shows this id for an owner that has no mapping in the user namespace, so an entry
// bearing it has an uncertain owner. Both rules must then ask, even for root, and WriteAccess even
// when the user has this id too.
constexpr uid_t kNobody = 65534;

const ListingUser kPlainUser{kUser, false, false, false};
const ListingUser kRoot{0, true, true, false};
// Uid 0 alone earns nothing: this user is denied writing its own 0444 file, where kRoot is granted
// one of mode 0000.
const ListingUser kRootWithoutCapabilities{0, false, false, false};
const ListingUser kReadSearchOnly{kUser, false, true, false};
const ListingUser kNobodyUser{kNobody, false, false, false};

ListingUser OnReadOnlyMount(ListingUser user) {
  user.ReadOnlyMount = true;
  return user;
}

// The mode holds permission bits only, no file type. Facts not set here keep their defaults, which
// must leave the entry decidable, or the granted rows would fail.
EntryFacts Owned(uid_t owner, mode_t mode) {
  EntryFacts facts;
  facts.Mode = mode;
  facts.Uid = owner;
  facts.Gid = owner;
  return facts;
}

// Takes away a write grant but not a denial: for the owner, 0644 turns from granted to ask, while
// 0444 stays denied.
EntryFacts Elsewhere(EntryFacts facts) {
  facts.OnListedMount = false;
  return facts;
}

EntryFacts Immutable(EntryFacts facts) {
  facts.Immutable = true;
  return facts;
}

EntryFacts ImmutableUnknown(EntryFacts facts) {
  facts.ImmutableKnown = false;
  return facts;
}

// Uid keeps its number, so a rule that read it without looking at OwnerKnown would grant the
// owner's 0755 directory instead of asking.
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

void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.name; }

// The name becomes part of the test's name, so it must be unique within its table and hold only
// letters, digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<AccessCase>& info) { return info.param.name; }

class WriteAccessTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(WriteAccessTest, DecidesOrAsks) {
  const AccessCase& c = GetParam();
  EXPECT_EQ(WriteAccess(c.entry, c.user), c.access);
}

constexpr Access kGranted = Access::kGranted;
constexpr Access kDenied = Access::kDenied;
constexpr Access kAsk = Access::kAsk;

// For an owner without capabilities only the first octal digit counts: 0644 has 6, which includes
// write, and 0444 has 4, which doesn't. Another owner's file is asked about even at 0666.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteAccessTest,
    ::testing::Values(
        AccessCase{"OwnerWithWriteBit", Owned(kUser, 0644), kPlainUser, kGranted},
        AccessCase{"OwnerWithoutWriteBit", Owned(kUser, 0444), kPlainUser, kDenied},
        AccessCase{"OwnerOnReadOnlyMount", Owned(kUser, 0644), OnReadOnlyMount(kPlainUser),
                   kDenied},
        AccessCase{"OwnerImmutable", Immutable(Owned(kUser, 0644)), kPlainUser, kDenied},
        AccessCase{"OwnerImmutableNotReported", ImmutableUnknown(Owned(kUser, 0644)), kPlainUser,
                   kAsk},
        AccessCase{"OwnerOnAnotherMount", Elsewhere(Owned(kUser, 0644)), kPlainUser, kAsk},
        AccessCase{"OwnerWithoutWriteBitOnAnotherMount", Elsewhere(Owned(kUser, 0444)), kPlainUser,
                   kDenied},
        AccessCase{"OtherOwnerAllMayWrite", Owned(kOther, 0666), kPlainUser, kAsk},
        AccessCase{"OtherOwnerNoneMayWrite", Owned(kOther, 0444), kPlainUser, kAsk},
        AccessCase{"SameGroupOtherOwner", Owned(kOther, 0664), kPlainUser, kAsk},
        AccessCase{"RootOnAnyonesFile", Owned(kOther, 0444), kRoot, kGranted},
        AccessCase{"RootOnOwnFileWithoutBits", Owned(0, 0000), kRoot, kGranted},
        AccessCase{"RootOnReadOnlyMount", Owned(kOther, 0666), OnReadOnlyMount(kRoot), kDenied},
        AccessCase{"RootImmutable", Immutable(Owned(0, 0644)), kRoot, kDenied},
        AccessCase{"RootImmutableNotReported", ImmutableUnknown(Owned(0, 0644)), kRoot, kAsk},
        AccessCase{"RootOnAnotherMount", Elsewhere(Owned(0, 0644)), kRoot, kAsk},
        AccessCase{"RootOnUnmappedOwner", Owned(kNobody, 0644), kRoot, kAsk},
        AccessCase{"RootOnOwnerNotReported", OwnerUnknown(Owned(kOther, 0644)), kRoot, kAsk},
        AccessCase{"RootWithoutCapabilitiesOnOthersFile", Owned(kOther, 0666),
                   kRootWithoutCapabilities, kAsk},
        AccessCase{"RootWithoutCapabilitiesOnOwnReadOnlyFile", Owned(0, 0444),
                   kRootWithoutCapabilities, kDenied},
        AccessCase{"NobodyOnNobodysFile", Owned(kNobody, 0644), kNobodyUser, kAsk}),
    CaseName);

class EnterAndReadAccessTest : public ::testing::TestWithParam<AccessCase> {};

TEST_P(EnterAndReadAccessTest, DecidesOrAsks) {
  EXPECT_EQ(EnterAndReadAccess(GetParam().entry, GetParam().user), GetParam().access);
}

// Reading and entering are both needed: the owner digit 5 in 0500 suffices, 3 in 0311 lacks read
// and 6 in 0655 lacks enter. In 0077 the bits for group and others don't help the owner. A
// read-only or different mount changes nothing here, unlike for writing.
INSTANTIATE_TEST_SUITE_P(
    Directories, EnterAndReadAccessTest,
    ::testing::Values(
        AccessCase{"OwnerMayReadAndEnter", Owned(kUser, 0755), kPlainUser, kGranted},
        AccessCase{"OwnerReadAndEnterOnly", Owned(kUser, 0500), kPlainUser, kGranted},
        AccessCase{"OwnerMayEnterNotRead", Owned(kUser, 0311), kPlainUser, kDenied},
        AccessCase{"OwnerMayReadNotEnter", Owned(kUser, 0655), kPlainUser, kDenied},
        AccessCase{"OwnerWithoutBits", Owned(kUser, 0077), kPlainUser, kDenied},
        AccessCase{"OwnerOnReadOnlyMount", Owned(kUser, 0755), OnReadOnlyMount(kPlainUser),
                   kGranted},
        AccessCase{"OwnerOnAnotherMount", Elsewhere(Owned(kUser, 0755)), kPlainUser, kGranted},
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

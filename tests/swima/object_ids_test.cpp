// Which ids the plugin accepts: the type's range and the entry point's types,
// the kind of the node, the check value of its path and the owner.
#include "ima_fixture.h"

namespace vexo::test {
namespace {

using ObjectIds = ImaTest;

// Asks for digest properties, a call that takes logical HBAs and targets, and returns its status.
// The guards are checked on refusals too, since a failing call must not write outside the record
// either.
IMA_STATUS digest(ImaHost& host, const IMA_OID& oid) {
  Guarded<IMA_DIGEST_PROPERTIES> props;
  const IMA_STATUS s =
      host.fn<IMA_STATUS(IMA_OID, IMA_DIGEST_PROPERTIES*)>("IMA_GetDigestProperties")(oid, props.get());
  EXPECT_TRUE(props.guards_intact());
  return s;
}

// The counterpart of digest for physical HBA ids, which digest refuses by type. The rebuild test
// needs both to try an id of each kind.
IMA_STATUS arp(ImaHost& host, const IMA_OID& oid) {
  Guarded<IMA_VMW_ARP_REDIRECT_PROPERTIES> props;
  const IMA_STATUS s = host.fn<IMA_STATUS(IMA_OID, IMA_VMW_ARP_REDIRECT_PROPERTIES*)>(
      "IMA_VMW_GetArpRedirectProperties")(oid, props.get());
  EXPECT_TRUE(props.guards_intact());
  return s;
}

TEST_F(ObjectIds, TypeKindPathAndOwnerAreChecked) {
  IMA_OID wrong_check = lhba();
  // Flips one bit in the upper half of the sequence number, where the path's check value sits. The
  // lower half still names the right node, so only the check can refuse the id.
  wrong_check.objectSequenceNumber ^= uint64_t{1} << 40;
  IMA_OID no_check = lhba();
  // Keeps the lower 32 bits and clears the check value: an id made from the bare node number must
  // not be accepted.
  no_check.objectSequenceNumber &= 0xFFFFFFFFu;
  IMA_OID other_owner = lhba();
  other_owner.ownerId = kOwner + 1;
  // Three refusals are told apart: a type outside 1 to 16 is invalid, a type in range that the
  // call does not take is incorrect, and a fitting type whose node, check value or owner is wrong
  // is not found. The plain LHBA at the end shows that the three altered ids would work unaltered.
  const struct {
    const char* what;
    IMA_OID oid;
    IMA_STATUS expected;
  } cases[] = {
      {"type 0", {0, kOwner, 0}, IMA_ERROR_INVALID_OBJECT_TYPE},
      {"type 17", {17, kOwner, 0}, IMA_ERROR_INVALID_OBJECT_TYPE},
      {"type 6", id(IMA_OBJECT_TYPE_PORTAL_GROUP, kLhba0), IMA_ERROR_INCORRECT_OBJECT_TYPE},
      {"type 16", id(16, kLhba0), IMA_ERROR_INCORRECT_OBJECT_TYPE},
      {"PHBA where only LHBA and targets go", phba(), IMA_ERROR_INCORRECT_OBJECT_TYPE},
      {"LHBA naming a function", id(IMA_OBJECT_TYPE_LHBA, kFunction0), IMA_ERROR_OBJECT_NOT_FOUND},
      {"LHBA naming a property", id(IMA_OBJECT_TYPE_LHBA, kLhba0 + "/Enabled"), IMA_ERROR_OBJECT_NOT_FOUND},
      {"LHBA naming a group whose name holds the kind", id(IMA_OBJECT_TYPE_LHBA, kLhba0 + "/InitiatorLoginOptions"),
       IMA_ERROR_OBJECT_NOT_FOUND},
      {"discovery address naming its login options", id(IMA_OBJECT_TYPE_DISCOVERY_ADDRESS, kLhba0 + "/Discovery"),
       IMA_ERROR_OBJECT_NOT_FOUND},
      {"wrong path check value", wrong_check, IMA_ERROR_OBJECT_NOT_FOUND},
      {"no path check value", no_check, IMA_ERROR_OBJECT_NOT_FOUND},
      {"other owner", other_owner, IMA_ERROR_OBJECT_NOT_FOUND},
      {"LHBA", lhba(), IMA_STATUS_SUCCESS},
  };
  for (const auto& c : cases) EXPECT_EQ(digest(host, c.oid), c.expected) << c.what;
}

TEST_F(ObjectIds, AnIdKeptAcrossARebuildNamesItsNodeOrNone) {
  // All three ids are made before the rebuild, as a host would keep them.
  const IMA_OID standing = phba();
  const IMA_OID removed = id(IMA_OBJECT_TYPE_PHBA, "Stoneweaver0/iSCSIPhysicalHBA1");
  const IMA_OID removed_initiator = id(IMA_OBJECT_TYPE_LHBA, "Stoneweaver0/iSCSIPhysicalHBA1/LogicalHBA0");
  // Shows that the id works now, so its later failure can only come from the rebuild.
  ASSERT_EQ(arp(host, removed), IMA_STATUS_SUCCESS);
  ASSERT_EQ(fn<int()>("vexo_ima_test_rebuild_without_last_iscsi_function")(), 0);
  // All ones is the tag of a path that has no node, which confirms that the function is really
  // gone.
  ASSERT_EQ(host.tag("Stoneweaver0/iSCSIPhysicalHBA1"), 0xFFFFFFFFu);
  EXPECT_EQ(arp(host, standing), IMA_STATUS_SUCCESS);
  EXPECT_EQ(arp(host, removed), IMA_ERROR_OBJECT_NOT_FOUND);
  // The initiator went away together with the function above it, so its id must fail as well.
  EXPECT_EQ(digest(host, removed_initiator), IMA_ERROR_OBJECT_NOT_FOUND);
}

TEST_F(ObjectIds, SupportedParameterLevelLooksAtTheTypeOnly) {
  auto level = fn<IMA_STATUS(IMA_OID)>("IMA_VMW_CheckSupportedParameterLevel");
  // Runs one step past both ends of the range, so types 0 and 17 test its limits.
  for (uint32_t type = 0; type <= 17; ++type) {
    const bool in_range = type >= 1 && type <= 16;
    const bool takes = type == 3 || type == 5 || type == 7 || type == 8 || type == 9 || type == 11 || type == 12;
    const IMA_STATUS expected = !in_range ? IMA_ERROR_INVALID_OBJECT_TYPE
                                : takes   ? IMA_STATUS_SUCCESS
                                          : IMA_ERROR_INCORRECT_OBJECT_TYPE;
    // Owner and sequence number are the same for every type and name no node on purpose; a call
    // that looked the object up could not give these results.
    EXPECT_EQ(level(IMA_OID{type, 999, 0}), expected) << type;
  }
}

}  // namespace
}  // namespace vexo::test

// Static discovery targets and targets through the stand-in host: added,
// listed, described and removed, every record checked byte by byte.
#include "ima_fixture.h"

namespace vexo::test {
namespace {

// Adds, lists, describes and removes static targets through the plugin's IMA calls, then checks
// the result twice: in the returned ids and records, and in the object tree reached through host.
// Ids are turned back into tree paths with path_of, so a test can see which target and portal an
// id stands for. In the tree a path that no longer exists, or was never made, has the tag
// 0xFFFFFFFF. Sessions appear only for targets that reachable() made answer, and that call has to
// come before the add.
class StaticTargets : public ImaTest {
 protected:
  // Returns the status without asserting on it, so that refusals can be tested with the same
  // helper. The entry point is looked up by name on every call, which lets tests restart the host
  // and go on using it.
  IMA_STATUS add(const IMA_OID& where, const std::string& name, const IMA_IP_ADDRESS& ip, uint16_t port, IMA_OID* out) {
    return fn<IMA_STATUS(IMA_OID, IMA_STATIC_DISCOVERY_TARGET, IMA_OID*)>("IMA_AddStaticDiscoveryTarget")(
        where, static_target(name, ip, port), out);
  }
  IMA_STATUS remove(const IMA_OID& oid) { return fn<IMA_STATUS(IMA_OID)>("IMA_RemoveStaticDiscoveryTarget")(oid); }
  // Keeps the order of the ids, because callers compare the whole list with an ordered one. The
  // checks are EXPECTs, so one wrong id does not hide the others.
  std::vector<std::string> paths(const std::vector<IMA_OID>& ids, IMA_OBJECT_TYPE type) {
    std::vector<std::string> out;
    for (const IMA_OID& oid : ids) {
      EXPECT_EQ(oid.objectType, type);
      EXPECT_EQ(oid.ownerId, kOwner);
      out.push_back(path_of(oid));
    }
    return out;
  }
  // Each unit is cut down to one char, which is enough for the ASCII names used here. The bound n
  // ends the loop even if the plugin left the name without a terminating zero.
  static std::string wide(const IMA_WCHAR* units, size_t n) {
    std::string s;
    for (size_t i = 0; i < n && units[i]; ++i) s += static_cast<char>(units[i]);
    return s;
  }
  const std::string kDisk1 = "iqn.2026-12.example:disk1";
  const std::string kDisk2 = "iqn.2026-12.example:disk2";
};

TEST_F(StaticTargets, AddedPortalsAreNamedByTargetAddressAndPort) {
  IMA_OID first{}, second{}, other{};
  ASSERT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 10), 0, &first), IMA_STATUS_SUCCESS);
  EXPECT_EQ(first.objectType, IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET);
  EXPECT_EQ(path_of(first), kLhba0 + "/Target0/TargetPortal0");
  EXPECT_EQ(host.value(kLhba0 + "/Target0/TargetPortal0", "TargetPortNumber"), "3260") << "port 0 is 3260";
  // The same name again: a second portal of the existing target.
  ASSERT_EQ(add(pnp(), kDisk1, ipv4(192, 0, 2, 11), 3261, &second), IMA_STATUS_SUCCESS);
  // The second add went through the PNP id, yet the portal lands below the same logical HBA.
  EXPECT_EQ(path_of(second), kLhba0 + "/Target0/TargetPortal1");
  // Another target behind the first one's address and port gets its own id.
  ASSERT_EQ(add(lhba(), kDisk2, ipv4(192, 0, 2, 10), 3260, &other), IMA_STATUS_SUCCESS);
  EXPECT_EQ(path_of(other), kLhba0 + "/Target1/TargetPortal0");

  // A target is listed once, under its first portal: three portals on two targets give two ids.
  EXPECT_EQ(paths(host.list("IMA_GetTargetOidList", lhba()), IMA_OBJECT_TYPE_TARGET),
            (std::vector<std::string>{kLhba0 + "/Target0/TargetPortal0", kLhba0 + "/Target1/TargetPortal0"}));
  EXPECT_EQ(
      paths(host.list("IMA_VMW_GetTargetOidList", id(IMA_OBJECT_TYPE_LNP, kFunction0)), IMA_OBJECT_TYPE_TARGET).size(),
      2u);
  // This list has one id per portal instead, 2 + 1 = 3, ordered by target and then by portal.
  EXPECT_EQ(paths(host.list("IMA_GetStaticDiscoveryTargetOidList", pnp()), IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET),
            (std::vector<std::string>{kLhba0 + "/Target0/TargetPortal0", kLhba0 + "/Target0/TargetPortal1",
                                      kLhba0 + "/Target1/TargetPortal0"}));
  IMA_STATUS s = 0;
  // A PHBA id is refused here; the status comes back through the pointer, not through the list.
  host.list("IMA_GetStaticDiscoveryTargetOidList", phba(), &s);
  EXPECT_EQ(s, IMA_ERROR_INCORRECT_OBJECT_TYPE);
}

TEST_F(StaticTargets, PropertiesFillTheirFieldsAndNothingElse) {
  IMA_OID portal{};
  ASSERT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 10), 0, &portal), IMA_STATUS_SUCCESS);
  ASSERT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 11), 3261, &portal), IMA_STATUS_SUCCESS);

  // Fields are read by byte offset as well as by member name, so a change in the record's layout
  // fails here even when plugin and test are built from the same header.
  Guarded<IMA_STATIC_DISCOVERY_TARGET_PROPERTIES> st;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_STATIC_DISCOVERY_TARGET_PROPERTIES*)>("IMA_GetStaticDiscoveryTargetProperties")(
                portal, st.get()),
            IMA_STATUS_SUCCESS);
  EXPECT_TRUE(st.guards_intact());
  const auto node = st.at<IMA_OID>(0);
  // An id takes 16 bytes, so the second one starts at 16 and the name follows at 32.
  const auto lhba_id = st.at<IMA_OID>(16);
  EXPECT_EQ(node.objectType, IMA_OBJECT_TYPE_NODE);
  EXPECT_EQ(path_of(node), kFunction0);
  EXPECT_EQ(lhba_id.objectType, IMA_OBJECT_TYPE_LHBA);
  EXPECT_EQ(lhba_id.objectSequenceNumber, lhba().objectSequenceNumber);
  EXPECT_EQ(wide(st.get()->staticTarget.targetName, IMA_NODE_NAME_UNITS), kDisk1);
  EXPECT_EQ(st.at<uint32_t>(928), 0u);
  EXPECT_EQ(st.at<uint32_t>(932), 1u);
  // The address is stored in network order as C0 00 02 0B; read as one little-endian word that is
  // 0x0B0200C0.
  EXPECT_EQ(st.at<uint32_t>(936), 0x0B0200C0u);  // 192.0.2.11
  // The port, unlike the address, is in host byte order: 3261 reads back without a swap.
  EXPECT_EQ(st.at<uint16_t>(1956), 3261u);
  EXPECT_EQ(st.at<uint32_t>(1960), 0u);
  EXPECT_EQ(st.at<uint16_t>(1964), 0u) << "a static portal's group tag is 0";

  Guarded<IMA_TARGET_PROPERTIES> t;
  // The id is built from a path instead of being taken from a list; it names the first portal, the
  // one added with port 0.
  const IMA_OID target = id(IMA_OBJECT_TYPE_TARGET, kLhba0 + "/Target0/TargetPortal0");
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_TARGET_PROPERTIES*)>("IMA_GetTargetProperties")(target, t.get()),
            IMA_STATUS_SUCCESS);
  EXPECT_TRUE(t.guards_intact());
  EXPECT_EQ(path_of(t.at<IMA_OID>(0)), kFunction0);
  EXPECT_EQ(wide(t.get()->name, IMA_NODE_NAME_UNITS), kDisk1);
  EXPECT_EQ(t.at<uint32_t>(928), 0u) << "empty alias";
  EXPECT_TRUE(t.untouched(1952, 1956)) << "the word at 1952 is not the plugin's";
  EXPECT_EQ(t.at<uint32_t>(1956), 0u);
  EXPECT_EQ(t.at<uint32_t>(1960), 1u);

  auto keys_of = fn<IMA_STATUS(IMA_OID, IMA_ADDRESS_KEYS**)>("IMA_GetAddressKeys");
  IMA_ADDRESS_KEYS* keys = nullptr;
  ASSERT_EQ(keys_of(target, &keys), IMA_STATUS_SUCCESS);
  // This has to stop the test on failure, since the copy below reads the second key.
  ASSERT_EQ(keys->addressKeyCount, 2u);
  IMA_ADDRESS_KEY second;
  // The keys start right after the 4-byte count, so the second one lies at 4 +
  // sizeof(IMA_ADDRESS_KEY). The id named the first portal, yet the answer covers both portals of
  // the target.
  std::memcpy(&second, reinterpret_cast<unsigned char*>(keys) + 4 + sizeof(IMA_ADDRESS_KEY), sizeof second);
  EXPECT_EQ(second.ipAddress.ipv4Address, 1u);
  EXPECT_EQ(second.ipAddress.ipAddress[3], 11);
  EXPECT_EQ(second.portNumber, 3261);
  EXPECT_EQ(second.portalGroupTag, 0);
  host.free_memory(keys);
}

TEST_F(StaticTargets, IPv6PortalsAreRefusedWhereTheAdapterHasNoIPv6) {
  IMA_OID v4{}, v6{};
  ASSERT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 10), 3260, &v4), IMA_STATUS_SUCCESS);
  EXPECT_EQ(add(lhba(), kDisk1, ipv6(0x42), 3260, &v6), IMA_ERROR_INVALID_PARAMETER);
  // A refused add must leave no half-made portal behind; the next add checks the same for a whole
  // new target, so the list still holds one.
  EXPECT_EQ(host.tag(kLhba0 + "/Target0/TargetPortal1"), 0xFFFFFFFFu);
  EXPECT_EQ(add(lhba(), kDisk2, ipv6(0x43), 3260, &v6), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(host.list("IMA_GetTargetOidList", lhba()).size(), 1u);
}

TEST_F(StaticTargets, IPv6PortalsTravelAsSixteenBytes) {
  // An adapter generation that takes IPv6 portals.
  host.stop();
  // SetUp's host has to be stopped before another adapter can be started in its place.
  start(/*standins=*/true, "tarquel-iscsi");
  IMA_OID v4{}, v6{};
  ASSERT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 10), 3260, &v4), IMA_STATUS_SUCCESS);
  ASSERT_EQ(add(lhba(), kDisk1, ipv6(0x42), 3260, &v6), IMA_STATUS_SUCCESS);
  EXPECT_EQ(path_of(v6), kLhba0 + "/Target0/TargetPortal1");
  IMA_ADDRESS_KEYS* keys = nullptr;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_ADDRESS_KEYS**)>("IMA_GetAddressKeys")(v6, &keys), IMA_STATUS_SUCCESS);
  ASSERT_EQ(keys->addressKeyCount, 2u);
  IMA_ADDRESS_KEY key;
  std::memcpy(&key, reinterpret_cast<unsigned char*>(keys) + 4 + sizeof key, sizeof key);
  // The flag is 1 for IPv4 and 0 for IPv6, where all 16 address bytes count.
  EXPECT_EQ(key.ipAddress.ipv4Address, 0u);
  EXPECT_EQ(std::memcmp(key.ipAddress.ipAddress, ipv6(0x42).ipAddress, 16), 0);
  host.free_memory(keys);
}

TEST_F(StaticTargets, RemovingAPortalOrTheWholeTarget) {
  IMA_OID first{}, second{}, lone{};
  ASSERT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 10), 3260, &first), IMA_STATUS_SUCCESS);
  ASSERT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 11), 3260, &second), IMA_STATUS_SUCCESS);
  // The lone target answers: the firmware logs in to it as soon as it is
  // persistent, and the add reads that session back.
  reachable(kDisk2, ipv4(192, 0, 2, 12), 3260);
  ASSERT_EQ(add(lhba(), kDisk2, ipv4(192, 0, 2, 12), 3260, &lone), IMA_STATUS_SUCCESS);
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_Rediscover")(phba()), IMA_STATUS_SUCCESS);
  // The session must really exist, or the lookup below would report a missing object for the wrong
  // reason.
  ASSERT_NE(host.tag(kLhba0 + "/Target1/Session0"), 0xFFFFFFFFu);
  // A target id must name a portal, not another child of the target.
  Guarded<IMA_TARGET_PROPERTIES> t;
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_TARGET_PROPERTIES*)>("IMA_GetTargetProperties")(
                id(IMA_OBJECT_TYPE_TARGET, kLhba0 + "/Target1/Session0"), t.get()),
            IMA_ERROR_OBJECT_NOT_FOUND);

  EXPECT_EQ(remove(second), IMA_STATUS_SUCCESS);  // one of two portals: that portal only
  EXPECT_NE(host.tag(kLhba0 + "/Target0/TargetPortal0"), 0xFFFFFFFFu);
  EXPECT_EQ(host.tag(kLhba0 + "/Target0/TargetPortal1"), 0xFFFFFFFFu);
  EXPECT_EQ(remove(second), IMA_ERROR_OBJECT_NOT_FOUND) << "the id of a removed portal";
  EXPECT_EQ(remove(lone), IMA_STATUS_SUCCESS);  // its only portal: the session is logged out, the target goes
  EXPECT_EQ(host.tag(kLhba0 + "/Target1"), 0xFFFFFFFFu);
  // Only Target0 is left, still listed through its remaining portal.
  EXPECT_EQ(host.list("IMA_GetTargetOidList", lhba()).size(), 1u);
}

// The whole road on the real initiator: the target and its first portal, its
// saved line, the firmware's persistent entry and the session the firmware
// opened on its own, read back and listed; then all of it removed again.
TEST_F(StaticTargets, AddedTargetIsPersistentAndItsSessionIsListed) {
  // The target answers at 3260 while the add below passes port 0, so the login depends on 0 having
  // become 3260.
  reachable(kDisk1, ipv4(192, 0, 2, 10), 3260);
  IMA_OID portal{};
  ASSERT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 10), 0, &portal), IMA_STATUS_SUCCESS);
  EXPECT_EQ(path_of(portal), kLhba0 + "/Target0/TargetPortal0");
  EXPECT_EQ(host.value(kLhba0 + "/Target0", "TargetType"), "Static");
  // The hook counts the persistent entries under this name: 1 now, and 0 once the portal is
  // removed.
  EXPECT_EQ(fn<int(const char*)>("vexo_ima_test_persistent_entries")(kDisk1.c_str()), 1);
  const std::string saved = root.read("/scratch/Quorix/savetgt.txt");
  EXPECT_NE(saved.find(kDisk1), std::string::npos) << saved;

  const IMA_OID target = id(IMA_OBJECT_TYPE_TARGET, kLhba0 + "/Target0/TargetPortal0");
  const auto sessions = host.list("IMA_GetSessionOidList", target);
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].objectType, IMA_OBJECT_TYPE_SESSION);
  EXPECT_EQ(path_of(sessions[0]), kLhba0 + "/Target0/Session0");
  EXPECT_EQ(host.value(kLhba0 + "/Target0/Session0/Connection0", "DestinationIPAddress"), "192.0.2.10");

  ASSERT_EQ(remove(portal), IMA_STATUS_SUCCESS);
  // Removing the only portal has to clear every place that holds the target: the tree, the target
  // list, the persistent entries and the saved file.
  EXPECT_EQ(host.tag(kLhba0 + "/Target0"), 0xFFFFFFFFu);
  EXPECT_TRUE(host.list("IMA_GetTargetOidList", lhba()).empty());
  EXPECT_EQ(fn<int(const char*)>("vexo_ima_test_persistent_entries")(kDisk1.c_str()), 0);
  EXPECT_EQ(root.read("/scratch/Quorix/savetgt.txt").find(kDisk1), std::string::npos);
}

TEST_F(StaticTargets, RefusedArgumentsAndRefusedActions) {
  auto add_call = fn<IMA_STATUS(IMA_OID, IMA_STATIC_DISCOVERY_TARGET, IMA_OID*)>("IMA_AddStaticDiscoveryTarget");
  // The id and the target are good here, so the null output pointer alone causes the refusal.
  EXPECT_EQ(add_call(lhba(), static_target(kDisk1, ipv4(192, 0, 2, 10), 3260), nullptr), IMA_ERROR_INVALID_PARAMETER);
  Guarded<IMA_OID> out;
  EXPECT_EQ(add_call(phba(), static_target(kDisk1, ipv4(192, 0, 2, 10), 3260), out.get()),
            IMA_ERROR_INCORRECT_OBJECT_TYPE);
  EXPECT_TRUE(out.guards_intact());
  // The two halves of the 16-byte id are joined with OR, so the result is 0 only if both were
  // cleared.
  EXPECT_EQ(out.at<uint64_t>(0) | out.at<uint64_t>(8), 0u) << "the new id is cleared first";
  IMA_OID portal{};
  ASSERT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 10), 3260, &portal), IMA_STATUS_SUCCESS);
  // The same portal again: the action refuses, the host sees an invalid parameter.
  EXPECT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 10), 3260, &portal), IMA_ERROR_INVALID_PARAMETER);
  // A host name in place of an address is not read as one.
  IMA_STATIC_DISCOVERY_TARGET named = static_target(kDisk2, ipv4(192, 0, 2, 10), 3260);
  // The address bytes stay valid; the flag alone must cause the refusal.
  named.targetAddress.hostnameIpAddress.hostnameInUse = 1;
  EXPECT_EQ(add_call(lhba(), named, &portal), IMA_ERROR_INVALID_PARAMETER);
  // A name with a unit no UTF-8 form has.
  IMA_STATIC_DISCOVERY_TARGET bad = static_target(kDisk1, ipv4(192, 0, 2, 10), 3260);
  // The last Unicode code point is 0x10FFFF, so this is the first value past the range. It fails
  // in the name conversion and has a status of its own, not the invalid parameter of the cases
  // above.
  bad.targetName[3] = 0x110000;
  EXPECT_EQ(add_call(lhba(), bad, &portal), IMA_ERROR_UNEXPECTED_OS_ERROR);
}

// The stand-ins fill only the names the library leaves unbound: binding them
// again, or once more after unbinding, never takes a real handler's name.
TEST_F(StaticTargets, StandInsNeverShadowTheLibrarysActions) {
  auto library_binds = fn<int(const char*)>("vexo_ima_test_library_binds");
  auto standins = fn<void(int)>("vexo_ima_test_standins");
  const char* const real[] = {"do_AddTarget", "do_AddTargetPortal", "do_DeleteTarget", "do_DeleteTargetPortal",
                              "do_Login", "do_Logout"};
  // The hook gets 0, 1, 0, and each round checks before calling it. The names are therefore
  // checked in the starting state, after a 0 and after a 1.
  for (int round = 0; round < 3; ++round) {
    for (const char* name : real) EXPECT_EQ(library_binds(name), 1) << name << " round " << round;
    standins(round % 2);
  }
}

TEST_F(StaticTargets, WithoutTheInitiatorActionsNothingIsAdded) {
  host.stop();
  start(/*standins=*/false);
  // The refusal expected below holds only while nothing handles AddTarget, so the test is skipped
  // when the library has its own handler.
  if (fn<int(const char*)>("vexo_ima_test_library_binds")("do_AddTarget"))
    GTEST_SKIP() << "the library binds AddTarget itself";
  // The id starts non-zero so that the clearing shows: objectType must go from 1 to 0 although the
  // add fails.
  IMA_OID portal{1, 1, 1};
  EXPECT_EQ(add(lhba(), kDisk1, ipv4(192, 0, 2, 10), 3260, &portal), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(portal.objectType, 0u);
  EXPECT_TRUE(host.list("IMA_GetTargetOidList", lhba()).empty());
}

}  // namespace
}  // namespace vexo::test

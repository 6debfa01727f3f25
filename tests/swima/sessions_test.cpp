// Sessions, connections and logical units through the stand-in host.
#include "ima_fixture.h"
#include "swima/ima_records.h"

namespace vexo::test {
namespace {

class Sessions : public ImaTest {
 protected:
  void SetUp() override {
    ImaTest::SetUp();
    IMA_OID second{};
    auto add = fn<IMA_STATUS(IMA_OID, IMA_STATIC_DISCOVERY_TARGET, IMA_OID*)>("IMA_AddStaticDiscoveryTarget");
    ASSERT_EQ(add(lhba(), static_target(kName, ipv4(192, 0, 2, 10), 3260), &portal0_), 0u);
    // A second portal of the same address on another port.
    ASSERT_EQ(add(lhba(), static_target(kName, ipv4(192, 0, 2, 10), 3261), &second), 0u);
    set(kTarget + "/TargetPortal1", "PortalGroupTag", "2");
  }
  void set(const std::string& path, const char* property, const char* value) {
    ASSERT_EQ(fn<int(const char*, const char*, const char*)>("vexo_ima_test_set_value")(path.c_str(), property, value),
              0);
  }
  std::string add(const std::string& parent, const char* kind) {
    return fn<const char*(const char*, const char*)>("vexo_ima_test_add_instance")(parent.c_str(), kind);
  }
  // A session with one connection to address:port; its path.
  std::string session(const char* status, const char* address, const char* port) {
    const std::string s = add(kTarget, "Session");
    EXPECT_FALSE(s.empty());
    set(s, "SessionStatus", status);
    const std::string c = add(s, "Connection");
    EXPECT_EQ(c, s + "/Connection0");
    set(c, "DestinationIPAddress", address);
    set(c, "DestinationPortNumber", port);
    return s;
  }
  // The target answers on both portals (added while it did not, so no
  // session lives yet).
  void answer_on_both_portals() {
    reachable(kName, ipv4(192, 0, 2, 10), 3260);
    reachable(kName, ipv4(192, 0, 2, 10), 3261);
  }
  IMA_OID target() { return id(IMA_OBJECT_TYPE_TARGET, kTarget + "/TargetPortal0"); }
  const std::string kName = "iqn.2026-12.example:disk1";
  const std::string kTarget = kLhba0 + "/Target0";
  IMA_OID portal0_{};
};

TEST_F(Sessions, OnlyOpenSessionsAreListed) {
  const std::string first = session("Open", "192.0.2.10", "3260");
  session("Closed", "192.0.2.10", "3260");
  const std::string third = session("open", "192.0.2.10", "3261");
  for (const IMA_OID& from : {target(), lhba()}) {
    const auto ids = host.list("IMA_GetSessionOidList", from);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(path_of(ids[0]), first);
    EXPECT_EQ(path_of(ids[1]), third);
    EXPECT_EQ(ids[0].objectType, IMA_OBJECT_TYPE_SESSION);
  }
  const auto connections = host.list("IMA_GetConnectionOidList", id(IMA_OBJECT_TYPE_SESSION, first));
  ASSERT_EQ(connections.size(), 1u);
  EXPECT_EQ(path_of(connections[0]), first + "/Connection0");
}

// The target id and the portal group tag both name the portal at the
// session's address and port.
TEST_F(Sessions, SessionNamesThePortalAtItsAddressAndPort) {
  const std::string s = session("Open", "192.0.2.10", "3261");
  set(s, "SessionTSIH", "17");
  set(s, "ISID", "400001370000");
  set(s + "/SessionLoginOptions/Authentication", "AuthenticationMethod", "One-Way CHAP");
  Guarded<IMA_SESSION_PROPERTIES> p;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_SESSION_PROPERTIES*)>("IMA_GetSessionProperties")(id(IMA_OBJECT_TYPE_SESSION, s),
                                                                                         p.get()),
            0u);
  EXPECT_TRUE(p.guards_intact());
  EXPECT_EQ(path_of(p.at<IMA_OID>(0)), kLhba0);
  EXPECT_EQ(path_of(p.at<IMA_OID>(16)), kTarget + "/TargetPortal1");
  EXPECT_EQ(p.at<IMA_OID>(16).objectType, IMA_OBJECT_TYPE_TARGET);
  EXPECT_EQ(p.at<uint16_t>(88), 2u);
  EXPECT_EQ(p.at<uint16_t>(90), 17u);
  EXPECT_EQ(p.at<uint32_t>(32), 1u) << "authenticated";
  const unsigned char isid[6] = {0x40, 0x00, 0x01, 0x37, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(p.record() + 68, isid, 6), 0);
  EXPECT_EQ(p.at<uint16_t>(74), 0u);
  set(s + "/SessionLoginOptions/Authentication", "AuthenticationMethod", "None");
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_SESSION_PROPERTIES*)>("IMA_GetSessionProperties")(id(IMA_OBJECT_TYPE_SESSION, s),
                                                                                         p.get()),
            0u);
  EXPECT_EQ(p.at<uint32_t>(32), 0u);
}

TEST_F(Sessions, ConnectionStatusAndProperties) {
  const std::string s = session("Open", "192.0.2.10", "3260");
  const std::string c = s + "/Connection0";
  set(c, "Status", "Logged-in");
  set(c, "SourceIPAddress", "192.0.2.5");
  set(c, "RedirectedDestinationIPAddress", "n/a");
  Guarded<IMA_VMW_CONNECTION_STATUS> st;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_VMW_CONNECTION_STATUS*)>("IMA_VMW_GetConnectionStatus")(
                id(IMA_OBJECT_TYPE_CONNECTION, c), st.get()),
            0u);
  EXPECT_TRUE(st.guards_intact());
  EXPECT_EQ(st.at<uint32_t>(72), 4u);
  EXPECT_EQ(st.at<uint32_t>(48), 1u);
  EXPECT_EQ(st.at<uint32_t>(52), 1u);
  EXPECT_EQ(st.at<uint32_t>(56), 0x050200C0u);
  EXPECT_EQ(st.at<uint32_t>(0), 1u);
  EXPECT_EQ(st.at<uint32_t>(8), 0x0A0200C0u);
  EXPECT_TRUE(st.untouched(24, 28)) << "the redirected entry's flag stays as the host had it";
  EXPECT_EQ(st.at<uint32_t>(28), 0u);

  Guarded<IMA_CONNECTION_PROPERTIES> cp;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_CONNECTION_PROPERTIES*)>("IMA_GetConnectionProperties")(
                id(IMA_OBJECT_TYPE_CONNECTION, c), cp.get()),
            0u);
  EXPECT_TRUE(cp.guards_intact());
  EXPECT_EQ(path_of(cp.at<IMA_OID>(0)), s);
  EXPECT_EQ(cp.at<uint32_t>(36), 65536u);
  EXPECT_EQ(cp.at<uint32_t>(44), 0u);
}

TEST_F(Sessions, LogicalUnitsAndTheirNumbers) {
  // The unit the firmware reports once a session to the target lives.
  const unsigned char entry[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  ASSERT_EQ(fn<int(const unsigned char*)>("vexo_ima_test_one_lun")(entry), 0);
  reachable(kName, ipv4(192, 0, 2, 10), 3260);
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_AddSession")(target()), 0u);
  const std::string lun = kTarget + "/LUN0";
  ASSERT_NE(host.tag(lun), 0xFFFFFFFFu);
  // The login opens two sessions; each reports the unit once.
  ASSERT_NE(host.tag(kTarget + "/Session1"), 0xFFFFFFFFu);
  for (const IMA_OID& from : {target(), lhba()}) {
    const auto ids = host.list("IMA_GetLuOidList", from);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(path_of(ids[0]), lun);
    EXPECT_EQ(path_of(ids[1]), kTarget + "/LUN1");
    for (const IMA_OID& u : ids) EXPECT_EQ(u.objectType, IMA_OBJECT_TYPE_LU);
  }
  Guarded<IMA_LU_PROPERTIES> lu;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_LU_PROPERTIES*)>("IMA_GetLuProperties")(id(IMA_OBJECT_TYPE_LU, lun), lu.get()),
            0u);
  EXPECT_TRUE(lu.guards_intact());
  EXPECT_EQ(path_of(lu.at<IMA_OID>(0)), kTarget + "/TargetPortal0");
  // LUNNumber carries the entry's first four bytes after four zero bytes,
  // last byte first; targetLun holds its pairs in text order.
  EXPECT_EQ(host.value(lun, "LUNNumber"), "0000000004030201");
  const unsigned char bytes[8] = {0x00, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(std::memcmp(lu.record() + 16, bytes, 8), 0);
  for (size_t i = 24; i < sizeof(IMA_LU_PROPERTIES); ++i) ASSERT_EQ(lu.at<uint8_t>(i), 0u) << i;
}

// Removing a session by its id logs out that session, not the target's first.
TEST_F(Sessions, RemovingANamedSessionLogsOutThatOne) {
  answer_on_both_portals();
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_AddSession")(target()), 0u);
  const std::string first = kTarget + "/Session0", second = kTarget + "/Session1";
  ASSERT_NE(host.tag(first), 0xFFFFFFFFu);
  ASSERT_NE(host.tag(second), 0xFFFFFFFFu);
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_RemoveSession")(id(IMA_OBJECT_TYPE_SESSION, second)), 0u);
  EXPECT_NE(host.tag(first), 0xFFFFFFFFu);
  EXPECT_EQ(host.tag(second), 0xFFFFFFFFu);
  // A target id logs out its first session; then none is left to log out.
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_RemoveSession")(target()), 0u);
  EXPECT_EQ(host.tag(first), 0xFFFFFFFFu);
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_RemoveSession")(target()), 0u);
}

// A target with a session to one of its portals reports the CHAP method the
// session was opened with; the level is the target's own.
TEST_F(Sessions, InUseMethodOfATargetComesFromItsSession) {
  const std::string auth = kTarget + "/TargetLoginOptions/Authentication";
  // Into the target's saved line, which every read of its values reloads.
  ASSERT_EQ(fn<int(const char*, const char*, const char*)>("vexo_ima_test_save_value")(auth.c_str(), "CHAPParam",
                                                                                      "Required"),
            0);
  auto in_use = [&] {
    IMA_UINT count = 0;
    IMA_AUTHMETHOD list[2] = {9, 9};
    EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_UINT*, IMA_AUTHMETHOD*)>("IMA_VMW_GetInUseInitiatorLocalAuthMethods")(
                  target(), &count, list),
              0u);
    return std::vector<IMA_AUTHMETHOD>(list, list + (count > 2 ? 2 : count));
  };
  EXPECT_EQ(in_use(), (std::vector<IMA_AUTHMETHOD>{0}));
  // A session to an address no portal has does not count.
  const std::string stray = session("Open", "192.0.2.99", "3260");
  set(stray + "/SessionLoginOptions/Authentication", "AuthenticationMethod", "One-Way CHAP");
  EXPECT_EQ(in_use(), (std::vector<IMA_AUTHMETHOD>{0}));
  const std::string s = session("Open", "192.0.2.10", "3261");
  set(s + "/SessionLoginOptions/Authentication", "AuthenticationMethod", "One-Way CHAP");
  EXPECT_EQ(in_use(), (std::vector<IMA_AUTHMETHOD>{1}));
}

// Without sessions a target is logged in once per portal, no address given.
TEST_F(Sessions, AddingSessionsLogsInToEveryPortal) {
  answer_on_both_portals();
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_AddSession")(target()), 0u);
  const auto ids = host.list("IMA_GetSessionOidList", target());
  EXPECT_EQ(ids.size(), 2u);
  // Once every portal has a live session, adding logs in no more.
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_AddSession")(lhba()), 0u);
  const size_t live = host.list("IMA_GetSessionOidList", target()).size();
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID)>("IMA_VMW_AddSession")(lhba()), 0u);
  EXPECT_EQ(host.list("IMA_GetSessionOidList", target()).size(), live);
}

}  // namespace
}  // namespace vexo::test

// Network portals, logical and physical network ports, and the network
// setters, through the stand-in host.
#include "ima_fixture.h"
#include "swima/ima_records.h"

namespace vexo::test {
namespace {

// Fixture for tests that reach one TCP/IP group and one function through several object types. The
// portal id names the TCP/IP configuration group, while the logical port id names the function
// itself, so only its type tells it apart from an id of the physical HBA.
class Network : public ImaTest {
 protected:
  const std::string kTcpIp = kFunction0 + "/Network/TCPIPConfiguration";
  // Writes a cached value straight into the tree, before the plugin call that is to read it. A
  // failed ASSERT leaves only this helper, not the calling test.
  void set(const std::string& path, const char* property, const char* value) {
    ASSERT_EQ(fn<int(const char*, const char*, const char*)>("vexo_ima_test_set_value")(path.c_str(), property, value),
              0);
  }
  IMA_OID portal() { return id(IMA_OBJECT_TYPE_NETWORK_PORTAL, kTcpIp); }
  IMA_OID lnp() { return id(IMA_OBJECT_TYPE_LNP, kFunction0); }
};

TEST_F(Network, OneIdListsNameTheFunctionsGroups) {
  struct Case {
    const char* entry;
    IMA_OID from;
    IMA_STATUS status;
    std::string path;
  };
  // The plain and the VMW entry points take different types: a logical HBA is refused by
  // IMA_GetNetworkPortalOidList but accepted by its VMW form, and a physical port cannot be asked
  // for its own list.
  const Case cases[] = {
      {"IMA_GetPnpOidList", phba(), 0, kPnp0},
      {"IMA_GetPnpOidList", lnp(), 0, kPnp0},
      {"IMA_GetPnpOidList", pnp(), IMA_ERROR_INCORRECT_OBJECT_TYPE, ""},
      {"IMA_VMW_GetLnpOidList", pnp(), 0, kFunction0},
      {"IMA_VMW_GetLnpOidList", phba(), 0, kFunction0},
      {"IMA_GetNetworkPortalOidList", lnp(), 0, kTcpIp},
      {"IMA_GetNetworkPortalOidList", lhba(), IMA_ERROR_INCORRECT_OBJECT_TYPE, ""},
      {"IMA_VMW_GetNetworkPortalOidList", lhba(), 0, kTcpIp},
  };
  for (const Case& c : cases) {
    IMA_STATUS s = 0;
    const auto ids = host.list(c.entry, c.from, &s);
    EXPECT_EQ(s, c.status) << c.entry;
    // A refused call is judged by its status alone; the list it leaves is not looked at.
    if (c.status != 0) continue;
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(ids.size(), 1u) << c.entry;
    EXPECT_EQ(path_of(ids[0]), c.path) << c.entry;
  }
}

TEST_F(Network, PortalAndPortProperties) {
  // The portal's address is set through the TCP/IP configuration and read
  // back from the adapter; without a mask the plugin gives 255.255.255.0.
  const IMA_IP_ADDRESS address = ipv4(192, 0, 2, 5);
  const std::string mask = host.value(kTcpIp, "InitiatorSubnetMask");
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, const IMA_IP_ADDRESS*)>("IMA_SetNetworkPortalIpAddress")(portal(), &address), 0u);
  EXPECT_EQ(host.value(kTcpIp, "InitiatorIPAddress"), "192.0.2.5");
  EXPECT_EQ(host.value(kTcpIp, "InitiatorSubnetMask"), mask == "0.0.0.0" ? "255.255.255.0" : mask);
  Guarded<IMA_NETWORK_PORTAL_PROPERTIES> np;
  ASSERT_EQ(
      fn<IMA_STATUS(IMA_OID, IMA_NETWORK_PORTAL_PROPERTIES*)>("IMA_GetNetworkPortalProperties")(portal(), np.get()),
      0u);
  EXPECT_TRUE(np.guards_intact());
  EXPECT_EQ(np.at<uint32_t>(0), 1u);
  EXPECT_EQ(np.at<uint32_t>(4), 0x050200C0u);
  EXPECT_TRUE(np.untouched(8, 20)) << "only the IPv4 bytes are written";
  EXPECT_EQ(path_of(np.at<IMA_OID>(20)), kFunction0);
  // The path alone would also fit the physical HBA, which is the same node, so the type is checked
  // too.
  EXPECT_EQ(np.at<IMA_OID>(20).objectType, IMA_OBJECT_TYPE_LNP);

  const unsigned char mac[6] = {0x00, 0x90, 0xFA, 0x01, 0x02, 0x0A};
  // Gives the adapter side this MAC address and logical state 1. The physical port record must
  // show all six bytes at offset 16, and the logical port record ends its copy with 0x0A at offset
  // 5.
  ASSERT_EQ(fn<int(const unsigned char*, int)>("vexo_ima_test_nic_side")(mac, 1), 0);
  // PortSpeed comes from the port's link as the firmware reports it.
  struct Speed {
    unsigned physical, qos;  // physical speed code, QoS limit in 10 Mb/s
    IMA_UINT rate;
  };
  // A QoS limit takes the place of the link's own rate: 100 and 250 in units of 10 Mb/s give 1000
  // and 2500, while no limit leaves the 10000 of code 4. Physical code 0 without a limit gives 0.
  for (const Speed& sp : {Speed{4, 0, 10000}, Speed{4, 100, 1000}, Speed{0, 0, 0}, Speed{4, 250, 2500}}) {
    ASSERT_EQ(fn<int(unsigned, unsigned, unsigned)>("vexo_ima_test_port_speed")(0, sp.physical, sp.qos), 0);
    set(kPnp0, "PortMaxSpeed", "10 Gbps");
    set(kPnp0, "MaxMTUSize", "9000");
    // A new buffer for each case, so no field can pass on what an earlier call wrote.
    Guarded<IMA_PNP_PROPERTIES> p;
    ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_PNP_PROPERTIES*)>("IMA_VMW_GetPnpProperties")(pnp(), p.get()), 0u);
    EXPECT_TRUE(p.guards_intact());
    EXPECT_EQ(p.at<uint32_t>(32), sp.rate) << sp.physical << " " << sp.qos;
    // The text "10 Gbps" set above comes back as a number in Mb/s. It stays 10000 in all four
    // cases, whatever the current rate at offset 32 is.
    EXPECT_EQ(p.at<uint32_t>(28), 10000u);
    EXPECT_EQ(p.at<uint32_t>(36), 9000u);
    EXPECT_EQ(std::memcmp(p.record() + 16, mac, 6), 0);
    EXPECT_EQ(p.at<uint32_t>(24), 0u);
    EXPECT_EQ(path_of(p.at<IMA_OID>(0)), kFunction0);
    EXPECT_EQ(p.at<uint32_t>(40), 0u) << "the extension's wide field is empty";
  }
  Guarded<IMA_LNP_PROPERTIES> l;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_LNP_PROPERTIES*)>("IMA_GetLnpProperties")(lnp(), l.get()), 0u);
  EXPECT_EQ(l.at<uint8_t>(5), 0x0Au);
  EXPECT_EQ(l.at<uint32_t>(8), 0u);
  // The call fills the record only up to offset 12 and leaves the caller's bytes after it alone.
  EXPECT_TRUE(l.untouched(12, sizeof(IMA_LNP_PROPERTIES)));

  Guarded<IMA_MIN_MAX_VALUE> mtu;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_MIN_MAX_VALUE*)>("IMA_VMW_GetMtuProperties")(phba(), mtu.get()), 0u);
  EXPECT_EQ(mtu.at<uint32_t>(0), 1u);
  EXPECT_EQ(mtu.at<uint32_t>(4), 0u);
  // Equal to the MaxMTUSize that the loop above stored on the physical port, though this call is
  // given the physical HBA.
  EXPECT_EQ(mtu.at<uint32_t>(8), 9000u);
  EXPECT_TRUE(mtu.guards_intact());
}

TEST_F(Network, PortStatusUpAndDown) {
  auto status_of = fn<IMA_STATUS(IMA_OID, IMA_UINT*)>("IMA_GetNetworkPortStatus");
  // The firmware's logical state decides; a state it does not name leaves
  // the text shown before, which may be any.
  struct Case {
    const char* text;
    int logical_state;
    IMA_UINT expected;
  };
  const unsigned char mac[6] = {0x00, 0x90, 0xFA, 0x01, 0x02, 0x0A};
  // The first two rows start from a text that contradicts the firmware: "Down" with state 1 must
  // give 0, and "Up" with state 0 must give 4. State 2 keeps the text, and there lower-case "down"
  // still gives 0, not 4.
  for (const Case& c : {Case{"Down", 1, 0u}, Case{"Up", 0, 4u}, Case{"up", 2, 0u}, Case{"down", 2, 0u}}) {
    set(kPnp0, "LogicalLinkStatus", c.text);
    ASSERT_EQ(fn<int(const unsigned char*, int)>("vexo_ima_test_nic_side")(mac, c.logical_state), 0);
    // 9 is none of the expected results, so a call that succeeds without writing the status fails
    // the comparison below.
    IMA_UINT status = 9;
    ASSERT_EQ(status_of(lnp(), &status), 0u);
    EXPECT_EQ(status, c.expected) << c.text;
  }
}

TEST_F(Network, IpPropertiesAfterTheSetters) {
  const IMA_IP_ADDRESS address = ipv4(192, 0, 2, 5);
  // The three setters get a physical HBA, a physical port and a logical port, yet all must reach
  // the same TCP/IP group. The address goes first, because setting it may fill in a default mask,
  // which the next call then replaces.
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, const IMA_IP_ADDRESS*)>("IMA_VMW_SetNetworkPortalIpAddress")(phba(), &address), 0u);
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_IP_ADDRESS)>("IMA_SetSubnetMask")(pnp(), ipv4(255, 255, 0, 0)), 0u);
  EXPECT_EQ(host.value(kTcpIp, "InitiatorIPAddress"), "192.0.2.5");
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_IP_ADDRESS)>("IMA_SetDefaultGateway")(lnp(), ipv4(192, 0, 2, 1)), 0u);
  Guarded<IMA_IP_PROPERTIES> ip;
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, IMA_IP_PROPERTIES*)>("IMA_VMW_GetIpProperties")(phba(), ip.get()), 0u);
  EXPECT_TRUE(ip.guards_intact());
  // Taken from the tree because the test does not set DHCP itself; any text other than "False"
  // counts as on.
  const uint32_t dhcp = host.value(kTcpIp, "DHCPEnabled") == "False" ? 0 : 1;
  const std::pair<size_t, uint32_t> words[] = {
      {0, 1}, {4, dhcp}, {8, 1}, {12, 1}, {16, 1}, {20, 0x0000FFFFu}, {36, 1}, {40, 1}, {44, 1}, {48, 0x010200C0u}};
  for (auto [offset, value] : words) EXPECT_EQ(ip.at<uint32_t>(offset), value) << offset;
  for (size_t i = 64; i < sizeof(IMA_IP_PROPERTIES); ++i) ASSERT_EQ(ip.at<uint8_t>(i), 0u) << i;
}

// A gateway the write refuses leaves the old one and is a failure: the
// write-back of the old value is no success of the call.
TEST_F(Network, RefusedGatewayIsAFailureAndTheOldOneStays) {
  const IMA_IP_ADDRESS address = ipv4(192, 0, 2, 5);
  ASSERT_EQ(fn<IMA_STATUS(IMA_OID, const IMA_IP_ADDRESS*)>("IMA_SetNetworkPortalIpAddress")(portal(), &address), 0u);
  auto set_gateway = fn<IMA_STATUS(IMA_OID, IMA_IP_ADDRESS)>("IMA_SetDefaultGateway");
  // Puts a known gateway in place first, so that the refused call below has an old value to keep.
  ASSERT_EQ(set_gateway(pnp(), ipv4(192, 0, 2, 1)), 0u);
  EXPECT_EQ(set_gateway(pnp(), ipv4(255, 255, 255, 255)), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(host.value(kTcpIp, "DefaultGateway"), "192.0.2.1");
  // The address is an ordinary one here, so the failure comes from the logical HBA's type, which
  // this setter does not take.
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_IP_ADDRESS)>("IMA_SetDefaultGateway")(lhba(), ipv4(198, 51, 100, 1)),
            IMA_ERROR_INCORRECT_OBJECT_TYPE);
}

TEST_F(Network, SettersRefuseBadArgumentsAndRefusedValues) {
  // The method is a flag: 0 turns DHCP off and 1 turns it on, and 2 must be refused rather than
  // read as "not zero".
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, IMA_BOOL)>("IMA_SetIpConfigMethod")(pnp(), 2), IMA_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, const IMA_IP_ADDRESS*)>("IMA_SetNetworkPortalIpAddress")(portal(), nullptr),
            IMA_ERROR_INVALID_PARAMETER);
  // An address the TCP/IP configuration refuses.
  const IMA_IP_ADDRESS address = ipv4(255, 255, 255, 255);
  EXPECT_EQ(fn<IMA_STATUS(IMA_OID, const IMA_IP_ADDRESS*)>("IMA_SetNetworkPortalIpAddress")(portal(), &address),
            IMA_ERROR_INVALID_PARAMETER);
}

// Turns DHCP on before off, so the final "False" must come from the second call and cannot be a
// leftover start value.
TEST_F(Network, DhcpOnAndOff) {
  auto method = fn<IMA_STATUS(IMA_OID, IMA_BOOL)>("IMA_SetIpConfigMethod");
  ASSERT_EQ(method(pnp(), 1), 0u);
  EXPECT_NE(host.value(kTcpIp, "DHCPEnabled"), "False");
  ASSERT_EQ(method(pnp(), 0), 0u);
  EXPECT_EQ(host.value(kTcpIp, "DHCPEnabled"), "False");
}

}  // namespace
}  // namespace vexo::test

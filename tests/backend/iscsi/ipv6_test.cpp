// IPv6 settings of an iSCSI function against the simulated firmware (a
// Tarquel adapter), and their refusal on sw3.
#include <gtest/gtest.h>

#include <string>

#include "backend/iscsi/iscsi_backend_fixture.h"

namespace vexo::test {
namespace {

const std::string kIpv6 = "Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration/IPv6Configuration";
const std::string kTcpip = "Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration";
const std::string kZero = "0000:0000:0000:0000:0000:0000:0000:0000";

class Ipv6 : public IscsiBackendTest {
 protected:
  // The base SetUp passes fixture() to start(), so this override alone selects the adapter.
  std::string_view fixture() const override { return "tarquel-iscsi"; }
  void SetUp() override {
    // The base must run first: the read that follows needs a started library.
    IscsiBackendTest::SetUp();
    get(kTcpip + "/InitiatorIPAddress");  // the interface refresh hangs the node_handle
  }
  std::string value(const char* property) { return get(kIpv6 + "/" + property); }
  u32 action(const char* name, std::initializer_list<const char*> params = {}) {
    return act(kIpv6 + "/" + name, params);
  }
};

TEST_F(Ipv6, AddressesSetAndReadBack) {
  EXPECT_EQ(value("InitiatorLinkLocalAddress"), kZero);
  EXPECT_EQ(value("InitiatorRoutableAddress1"), kZero);
  // The first parameter picks the address: 0 is the link-local one, 1 and 2 are the routable ones.
  ASSERT_EQ(action("ConfigureIPv6Address", {"0", "fe80::1"}), 0u);
  EXPECT_EQ(value("InitiatorLinkLocalAddress"), "FE80:0000:0000:0000:0000:0000:0000:0001");
  sim->clear_journal();
  ASSERT_EQ(action("ConfigureIPv6Address", {"1", "2001:db8::5"}), 0u);
  EXPECT_EQ(commands(2, 18), 1u) << "automatic assignment released for a routable address";
  ASSERT_EQ(action("ConfigureIPv6Address", {"2", "2001:db8::6"}), 0u);
  EXPECT_EQ(value("InitiatorRoutableAddress1"), "2001:0DB8:0000:0000:0000:0000:0000:0005");
  EXPECT_EQ(value("InitiatorRoutableAddress2"), "2001:0DB8:0000:0000:0000:0000:0000:0006");
  ASSERT_EQ(action("ConfigureIPv6Address", {"1", "2001:db8::7"}), 0u) << "replaces the address held";
  EXPECT_EQ(value("InitiatorRoutableAddress1"), "2001:0DB8:0000:0000:0000:0000:0000:0007");
  EXPECT_EQ(value("InitiatorRoutableAddress2"), "2001:0DB8:0000:0000:0000:0000:0000:0006");
  // "::0:0" is refused for its leading colon and changes nothing, while the same zeros written out
  // in full below are a valid text and remove the address.
  ASSERT_EQ(action("ConfigureIPv6Address", {"0", "::0:0"}), 1u) << "not a valid text";
  EXPECT_EQ(last_code(), 17u);
  sim->clear_journal();
  ASSERT_EQ(action("ConfigureIPv6Address", {"0", "0:0:0:0:0:0:0:0"}), 0u);
  EXPECT_EQ(commands(2, 21), 1u) << "the all-zero address only removes";
  EXPECT_EQ(value("InitiatorLinkLocalAddress"), kZero);
}

TEST_F(Ipv6, FirmwareRefusalsAndFailedReads) {
  // Status 47 is checked down to its error code, 69; for status 13 below only the failure itself
  // is checked.
  fw_iscsi(0).next_entry_status = 47;
  EXPECT_EQ(action("ConfigureIPv6Address", {"0", "fe80::2"}), 1u);
  EXPECT_EQ(last_code(), 69u);
  fw_iscsi(0).next_entry_status = 13;
  EXPECT_EQ(action("ConfigureIPv6Address", {"0", "fe80::2"}), 1u);
  // The last group has five digits, 00001, one more than a group may have.
  EXPECT_EQ(action("ConfigureIPv6Address", {"0", "fe80:0000:0000:0000:0000:0000:0000:00001"}), 1u);
  sim->fail_command(2, 25, 3, 0);
  // Starts as 0, the value for success, so the 1 expected below can only come from the read.
  u32 r = 0;
  get(kIpv6 + "/InitiatorLinkLocalAddress", &r);
  EXPECT_EQ(r, 1u) << "a failed read never passes the caller's buffer off as the address";
  EXPECT_EQ(last_code(), 99u);
}

TEST_F(Ipv6, DefaultGatewaySetReadAndDelete) {
  EXPECT_EQ(value("DefaultIPv6Gateway"), kZero);
  ASSERT_EQ(set(kIpv6 + "/DefaultIPv6Gateway", "fe80::fe"), 0u);
  EXPECT_EQ(value("DefaultIPv6Gateway"), "FE80:0000:0000:0000:0000:0000:0000:00FE");
  // The gateway can't be cleared by writing zeros, unlike the addresses set through
  // ConfigureIPv6Address; DeleteDefaultIPv6Gateway does that. Both refused texts must leave the
  // old gateway in place, which the read after the loop checks.
  for (const char* bad : {"0::0", "1:2:3"}) {
    EXPECT_EQ(set(kIpv6 + "/DefaultIPv6Gateway", bad), 1u) << bad;
  }
  EXPECT_EQ(value("DefaultIPv6Gateway"), "FE80:0000:0000:0000:0000:0000:0000:00FE");
  ASSERT_EQ(action("DeleteDefaultIPv6Gateway"), 0u);
  EXPECT_EQ(value("DefaultIPv6Gateway"), kZero);
  sim->fail_command(2, 22, 3, 0);
  u32 r = 0;
  get(kIpv6 + "/DefaultIPv6Gateway", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(last_code(), 133u);
}

TEST_F(Ipv6, AutomaticAssignment) {
  // An address and a gateway are set first, so that the zeros read after AutoAssignEnable show
  // values being dropped and not merely never set.
  ASSERT_EQ(action("ConfigureIPv6Address", {"1", "2001:db8::5"}), 0u);
  ASSERT_EQ(set(kIpv6 + "/DefaultIPv6Gateway", "fe80::fe"), 0u);
  ASSERT_EQ(action("AutoAssignEnable", {"Auto"}), 0u);
  EXPECT_TRUE(fw_iscsi(0).ipv6_auto);
  EXPECT_EQ(value("InitiatorRoutableAddress1"), kZero);
  EXPECT_EQ(value("DefaultIPv6Gateway"), kZero);
  ASSERT_EQ(action("AutoAssignDisable"), 0u);
  EXPECT_FALSE(fw_iscsi(0).ipv6_auto);
  // Command 2/18 is the one that setting a routable address also sends to release automatic
  // assignment. Its failure must reach the caller as code 123.
  sim->fail_command(2, 18, 3, 0);
  EXPECT_EQ(action("AutoAssignDisable"), 1u);
  EXPECT_EQ(last_code(), 123u);
}

// Keeps the base's "sw3" fixture and skips the IPv6 set-up above.
class Ipv6OnSw3 : public IscsiBackendTest {};

TEST_F(Ipv6OnSw3, RefusedWhereTheAdapterHasNoIpv6) {
  get(kTcpip + "/InitiatorIPAddress");
  for (const char* a : {"ConfigureIPv6Address", "AutoAssignEnable", "AutoAssignDisable", "DeleteDefaultIPv6Gateway"}) {
    // Each action gets the parameters it takes, so code 291 reports the adapter's lack of IPv6 and
    // not a missing parameter.
    const bool two = std::string(a) == "ConfigureIPv6Address";
    const bool one = std::string(a) == "AutoAssignEnable";
    EXPECT_EQ(act(kIpv6 + "/" + a, two ? std::initializer_list<const char*>{"0", "fe80::1"}
                                     : one ? std::initializer_list<const char*>{"Auto"}
                                           : std::initializer_list<const char*>{}),
              1u)
        << a;
    EXPECT_EQ(last_code(), 291u) << a;
  }
  // The reads differ on this adapter: the link-local address and the gateway give "N/A", while a
  // routable address is still asked for and comes back as zeros.
  EXPECT_EQ(get(kIpv6 + "/InitiatorLinkLocalAddress"), "N/A");
  EXPECT_EQ(get(kIpv6 + "/DefaultIPv6Gateway"), "N/A");
  sim->clear_journal();
  EXPECT_EQ(get(kIpv6 + "/InitiatorRoutableAddress1"), kZero);
  EXPECT_EQ(commands(2, 25), 1u) << "the routable addresses still ask the firmware";
}

}  // namespace
}  // namespace vexo::test

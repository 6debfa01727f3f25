// IPv4 settings of an iSCSI function against the simulated firmware: shown,
// set and read back, with the guards and the firmware's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/adapter/node_handle.h"
#include "backend/iscsi/iscsi_backend_fixture.h"

namespace vexo::test {
namespace {

// Actions and property writes on the TCPIPConfiguration group are checked against what the
// simulated firmware holds afterwards. value() goes through the library's read, while cached() is
// used where the value stored in the node is of interest, and the journal counts show which
// commands were sent or held back. Several tests read a property first, because that read hangs
// the interface handle on the group. Outcomes come in two parts, the return value and last_code(),
// and a return of 0 may still carry a status.
const std::string kTcpip = "Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration";

class Tcpip : public IscsiBackendTest {
 protected:
  std::string value(const char* property) { return get(kTcpip + "/" + property); }
  u32 action(const char* name, std::initializer_list<const char*> params = {}) {
    return act(kTcpip + "/" + name, params);
  }
};

TEST_F(Tcpip, ReadsShowTheInterfaceAndKeepOneHandle) {
  EXPECT_EQ(value("InitiatorIPAddress"), "0.0.0.0");
  EXPECT_EQ(value("DHCPEnabled"), "False");
  // The pointer is kept to compare it after another read: a refresh that hung a new handle each
  // time would change it.
  hm_node* group = node(kTcpip);
  node_handle* handle = group->u.group->handle;
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(value("InitiatorSubnetMask"), "0.0.0.0");
  EXPECT_EQ(group->u.group->handle, handle) << "repeated reads keep one node_handle";
  EXPECT_EQ(handle->handle, fw_iscsi(0).interface_id);
  EXPECT_EQ(cached(kTcpip, "VLANEnabled"), "False");
  EXPECT_EQ(value("DefaultGateway"), "0.0.0.0");

  sim->fail_command(2, 24, 3, 0);
  u32 r = 0;
  get(kTcpip + "/InitiatorIPAddress", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(last_code(), 98u);
  // The first fault is cleared before the next is set, so the 99 below can come from 2/25 alone
  // and isn't hidden behind the 98 of 2/24.
  sim->clear_faults();
  sim->fail_command(2, 25, 3, 0);
  get(kTcpip + "/DHCPEnabled", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(last_code(), 99u);
}

TEST_F(Tcpip, ConfigureIPAddressSetsAndReadsBack) {
  ASSERT_EQ(action("ConfigureIPAddress", {"192.168.1.10", "255.255.255.0"}), 0u);
  EXPECT_EQ(value("InitiatorIPAddress"), "192.168.1.10");
  EXPECT_EQ(value("InitiatorSubnetMask"), "255.255.255.0");
  sim->clear_journal();
  // Asking for the settings already in force succeeds with 0, and status 56 tells that nothing was
  // changed.
  ASSERT_EQ(action("ConfigureIPAddress", {"192.168.1.10", "255.255.255.0"}), 0u);
  EXPECT_EQ(last_code(), 56u);
  EXPECT_EQ(commands(2, 21), 0u) << "nothing sent for the same settings";
  // The journal held no 2/21 after the repeated call, so both counted next belong to this change:
  // one takes the old entry away and one adds the new.
  ASSERT_EQ(action("ConfigureIPAddress", {"192.168.1.11", "255.255.0.0"}), 0u);
  EXPECT_EQ(commands(2, 21), 2u) << "the old entry is deleted first";
  EXPECT_EQ(value("InitiatorIPAddress"), "192.168.1.11");
  EXPECT_EQ(fw_iscsi(0).mask[1], 255);
  EXPECT_EQ(fw_iscsi(0).mask[2], 0);
}

TEST_F(Tcpip, ConfigureIPAddressRefusals) {
  struct Case {
    const char* address;
    const char* mask;
    u32 entry_status;
    u32 result;
    // The first three rows leave the firmware's entry status at 0, so their 17 is the library's
    // own judgement: a loopback address, an address that is too long, and a mask whose one bits
    // aren't contiguous.
    u32 status;
  } cases[] = {
      {"127.0.0.1", "255.255.255.0", 0, 1, 17},
      {"192.168.100.2001", "255.255.255.0", 0, 1, 17},  // never judged by its first 15 characters
      {"192.168.1.10", "255.0.255.0", 0, 1, 17},
      {"192.168.1.20", "255.255.255.0", 47, 0, 69},  // duplicate address: reported, still 0
      {"192.168.1.21", "255.255.255.0", 11, 1, 122},  // refused entries are failures
      {"192.168.1.22", "255.255.255.0", 13, 1, 122},
  };
  for (const Case& c : cases) {
    // Set for each row, zero included, so that a status left over from one row can't decide the
    // next.
    fw_iscsi(0).next_entry_status = c.entry_status;
    EXPECT_EQ(action("ConfigureIPAddress", {c.address, c.mask}), c.result) << c.address;
    EXPECT_EQ(last_code(), c.status) << c.address;
  }
  // No row left an address behind, not even the duplicate one that returned 0.
  EXPECT_EQ(value("InitiatorIPAddress"), "0.0.0.0");
}

TEST_F(Tcpip, DhcpOnAndOff) {
  ASSERT_EQ(action("ConfigureIPAddress", {"192.168.1.10", "255.255.255.0"}), 0u);
  ASSERT_EQ(set(kTcpip + "/DefaultGateway", "192.168.1.1"), 0u);
  ASSERT_EQ(value("DefaultGateway"), "192.168.1.1");  // DHCPEnable takes the cached gateway
  ASSERT_EQ(action("DHCPEnable"), 0u);
  EXPECT_EQ(value("DHCPEnabled"), "True");
  EXPECT_EQ(value("InitiatorIPAddress"), "192.168.50.20");
  EXPECT_EQ(value("DefaultGateway"), "0.0.0.0") << "the static gateway went";
  // Turning DHCP on twice isn't an error: the call returns 0 with status 57. The static settings
  // tried next do fail with 1, and with different codes: 43 for the two actions, 49 for writing
  // the gateway property.
  EXPECT_EQ(action("DHCPEnable"), 0u);
  EXPECT_EQ(last_code(), 57u);
  EXPECT_EQ(action("ConfigureIPAddress", {"192.168.1.10", "255.255.255.0"}), 1u);
  EXPECT_EQ(last_code(), 43u);
  EXPECT_EQ(action("DeleteDefaultGateway"), 1u);
  EXPECT_EQ(last_code(), 43u);
  EXPECT_EQ(set(kTcpip + "/DefaultGateway", "192.168.50.1"), 1u);
  EXPECT_EQ(last_code(), 49u);
  ASSERT_EQ(action("DHCPDisable"), 0u);
  EXPECT_EQ(cached(kTcpip, "DHCPEnabled"), "False");
  // The static address from the start of the test isn't brought back; with DHCP off again the
  // interface has none.
  EXPECT_EQ(value("InitiatorIPAddress"), "0.0.0.0");
  sim->fail_command(2, 18, 3, 0);
  EXPECT_EQ(action("DHCPDisable"), 1u);
  EXPECT_EQ(last_code(), 123u);
}

TEST_F(Tcpip, DefaultGatewaySetReadAndDelete) {
  ASSERT_EQ(set(kTcpip + "/DefaultGateway", "192.168.1.1"), 0u);
  EXPECT_EQ(value("DefaultGateway"), "192.168.1.1");
  sim->clear_journal();
  ASSERT_EQ(set(kTcpip + "/DefaultGateway", "192.168.1.254"), 0u);
  EXPECT_EQ(commands(2, 23), 2u) << "delete, then add";
  EXPECT_EQ(value("DefaultGateway"), "192.168.1.254");
  // A refused value must not cost the gateway in force, although a change normally begins with
  // deleting the old one.
  EXPECT_EQ(set(kTcpip + "/DefaultGateway", "255.255.255.255"), 1u);
  EXPECT_EQ(value("DefaultGateway"), "192.168.1.254");
  ASSERT_EQ(action("DeleteDefaultGateway"), 0u);
  EXPECT_EQ(value("DefaultGateway"), "0.0.0.0");
  sim->clear_journal();
  // Deleting an absent gateway counts as success.
  EXPECT_EQ(action("DeleteDefaultGateway"), 0u);
  EXPECT_EQ(commands(2, 23), 0u) << "nothing to delete";
  sim->fail_command(2, 22, 3, 0);
  u32 r = 0;
  get(kTcpip + "/DefaultGateway", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(last_code(), 133u);
}

TEST_F(Tcpip, VlanNumbersAreReadAsTheEngineValidatedThem) {
  EXPECT_EQ(value("InitiatorIPAddress"), "0.0.0.0");  // the refresh hangs the handle
  struct Case {
    const char* id;
    const char* priority;
    const char* shown_id;
    // The usual C prefixes apply: "0x10" is 16 and "010" is octal 8. A null priority is shown as
    // 0. 4094 and 7 are the highest VLAN id and priority of 802.1Q.
    const char* shown_priority;
  } cases[] = {{"5", "1", "5", "1"}, {"0x10", "3", "16", "3"}, {"010", nullptr, "8", "0"}, {"4094", "7", "4094", "7"}};
  for (const Case& c : cases) {
    ASSERT_EQ(action("ConfigureVLAN", {c.id, c.priority}), 0u) << c.id;
    EXPECT_EQ(cached(kTcpip, "VLANEnabled"), "True");
    EXPECT_EQ(cached(kTcpip, "VLANId"), c.shown_id) << c.id;
    EXPECT_EQ(cached(kTcpip, "Priority"), c.shown_priority) << c.id;
  }
  // The firmware holds both numbers in one value, the priority above the lower 13 bits. The last
  // row gives 7*8192 + 4094 = 61438.
  EXPECT_EQ(fw_iscsi(0).vlan_priority, 7u * 8192 + 4094);
  ASSERT_EQ(action("VLANDisable"), 0u);
  EXPECT_EQ(cached(kTcpip, "VLANEnabled"), "False");
  // Empty text, not "0", marks that no VLAN is set; 0 is itself a priority that can be shown, as
  // in the third row.
  EXPECT_EQ(cached(kTcpip, "VLANId"), "");
  EXPECT_EQ(cached(kTcpip, "Priority"), "");
  sim->fail_command(2, 14, 3, 0);
  EXPECT_EQ(action("ConfigureVLAN", {"5", "1"}), 1u);
  EXPECT_EQ(last_code(), 124u);
}

TEST_F(Tcpip, ABootSessionGuardsTheAddressAndDhcp) {
  EXPECT_EQ(value("InitiatorIPAddress"), "0.0.0.0");
  hm_node* t = add_target("iqn.boot", "10.0.0.1");
  hm_node* s = add_session(t, "0001", "iqn.vd", "Open", "10.0.0.1", "3260");
  ASSERT_TRUE(hang_firmware_session(s, kSessionBoot));  // iSCSIBoot reads the firmware's mark
  sim->clear_journal();
  EXPECT_EQ(action("ConfigureIPAddress", {"192.168.1.10", "255.255.255.0"}), 1u);
  EXPECT_EQ(last_code(), 44u);
  EXPECT_EQ(action("DHCPEnable"), 1u);
  EXPECT_EQ(last_code(), 44u);
  EXPECT_EQ(action("DHCPDisable"), 1u);
  EXPECT_EQ(last_code(), 44u);
  // 2/21 carries the address entries and 2/17 and 2/18 belong to DHCP. A sum of unsigned counts is
  // 0 only if each is 0, so the guard stopped all three actions before they reached the firmware.
  EXPECT_EQ(commands(2, 21) + commands(2, 17) + commands(2, 18), 0u);
  EXPECT_EQ(set(kTcpip + "/DefaultGateway", "10.0.0.254"), 0u) << "the gateway is not guarded";
}

// A login that makes the boot session leaves its Session's cached mark as it
// was made; the guard reads the firmware's mark all the same.
TEST_F(Tcpip, ABootSessionOfALoginGuardsTheAddressAndDhcp) {
  const std::string lhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
  ASSERT_EQ(act(lhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  // Session0 already came from the firmware's login on AddTarget, so this second login appears as
  // Session1. The nulls leave the first three parameters out.
  ASSERT_EQ(act(lhba + "/Target0/Login", {nullptr, nullptr, nullptr, "7", "True"}), 0u) << status().second;
  // Asserted so that the test keeps its point: a guard that trusted this cached "False" would let
  // the actions below through.
  ASSERT_EQ(cached(lhba + "/Target0/Session1", "iSCSIBoot"), "False");
  const struct {
    const char* action;
    std::initializer_list<const char*> params;
  } cases[] = {{"ConfigureIPAddress", {"192.168.10.6", "255.255.255.0"}}, {"DHCPEnable", {}}, {"DHCPDisable", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    // Cleared on each pass, so the count of 0 speaks for this action and not for the login or an
    // earlier row.
    sim->clear_journal();
    EXPECT_EQ(action(c.action, c.params), 1u);
    EXPECT_EQ(last_code(), 44u);
    EXPECT_EQ(commands(2, 21) + commands(2, 17) + commands(2, 18), 0u);
  }
  EXPECT_EQ(value("InitiatorIPAddress"), "0.0.0.0");
  EXPECT_EQ(value("DHCPEnabled"), "False");
}

}  // namespace
}  // namespace vexo::test

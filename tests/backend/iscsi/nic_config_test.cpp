// The NIC side of an iSCSI function (MTU, maximum speed, MAC address, logical
// link) and the logical link of a NIC function, against the simulated firmware.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "sim/iscsi/network_state.h"
#include "sim/port/port_firmware.h"

namespace vexo::test {
namespace {

const std::string kNicConfig = "Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration";
const std::string kNic = "Stoneweaver0/NICPhysicalHBA0";

// Six two-digit pairs and five dashes make 17 characters, so with the terminator the text fills
// the 18 bytes exactly. The digits are lower case because the result is compared as text with what
// the library shows.
std::string dashed(const std::array<u8, 6>& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

class NicConfig : public IscsiBackendTest {
 protected:
  vexo::sim::IscsiNetworkState& net() { return vexo::sim::network_state(controller(), 0); }
  // Takes the first function of the kind. When none matches it falls back to the first function of
  // the controller, so the function list must not be empty and the fixture must hold the kind a
  // test asks for.
  vexo::sim::Function& sim_function(vexo::sim::FunctionKind kind) {
    for (vexo::sim::Function& f : controller().functions)
      if (f.kind == kind) return f;
    return controller().functions.front();
  }
  vexo::sim::PortFirmware& port_of(vexo::sim::FunctionKind kind) {
    return vexo::sim::port_firmware(controller(), sim_function(kind).port);
  }
  // The last (subsystem, opcode) command in the journal.
  const vexo::sim::JournalEntry* last(u8 subsystem, u8 opcode) {
    // The loop runs on after a match, so a later command replaces an earlier one. Null means no
    // such command was sent, which is why callers assert on the pointer before they read through
    // it.
    const vexo::sim::JournalEntry* found = nullptr;
    for (const auto* e : sim->commands())
      if (e->subsystem() == subsystem && e->opcode() == opcode) found = e;
    return found;
  }
};

TEST_F(NicConfig, MtuAndMaximumSpeedComeFromTheNicParameters) {
  EXPECT_EQ(get(kNicConfig + "/MaxMTUSize"), "9000");
  EXPECT_EQ(get(kNicConfig + "/PortMaxSpeed"), "10Gb");
  const auto* sent = last(2, 7);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->payload.size(), 52u);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix of
  // the node name, whatever follows it.
  EXPECT_EQ(sent->node.rfind("sw2iscsi_", 0), 0u);

  // The next read shows the new code at once, so a read asks the firmware again and does not
  // answer from the value shown before. Code 3 is shown as 1Gb.
  net().speed_code = 3;
  EXPECT_EQ(get(kNicConfig + "/PortMaxSpeed"), "1Gb");
  // Both values change in the same answer: code 9 has no text, so the 1Gb of the step before
  // stays, while the MTU of 1500 is still taken over.
  net().speed_code = 9;
  net().max_mtu = 1500;
  EXPECT_EQ(get(kNicConfig + "/PortMaxSpeed"), "1Gb") << "an unknown code keeps the speed shown";
  EXPECT_EQ(get(kNicConfig + "/MaxMTUSize"), "1500") << "and still updates the MTU";

  // From here the parameter query fails, and the read has to return 1 with a status that names the
  // NIC parameters.
  sim->fail_command(2, 7, 3, 0);
  u32 r = 0;
  get(kNicConfig + "/MaxMTUSize", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{93, "Failed to obtain NIC configuration params. Application "
                                                       "internal error occurred. Please check vexo2d.log file for "
                                                       "more information."}));
}

TEST_F(NicConfig, MacAddressIsTheFunctionsCurrentAddress) {
  const std::string mac = dashed(sim_function(vexo::sim::FunctionKind::Iscsi).mac);
  EXPECT_EQ(get(kNicConfig + "/MACAddress"), mac);
  const auto* sent = last(1, 1);
  ASSERT_NE(sent, nullptr);
  ASSERT_EQ(sent->payload.size(), 72u);
  EXPECT_EQ(sent->payload[0], 0) << "the iSCSI function's own address";
  EXPECT_EQ(sent->payload[1], 1);

  sim->fail_command(1, 1, 3, 0);
  u32 r = 0;
  get(kNicConfig + "/MACAddress", &r);
  EXPECT_EQ(r, 1u);
  // The failed read returned an error, so the value left in the tree is looked at separately: it
  // must still be the address of the first, successful read.
  EXPECT_EQ(cached(kNicConfig, "MACAddress"), mac) << "a failed query keeps the value";
}

TEST_F(NicConfig, RefreshNicConfigCachesThePermanentAddressNeverTheCurrentOne) {
  // Taken before the refresh, so the last check can tell whether the refresh touched MACAddress as
  // well.
  const std::string before = cached(kNicConfig, "MACAddress");
  // Code 6 and 8342 differ from the 10Gb and 9000 the simulation starts with, so the values found
  // below must come from this refresh.
  net().speed_code = 6;
  net().max_mtu = 8342;
  ASSERT_EQ(act(kNicConfig + "/RefreshNICConfig"), 0u) << status().second;
  EXPECT_EQ(cached(kNicConfig, "PermanentMACAddress"), dashed(sim_function(vexo::sim::FunctionKind::Iscsi).mac));
  EXPECT_EQ(cached(kNicConfig, "PortMaxSpeed"), "40Gb");
  EXPECT_EQ(cached(kNicConfig, "MaxMTUSize"), "8342");
  EXPECT_EQ(cached(kNicConfig, "MACAddress"), before);
}

TEST_F(NicConfig, LogicalLinkOfTheIscsiFunctionFollowsTheLogicalState) {
  vexo::sim::PortFirmware& port = port_of(vexo::sim::FunctionKind::Iscsi);
  EXPECT_EQ(get(kNicConfig + "/LogicalLinkStatus"), "Up");
  const auto* sent = last(1, 5);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->version(), 1);
  EXPECT_EQ(sent->node.rfind("sw2iscsi_", 0), 0u);

  port.logical_link_state = 0;
  EXPECT_EQ(get(kNicConfig + "/LogicalLinkStatus"), "Down");
  // State 2 is neither down (0) nor up (1). The read succeeds and goes on showing the Down of the
  // step before.
  port.logical_link_state = 2;
  // Starts as 1, so the later check for 0 proves that the read itself reported success.
  u32 r = 1;
  EXPECT_EQ(get(kNicConfig + "/LogicalLinkStatus", &r), "Down") << "another state keeps the value";
  EXPECT_EQ(r, 0u);
  port.logical_link_state = 1;
  // The port's link is down while the logical state is up. For this function the answer is still
  // Up; the same mix on a NIC function gives Down in the next test.
  port.link_state = 0;
  EXPECT_EQ(get(kNicConfig + "/LogicalLinkStatus"), "Up") << "only the logical state counts here";

  sim->fail_command(1, 5, 3, 0);
  get(kNicConfig + "/LogicalLinkStatus", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{227, "Failed to get LogicalLinkStatus.Please check vexo2d.log file "
                                                        "for more information."}));
}

TEST_F(NicConfig, LogicalLinkOfANicFunctionNeedsAllThreeStates) {
  vexo::sim::PortFirmware& port = port_of(vexo::sim::FunctionKind::Nic);
  EXPECT_EQ(get(kNic + "/LogicalLinkStatus"), "Up");
  const auto* sent = last(1, 5);
  ASSERT_NE(sent, nullptr);
  // The NIC function's query goes to another device node than the iSCSI one, whose node name
  // starts with sw2iscsi_.
  EXPECT_EQ(sent->node, "sw_esx_nic");
  struct Case {
    u8 link, physical, logical;
    const char* shown;
  };
  // Each of the first three cases sets exactly one state to 0 and leaves the others up, so any one
  // of them alone must give Down. The last case has all three up again and shows that Down does
  // not stick.
  for (const Case& c : {Case{0, 4, 1, "Down"}, Case{1, 0, 1, "Down"}, Case{1, 4, 0, "Down"}, Case{1, 4, 1, "Up"}}) {
    port.link_state = c.link;
    port.physical_port_speed = c.physical;
    port.logical_link_state = c.logical;
    // The casts to int matter for the failure text: a u8 would be streamed as a character, not as
    // a number.
    EXPECT_EQ(get(kNic + "/LogicalLinkStatus"), c.shown) << int(c.link) << int(c.physical) << int(c.logical);
  }
}

}  // namespace
}  // namespace vexo::test

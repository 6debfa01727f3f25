// Port discovery at start-up against the simulated adapter: which port groups
// exist, their identity, priority groups and application TLVs.
#include <gtest/gtest.h>

#include "engine/persist_params.h"
#include "port_fixture.h"

namespace vexo::test {
namespace {

using PortDiscovery = PortTest;

// Ports count from 0 and their names follow the number, A for 0 and B for 1. The check on port 2
// proves that discovery stops at the adapter's own port count and leaves no empty group behind.
TEST_F(PortDiscovery, OneGroupPerPortWithItsIdentity) {
  start("sw3");
  EXPECT_TRUE(exists(port(0)));
  EXPECT_TRUE(exists(port(1)));
  EXPECT_FALSE(exists(port(2)));
  EXPECT_EQ(get(port(0, "PortNumber")), "0");
  EXPECT_EQ(get(port(1, "PortNumber")), "1");
  EXPECT_EQ(get(port(0, "PortName")), "A");
  EXPECT_EQ(get(port(1, "PortName")), "B");
  EXPECT_EQ(get(port(0, "InterfaceType")), "SFP_PLUS_10GB_TYPE");
  // The text 0 fills the list that has no speeds to offer, here the negotiated one of an SFP+
  // port. The copper port in the next test is the reverse, with 0 in the forced list.
  EXPECT_EQ(get(port(0, "ANSpeedsSupported")), "0");
  EXPECT_EQ(get(port(0, "ForceSpeedsSupported")), "1Gb,10Gb");
}

TEST_F(PortDiscovery, TenGigabitCopperPortsListTheirNegotiableSpeeds) {
  start("baset");
  EXPECT_EQ(get(port(1, "InterfaceType")), "BASET_10GB_TYPE");
  EXPECT_EQ(get(port(1, "ANSpeedsSupported")), "100Mb,1Gb,10Gb");
  EXPECT_EQ(get(port(1, "ForceSpeedsSupported")), "0");
}

TEST_F(PortDiscovery, InterfaceCodesAndSpeedMarkers) {
  struct Case {
    u16 interface_type;
    u16 marker;
    u16 auto_mask;
    const char* interface_text;
    const char* an_text;
  };
  // Bits 0 to 5 of the mask name 10Mb, 100Mb, 1Gb, 10Gb, 20Gb and 40Gb in that order, so 0x0C
  // (bits 2 and 3) reads 1Gb,10Gb. 0x40 sets only bit 6, which adds no name and leaves the text
  // empty. The row with marker 0x1234 shows N/A although its mask is 0x0C as well.
  const Case cases[] = {
      {13, 0xFEEC, 0x0C, "Not Supported", "1Gb,10Gb"},
      {14, 0xFEEC, 0x0C, "N/A", "1Gb,10Gb"},
      {10, 0x1234, 0x0C, "QSFP_TYPE", "N/A"},
      {12, 0xFEEC, 0x40, "KR2_TYPE", ""},
      {0, 0xFEEC, 0x3F, "CX4_10GB_TYPE", "10Mb,100Mb,1Gb,10Gb,20Gb,40Gb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interface_type);
    // Each case loads the adapter anew and edits the PHY record before VEXO_init, so that
    // discovery already meets the edited values. VEXO_exit at the end of the pass lets the next
    // case initialise again.
    load("sw3");
    phy_details& phy = pfw(0).phy;
    phy.interface_type = c.interface_type;
    phy.marker = c.marker;
    phy.auto_speeds_supported = c.auto_mask;
    ASSERT_EQ(VEXO_init(), 0u);
    EXPECT_EQ(get(port(0, "InterfaceType")), c.interface_text);
    EXPECT_EQ(get(port(0, "ANSpeedsSupported")), c.an_text);
    VEXO_exit();
  }
}

TEST_F(PortDiscovery, GenerationTwoNamesTwoPortsAndListsNoSpeeds) {
  start("sw2-nic");
  EXPECT_EQ(get(port(1, "PortName")), "B");
  EXPECT_EQ(get(port(0, "ANSpeedsSupported")), "N/A");
  EXPECT_EQ(get(port(0, "ForceSpeedsSupported")), "N/A");
  // The assertion guards front() on the next line, which must not be called on an empty list. This
  // adapter generation is asked with version 0 of the request.
  ASSERT_FALSE(sent(1, 77).empty());
  EXPECT_EQ(sent(1, 77).front()->version(), 0);
}

TEST_F(PortDiscovery, EightPriorityGroupsInEachView) {
  start("sw3");
  for (const char* view : {"AdministratorPGSetting", "PeerPGSetting", "OperationalPGSettings"}) {
    const auto groups = child_groups(port(0, std::string("DCBX/PriorityGroups/") + view));
    EXPECT_EQ(groups.size(), 8u) << view;
  }
}

// The firmware's administrator TLVs are persistent as if AddApplicationTLV had
// made them on their setting group, with the entry's values in decimal.
TEST_F(PortDiscovery, AdministratorTlvsComeFromTheFirmwareAsTheirActionMakesThem) {
  start("sw3");
  const std::string setting = port(0, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting");
  const std::string tlv = setting + "/ApplicationTLV0";
  EXPECT_EQ(cached(tlv, "ProtocolID"), "0xcbc");
  EXPECT_EQ(cached(tlv, "ProtocolSelector"), "1");
  EXPECT_EQ(cached(tlv, "PriorityBitMap"), "0x10");
  EXPECT_EQ(cached(tlv, "OUI"), "0x1b21");
  hm_node* instance = node(tlv);
  ASSERT_NE(instance, nullptr);
  const hm_group* g = instance->u.group;
  EXPECT_NE(g->persistency_priority, 0u);
  // Parent and action are what a dump writes on the group's line, and a restore replays the action
  // on that parent. An instance without them could not be made again on another adapter.
  EXPECT_EQ(g->persist_parent, node(setting));
  EXPECT_EQ(g->persist_action, internal_get_node(node(setting), "AddApplicationTLV", NODE_ACTION));
  std::vector<std::string> params;
  for (int i = 0; i < 6; ++i) params.push_back(persist_param(g, i));
  // The order is that of the action's parameters: selector, protocol, priority map, OUI. 0xcbc
  // becomes 3260, 0x10 becomes 16 and 0x1b21 becomes 6945; the two slots the action does not use
  // stay empty strings.
  EXPECT_EQ(params, (std::vector<std::string>{"1", "3260", "16", "6945", "", ""}));
  EXPECT_TRUE(child_groups(port(0, "DCBX/ApplicationTLVGroups/PeerTLVSetting")).empty());
  EXPECT_EQ(child_groups(port(0, "DCBX/ApplicationTLVGroups/OperationalTLVSettings")).size(), 1u);
}

TEST_F(PortDiscovery, AFailedAdministratorReadLeavesTheOtherViewsEmpty) {
  load("dcbx-peer");
  sim->fail_command(16, 1, 3, 0, 1);  // only the first DCBX read of the start-up
  // A failed DCBX read costs the port its TLV groups but does not fail the start-up.
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_TRUE(child_groups(port(0, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting")).empty());
  // Only one read is made to fail, yet the operational and peer views stay empty too: they are
  // filled only once the administrator read of the same port has succeeded.
  EXPECT_TRUE(child_groups(port(0, "DCBX/ApplicationTLVGroups/OperationalTLVSettings")).empty());
  EXPECT_TRUE(child_groups(port(0, "DCBX/ApplicationTLVGroups/PeerTLVSetting")).empty());
  // The other port is read as usual.
  EXPECT_EQ(child_groups(port(1, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting")).size(), 1u);
}

TEST_F(PortDiscovery, LargestHostHasEveryPort) {
  start("largest");
  // Both indexes start at 0, so this is the sixteenth controller and its fourth port, which is why
  // the name is D.
  EXPECT_TRUE(exists("Stoneweaver15/PortDiscoveryAndConfiguration3"));
  EXPECT_EQ(get("Stoneweaver15/PortDiscoveryAndConfiguration3/PortName"), "D");
}

}  // namespace
}  // namespace vexo::test

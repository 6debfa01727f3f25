// EraseConfiguration of an iSCSI function and EraseAllConfiguration of its
// controller on the simulated adapter: the open-session guard, what the tree,
// the firmware's routes and the saved files lose, the region erases sent, and how the erase of all
// configuration reports a function that was not erased.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "sim/iscsi/network_state.h"
#include "sim/maintenance/maintenance_firmware.h"
#include "transport/records/maintenance_records.h"

namespace vexo::test {
namespace {

const std::string kFunction0 = "Stoneweaver0/iSCSIPhysicalHBA0";
const std::string kLhba = kFunction0 + "/LogicalHBA0";
constexpr const char* kDisk = "iqn.2026-01.net.sim:disk0";

class EraseConfiguration : public IscsiBackendTest {
 protected:
  std::vector<u32>& erased() { return vexo::sim::maintenance(controller()).erased_regions; }
  u32 count(u8 subsystem, u8 opcode) const {
    u32 n = 0;
    for (const auto* e : sim->commands()) n += e->subsystem() == subsystem && e->opcode() == opcode;
    return n;
  }
  u32 erases_of(u32 region) {
    u32 n = 0;
    for (u32 r : erased()) n += r == region;
    return n;
  }
  // A static route, a target logged in through AddTarget and a SendTargets
  // portal, the last two saved.
  void configure() {
    ASSERT_EQ(act(kFunction0 + "/Network/TCPIPConfiguration/RouteTable/AddRouteTableEntry",
                  {"198.51.100.0", "255.255.255.0", "192.0.2.1"}),
              0u)
        << status().second;
    ASSERT_EQ(vexo::sim::network_state(controller(), 0).routes.size(), 1u);
    ASSERT_EQ(act(kLhba + "/AddTarget", {kDisk, "192.168.10.20"}), 0u) << status().second;
    ASSERT_EQ(act(kLhba + "/Discovery/AddSendTargetPortal", {"192.168.10.30", "3260"}), 0u) << status().second;
    ASSERT_TRUE(exists(kLhba + "/Discovery/SendTargetPortal0"));
  }
};

TEST_F(EraseConfiguration, AnOpenSessionRefusesTheEraseBeforeAnyChange) {
  configure();
  sim->clear_journal();
  EXPECT_EQ(act(kFunction0 + "/EraseConfiguration"), 1u);
  EXPECT_EQ(last_code(), 41u);
  EXPECT_TRUE(exists(kLhba + "/Target0/Session0"));
  EXPECT_TRUE(exists(kLhba + "/Discovery/SendTargetPortal0"));
  EXPECT_EQ(vexo::sim::network_state(controller(), 0).routes.size(), 1u);
  EXPECT_EQ(count(1, 7), 0u);
  EXPECT_NE(saved("savetgt.txt").find(kDisk), std::string::npos);
}

TEST_F(EraseConfiguration, AFunctionWithoutSessionsIsErased) {
  configure();
  fw_iscsi().sessions[0].state = 0x20;  // the firmware closed the session
  ASSERT_EQ(act(kFunction0 + "/EraseConfiguration", {"0"}), 0u) << status().second;
  EXPECT_EQ(status(), (std::pair<u32, std::string>{
                          184, "Erased the Configuration. Please reboot your system for the changes to take effect."}));
  EXPECT_EQ(erased(), (std::vector<u32>{kRegionIscsiConfig}));
  EXPECT_FALSE(exists(kLhba + "/Target0"));
  EXPECT_FALSE(exists(kLhba + "/Discovery/SendTargetPortal0"));
  EXPECT_EQ(saved("savetgt.txt").find(kDisk), std::string::npos);
  EXPECT_EQ(saved("savestp.txt").find("192.168.10.30"), std::string::npos);
  EXPECT_EQ(get(kFunction0 + "/iSNS/iSNSEnabled"), "No");
  EXPECT_TRUE(vexo::sim::network_state(controller(), 0).routes.empty());
  EXPECT_FALSE(exists(kFunction0 + "/Network/TCPIPConfiguration/RouteTable/RouteTableEntry0"));

  // A clean function still sends the erase and reports it.
  erased().clear();
  ASSERT_EQ(act("Stoneweaver0/iSCSIPhysicalHBA1/EraseConfiguration"), 0u) << status().second;
  EXPECT_EQ(last_code(), 184u);
  EXPECT_EQ(erased(), (std::vector<u32>{kRegionIscsiConfig}));
}

TEST_F(EraseConfiguration, TheFirmwareRefusingTheRegionEraseReturnsItsStatus) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {kDisk, "192.168.10.20"}), 0u) << status().second;
  fw_iscsi().sessions[0].state = 0x20;
  vexo::sim::maintenance(controller()).erase_status = 1;
  EXPECT_NE(act(kFunction0 + "/EraseConfiguration"), 0u);
  EXPECT_NE(last_code(), 184u);
  EXPECT_TRUE(exists(kLhba + "/Target0")) << "the steps after the erase did not run";
}

// The first function keeps an open session: the others are erased, but the
// result is a failure with the first failure's status.
TEST_F(EraseConfiguration, AllConfigurationReportsTheFunctionThatWasNotErased) {
  configure();
  sim->clear_journal();
  EXPECT_EQ(act("Stoneweaver0/EraseAllConfiguration"), 1u);
  EXPECT_EQ(last_code(), 41u);
  EXPECT_TRUE(exists(kLhba + "/Target0/Session0"));
  EXPECT_EQ(erases_of(kRegionIscsiConfig), 1u) << "the second function";
  EXPECT_EQ(erases_of(kRegionPortDiscovery), 2u);
  EXPECT_EQ(erases_of(kRegionNicConfig), 2u);

  fw_iscsi().sessions[0].state = 0x20;
  erased().clear();
  ASSERT_EQ(act("Stoneweaver0/EraseAllConfiguration"), 0u) << status().second;
  EXPECT_EQ(last_code(), 184u);
  EXPECT_EQ(erases_of(kRegionIscsiConfig), 2u);
  EXPECT_EQ(count(1, 169), 0u) << "the factory profile is a Tarquel's";
}

TEST_F(EraseConfiguration, AllConfigurationOnVirtualFunctionIsRefused) {
  vm_flag = 1;
  EXPECT_EQ(act("Stoneweaver0/EraseAllConfiguration"), 1u);
  EXPECT_EQ(last_code(), 256u);
  EXPECT_EQ(act(kFunction0 + "/EraseConfiguration"), 1u);
  EXPECT_EQ(last_code(), 256u);
  vm_flag = 0;
  EXPECT_TRUE(erased().empty());
}

class EraseAllOnTarquel : public EraseConfiguration {
 protected:
  std::string_view fixture() const override { return "tarquel-iscsi"; }
};

TEST_F(EraseAllOnTarquel, TheFactoryProfileFollowsTheErases) {
  sim->clear_journal();
  ASSERT_EQ(act("Stoneweaver0/EraseAllConfiguration"), 0u) << status().second;
  EXPECT_EQ(erases_of(kRegionIscsiConfig), 2u);
  ASSERT_EQ(count(1, 169), 1u);
  for (const auto* e : sim->commands()) {
    if (e->subsystem() != 1 || e->opcode() != 169) continue;
    EXPECT_EQ(e->payload, (std::vector<u8>{0, 0, 0, 0}));
    EXPECT_EQ(e->domain(), 0u);
    EXPECT_EQ(e->port_number(), 0u);
  }
}

// A NIC-path request that finds the NIC functions changed rebuilds the tree
// and fails: the erase stops there and touches nothing it found before.
TEST_F(EraseAllOnTarquel, ARebuildOnTheNicPathStopsTheErase) {
  sim->add_function(0, vexo::sim::FunctionKind::Nic);
  sim->clear_journal();
  EXPECT_EQ(act("Stoneweaver0/EraseAllConfiguration"), 1u);
  EXPECT_EQ(erases_of(kRegionNicConfig), 0u);
  EXPECT_EQ(count(1, 169), 0u);
  EXPECT_TRUE(exists("Stoneweaver0/NICPhysicalHBA2")) << "the rebuilt tree has the new function";
}

}  // namespace
}  // namespace vexo::test

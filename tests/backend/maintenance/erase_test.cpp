// Erasing the NIC and port-and-discovery regions and the factory profile
// reset: the requests the firmware gets and the notices that follow.
#include "backend/adapter/addressing.h"
#include "backend/maintenance/erase.h"
#include "backend/maintenance/maintenance_fixture.h"
#include "hierarchy/builders.h"

namespace vexo::test {
namespace {

struct EraseCase {
  u8 firmware_status;
  u32 result;
  u32 status;
};

class EraseTest : public MaintenanceTest {};

TEST_F(EraseTest, NicEraseSendsRegion14AndReportsTheReboot) {
  const EraseCase cases[] = {{0, 0, 184}, {44, 0, 239}, {3, 1, 188}};
  start("sw3");
  for (const EraseCase& c : cases) {
    mfw().erase_status = c.firmware_status;
    mfw().erased_regions.clear();
    EXPECT_EQ(act("Stoneweaver0/NICPhysicalHBA0/EraseNICConfiguration"), c.result) << int(c.firmware_status);
    EXPECT_EQ(status().first, c.status) << int(c.firmware_status);
    EXPECT_EQ(mfw().erased_regions, std::vector<u32>{14});
  }
  // The erase of all configuration takes the reboot request as 55.
  mfw().erase_status = 44;
  EXPECT_EQ(VEXO_EraseNICConfiguration(node("Stoneweaver0/NICPhysicalHBA0")), 55u);
}

TEST_F(EraseTest, EraseOnAVirtualFunctionIsRefusedBeforeAnyCommand) {
  start("sw3");
  vm_flag = 1;
  const u32 r = act("Stoneweaver0/NICPhysicalHBA0/EraseNICConfiguration");
  vm_flag = 0;
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 256u);
  EXPECT_TRUE(mfw().erased_regions.empty());
}

TEST_F(EraseTest, PortEraseSendsRegion15OnThePortsPathAndRefusesAPortWithoutOne) {
  start("sw3");
  hm_node* port = initialize_PortDiscoveryAndConfiguration(node("Stoneweaver0"), nullptr, nullptr, nullptr);
  ASSERT_NE(port, nullptr);
  // The port discovery hangs the physical function's own handle on its port group.
  auto* own = port->u.group->handle;
  port->u.group->handle = node("Stoneweaver0/NICPhysicalHBA0")->u.group->handle;
  char none[6][256] = {};
  set_prop_val(port, "PortNumber", "%d", 0);
  EXPECT_EQ(do_ErasePortandDiscoveryConfiguration(port, nullptr, none), 0u);
  EXPECT_EQ(status().first, 184u);
  EXPECT_EQ(mfw().erased_regions, std::vector<u32>{15});
  mfw().erase_status = 44;  // a reboot request is a failure here
  EXPECT_NE(do_ErasePortandDiscoveryConfiguration(port, nullptr, none), 0u);
  EXPECT_EQ(status().first, 187u);

  mfw().erased_regions.clear();
  set_prop_val(port, "PortNumber", "%d", 3);  // the adapter has two ports
  EXPECT_EQ(do_ErasePortandDiscoveryConfiguration(port, nullptr, none), 1u);
  EXPECT_TRUE(mfw().erased_regions.empty());
  port->u.group->handle = own;
}

struct FactoryCase {
  const char* profile;  // nullptr: not given
  u8 id;
  u8 all;
};

TEST_F(EraseTest, FactoryResetPayloadsAndTheRebootThatConfirmsIt) {
  const FactoryCase cases[] = {{nullptr, 0, 1}, {"3", 3, 0}, {"256", 0, 0}};
  start("tarquel");
  for (const FactoryCase& c : cases) {
    mfw().factory_requests.clear();
    EXPECT_EQ(act("Stoneweaver0/ResetFactoryDefaults", {c.profile}), 0u);
    EXPECT_EQ(status().first, 239u);
    ASSERT_EQ(mfw().factory_requests.size(), 1u);
    EXPECT_EQ(mfw().factory_requests[0].profile_id, c.id) << (c.profile ? c.profile : "none");
    EXPECT_EQ(mfw().factory_requests[0].all_profiles, c.all) << (c.profile ? c.profile : "none");
  }
  // Plain success does not confirm the reset.
  mfw().factory_status = 0;
  EXPECT_EQ(act("Stoneweaver0/ResetFactoryDefaults"), 1u);
  EXPECT_EQ(status().first, 339u);
}

TEST_F(EraseTest, FactoryResetIsNotOfferedOnTheOlderGenerations) {
  start("sw3");
  EXPECT_EQ(act("Stoneweaver0/ResetFactoryDefaults"), 1u);
  EXPECT_EQ(status().first, 338u);
  EXPECT_TRUE(mfw().factory_requests.empty());
}

}  // namespace
}  // namespace vexo::test

// Erasing the NIC and port-and-discovery regions and the factory profile
// reset: the requests the firmware gets and the notices that follow.
#include "backend/adapter/addressing.h"
#include "backend/maintenance/erase.h"
#include "backend/maintenance/maintenance_fixture.h"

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
    flash().erase_status = c.firmware_status;
    flash().erased_regions.clear();
    EXPECT_EQ(act("Stoneweaver0/NICPhysicalHBA0/EraseNICConfiguration"), c.result) << int(c.firmware_status);
    EXPECT_EQ(status().first, c.status) << int(c.firmware_status);
    EXPECT_EQ(flash().erased_regions, std::vector<u32>{14});
  }
  // The erase of all configuration takes the reboot request as 55.
  flash().erase_status = 44;
  EXPECT_EQ(VEXO_EraseNICConfiguration(node("Stoneweaver0/NICPhysicalHBA0")), 55u);
}

TEST_F(EraseTest, EraseOnAVirtualFunctionIsRefusedBeforeAnyCommand) {
  start("sw3");
  vm_flag = 1;
  const u32 r = act("Stoneweaver0/NICPhysicalHBA0/EraseNICConfiguration");
  vm_flag = 0;
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 256u);
  EXPECT_TRUE(flash().erased_regions.empty());
}

TEST_F(EraseTest, PortEraseOfADiscoveredPortSendsRegion15ToThatPort) {
  start("sw3");
  for (const char* port : {"0", "1"}) {
    const std::string group = std::string("Stoneweaver0/PortDiscoveryAndConfiguration") + port;
    ASSERT_NE(node(group), nullptr) << group;
    flash().erase_status = 0;
    flash().erased_regions.clear();
    sim->clear_journal();
    EXPECT_EQ(act(group + "/ErasePortandDiscoveryConfiguration"), 0u) << group;
    EXPECT_EQ(status().first, 184u);
    EXPECT_EQ(flash().erased_regions, std::vector<u32>{15});
    u32 erases = 0;
    for (const auto* e : sim->commands())
      if (e->subsystem() == 1 && e->opcode() == 7) {
        ++erases;
        EXPECT_EQ(e->port_number(), static_cast<u8>(*port - '0')) << group;
      }
    EXPECT_EQ(erases, 1u);
    // A reboot request is a failure here.
    flash().erase_status = 44;
    EXPECT_NE(act(group + "/ErasePortandDiscoveryConfiguration"), 0u);
    EXPECT_EQ(status().first, 187u);
  }
}

TEST_F(EraseTest, PortEraseRefusesAPortNumberTheAdapterDoesNotHave) {
  start("sw3");
  hm_node* port = node("Stoneweaver0/PortDiscoveryAndConfiguration0");
  ASSERT_NE(port, nullptr);
  char none[6][256] = {};
  set_prop_val(port, "PortNumber", "%d", 3);  // the adapter has two ports
  EXPECT_EQ(do_ErasePortandDiscoveryConfiguration(port, nullptr, none), 1u);
  EXPECT_TRUE(flash().erased_regions.empty());
}

struct FactoryCase {
  const char* profile;  // nullptr: not given
  u8 id;
  u8 all;
};

TEST_F(EraseTest, FactoryResetPayloadsAndTheRebootThatConfirmsIt) {
  // The profile id is decimal: a leading zero is no octal prefix.
  const FactoryCase cases[] = {{nullptr, 0, 1}, {"3", 3, 0}, {"256", 0, 0}, {"010", 10, 0}, {"0255", 255, 0}};
  start("tarquel");
  for (const FactoryCase& c : cases) {
    profile_fw().factory_requests.clear();
    EXPECT_EQ(act("Stoneweaver0/ResetFactoryDefaults", {c.profile}), 0u);
    EXPECT_EQ(status().first, 239u);
    ASSERT_EQ(profile_fw().factory_requests.size(), 1u);
    EXPECT_EQ(profile_fw().factory_requests[0].profile_id, c.id) << (c.profile ? c.profile : "none");
    EXPECT_EQ(profile_fw().factory_requests[0].all_profiles, c.all) << (c.profile ? c.profile : "none");
  }
  // A hexadecimal text passes the integer rule but is no decimal value.
  profile_fw().factory_requests.clear();
  EXPECT_EQ(act("Stoneweaver0/ResetFactoryDefaults", {"0x10"}), 1u);
  EXPECT_EQ(status().first, 6u);
  EXPECT_TRUE(profile_fw().factory_requests.empty());
  // Plain success does not confirm the reset.
  profile_fw().factory_status = 0;
  EXPECT_EQ(act("Stoneweaver0/ResetFactoryDefaults"), 1u);
  EXPECT_EQ(status().first, 339u);
}

TEST_F(EraseTest, FactoryResetIsNotOfferedOnTheOlderGenerations) {
  start("sw3");
  EXPECT_EQ(act("Stoneweaver0/ResetFactoryDefaults"), 1u);
  EXPECT_EQ(status().first, 338u);
  EXPECT_TRUE(profile_fw().factory_requests.empty());
}

}  // namespace
}  // namespace vexo::test

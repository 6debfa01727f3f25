// Logout, DeleteTarget and DeleteTargetPortal on a target that AddTarget made
// and the firmware logged in: the guards, the three logout tries, and what
// goes with a deleted target (its sessions' handles too).
#include <gtest/gtest.h>

#include <string>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "sim/iscsi/target_state.h"

namespace vexo::test {
namespace {

const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kTarget0 = kLhba + "/Target0";
constexpr const char* kDisk = "iqn.2026-01.net.sim:disk0";

class Logout : public IscsiBackendTest {
 protected:
  void SetUp() override {
    IscsiBackendTest::SetUp();
    ASSERT_EQ(act(kLhba + "/AddTarget", {kDisk, "192.168.10.20"}), 0u) << status().second;
    ASSERT_TRUE(exists(kTarget0 + "/Session0"));
  }
  u32 count(u8 opcode) const {
    u32 n = 0;
    for (const auto* e : sim->commands()) n += e->subsystem() == 6 && e->opcode() == opcode;
    return n;
  }
  hm_node* target() const { return get_first_instance(lhba(), "Target"); }
};

TEST_F(Logout, LogsOutTheFirstSessionAndEndsItsPersistence) {
  ASSERT_EQ(act(kTarget0 + "/Logout"), 0u) << status().second;
  EXPECT_FALSE(exists(kTarget0 + "/Session0"));
  EXPECT_EQ(fw_iscsi().session_count, 0u);
  EXPECT_EQ(fw_iscsi().persistent_count, 0u);
  const std::string lines = saved("savetgt.txt");
  EXPECT_NE(lines.find(std::string(kDisk) + ",192.168.10.20,3260,,"), std::string::npos) << "the static line stays";
  EXPECT_EQ(lines.find(std::string(kDisk) + ",192.168.10.20,3260,0,"), std::string::npos) << lines;
  EXPECT_EQ(act(kTarget0 + "/Logout"), 1u);
  EXPECT_EQ(last_code(), 174u);
}

TEST_F(Logout, Refusals) {
  EXPECT_EQ(act(kTarget0 + "/Logout", {"5"}), 1u);
  EXPECT_EQ(last_code(), 20u);
  fw_iscsi().sessions[0].flags |= kSessionBoot;  // iSCSIBoot reads the firmware's mark
  sim->clear_journal();
  EXPECT_EQ(act(kTarget0 + "/Logout"), 1u);
  EXPECT_EQ(last_code(), 126u);
  EXPECT_EQ(count(24), 0u);
}

TEST_F(Logout, ThreeFailedTriesLeaveEverythingInPlace) {
  sim->fail_command(6, 24, 1, 0);
  sim->clear_journal();
  EXPECT_NE(act(kTarget0 + "/Logout"), 0u);
  EXPECT_EQ(count(24), 3u);
  EXPECT_TRUE(exists(kTarget0 + "/Session0/Connection0"));
  EXPECT_EQ(fw_iscsi().persistent_count, 1u);
}

TEST_F(Logout, DeleteTargetWaitsForTheLogoutThenTakesEverything) {
  EXPECT_EQ(act(kLhba + "/DeleteTarget", {"0"}), 1u);
  EXPECT_EQ(last_code(), 34u);
  EXPECT_TRUE(exists(kTarget0));
  EXPECT_EQ(act(kLhba + "/DeleteTarget", {"3"}), 1u);
  EXPECT_EQ(last_code(), 20u);

  // The firmware closes the session on its own: the deletion may go on, and
  // the closed session's handles go with the target.
  fw_iscsi().sessions[0].state = 0x20;
  const u32 before = vexo_counter;
  ASSERT_EQ(act(kLhba + "/DeleteTarget", {"0"}), 0u) << status().second;
  EXPECT_FALSE(exists(kTarget0));
  EXPECT_LT(vexo_counter, before) << "the session's and connection's node_handles were freed";
  EXPECT_EQ(saved("savetgt.txt").find(kDisk), std::string::npos);
  EXPECT_EQ(fw_iscsi().persistent_count, 0u) << "the closed session's entry went first";
}

TEST_F(Logout, ASessionTheFirmwareReportsLoginFailedCountsAsClosed) {
  fw_iscsi().sessions[0].state = 0x100;  // "Login failed", in the firmware's letter case
  EXPECT_EQ(get(kTarget0 + "/Session0/SessionStatus"), "Login failed");
  ASSERT_EQ(act(kLhba + "/DeleteTarget", {"0"}), 0u) << status().second;
  EXPECT_FALSE(exists(kTarget0));
}

TEST_F(Logout, DeleteTargetPortalOnlyWithoutASessionToIt) {
  ASSERT_EQ(act(kTarget0 + "/AddTargetPortal", {"192.168.10.30", "3261"}), 0u) << status().second;
  EXPECT_EQ(act(kTarget0 + "/DeleteTargetPortal", {"0"}), 1u);
  EXPECT_EQ(last_code(), 34u);
  ASSERT_EQ(act(kTarget0 + "/DeleteTargetPortal", {"1"}), 0u) << status().second;
  EXPECT_FALSE(exists(kTarget0 + "/TargetPortal1"));
  EXPECT_EQ(saved("savetgt.txt").find("192.168.10.30"), std::string::npos);
  EXPECT_TRUE(exists(kTarget0 + "/TargetPortal0"));
}

// Targets the firmware has not logged in to: AddTarget and AddTargetPortal
// made their persistent entries, and no session was read back.
class NeverLoggedIn : public IscsiBackendTest {
 protected:
  void SetUp() override {
    IscsiBackendTest::SetUp();
    vexo::sim::iscsi_network(controller(), 0).auto_login = false;
  }
  void add_with_two_portals(const std::string& name = kDisk) {
    ASSERT_EQ(act(kLhba + "/AddTarget", {name.c_str(), "192.168.10.20"}), 0u) << status().second;
    ASSERT_EQ(act(kTarget0 + "/AddTargetPortal", {"192.168.10.30", "3261"}), 0u) << status().second;
    ASSERT_FALSE(exists(kTarget0 + "/Session0"));
    ASSERT_EQ(fw_iscsi().persistent_count, 2u);
  }
};

TEST_F(NeverLoggedIn, ADeletedTargetTakesEveryPersistentEntryAndStaysDeleted) {
  // More entries than the firmware's table holds, if any were left behind.
  for (int round = 0; round < 5; ++round) {
    const std::string name = "iqn.2026-01.net.sim:gone" + std::to_string(round);
    SCOPED_TRACE(name);
    add_with_two_portals(name);
    ASSERT_EQ(act(kLhba + "/DeleteTarget", {"0"}), 0u) << status().second;
    EXPECT_EQ(fw_iscsi().persistent_count, 0u);
    EXPECT_FALSE(exists(kTarget0));
    EXPECT_EQ(saved("savetgt.txt").find(name), std::string::npos);
  }
  add_with_two_portals();
  ASSERT_EQ(act(kLhba + "/DeleteTarget", {"0"}), 0u) << status().second;
  VEXO_exit();
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_FALSE(exists(kTarget0)) << "nothing of it left in the firmware to bring it back";
  EXPECT_EQ(saved("savetgt.txt").find(kDisk), std::string::npos);
}

TEST_F(NeverLoggedIn, ADeletedPortalTakesItsPersistentEntryAlone) {
  add_with_two_portals();
  ASSERT_EQ(act(kTarget0 + "/DeleteTargetPortal", {"1"}), 0u) << status().second;
  ASSERT_EQ(fw_iscsi().persistent_count, 1u);
  EXPECT_EQ(fw_iscsi().persistent[0].port, 3260) << "portal 0's entry stays";
  EXPECT_EQ(saved("savetgt.txt").find("192.168.10.30"), std::string::npos);
}

// Without an instance number no portal is named: nothing is deleted, even
// with no session to guard the first portal.
TEST_F(Logout, DeleteTargetPortalNeedsItsInstanceNumber) {
  fw_iscsi().sessions[0].state = 0x20;
  const std::string lines = saved("savetgt.txt");
  sim->clear_journal();
  EXPECT_EQ(act(kTarget0 + "/DeleteTargetPortal"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{20, "Invalid instance number. Please use valid instance number."}));
  EXPECT_TRUE(exists(kTarget0 + "/TargetPortal0"));
  EXPECT_EQ(saved("savetgt.txt"), lines);
  EXPECT_EQ(count(28), 0u) << "no persistent entry deleted";
}

}  // namespace
}  // namespace vexo::test

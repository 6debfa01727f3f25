// Targets from the firmware's own table: the static ones its persistent
// entries name and the discovered ones, their portal groups read within the
// record, names a peer chose checked before they are kept; and the digest
// guards of a target's login options.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/firmware_targets.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/target_nodes.h"
#include "hierarchy/iscsi/builders.h"
#include "sim/iscsi/target_state.h"

namespace vexo::test {
namespace {

const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kTarget0 = kLhba + "/Target0";

class FirmwareTargets : public IscsiBackendTest {
 protected:
  // Runs the table read for function 0 with its real function index and port number. The tests
  // pass kind 0 for the static targets and kind 1 for the discovered ones. The six scratch buffers
  // start out zeroed on each call, so nothing is carried from one load to the next through them.
  u32 load(u32 kind) {
    char scratch[6][256] = {};
    const u32 index = function(0)->u.group->handle->function_index;
    return get_all_targets(lhba(), index, 0, static_cast<u8>(get_phba_port_number(function(0))), kind, nullptr,
                           nullptr, scratch);
  }
  vexo::sim::IscsiNetwork& network() { return vexo::sim::iscsi_network(controller(), 0); }
  // The persistent entries of AddTarget, without the targets in the tree.
  void entries_only() {
    // AddTarget and AddTargetPortal are used only for what they leave in the firmware: one target
    // with two portals. The nodes they made are then deleted, so whatever a later load shows in
    // the tree came from the firmware's records.
    ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
    ASSERT_EQ(act(kTarget0 + "/AddTargetPortal", {"192.168.10.22", "3262"}), 0u) << status().second;
    while (hm_node* t = get_first_instance(lhba(), "Target")) vexo::iscsi::delete_target(t);
    // The saved file goes as well; otherwise a line found in it after a load could be one that
    // AddTarget wrote.
    std::filesystem::remove(root.path("/scratch/Quorix/savetgt.txt"));
  }
};

TEST_F(FirmwareTargets, StaticTargetsWithEveryPortalGroup) {
  entries_only();
  ASSERT_EQ(load(0), 0u) << status().second;
  EXPECT_EQ(get(kTarget0 + "/TargetISCSIName"), "iqn.2026-01.net.sim:disk0");
  EXPECT_EQ(get(kTarget0 + "/TargetType"), "Static");
  EXPECT_EQ(get(kTarget0 + "/TargetPortal0/TargetIPAddress"), "192.168.10.20");
  EXPECT_EQ(get(kTarget0 + "/TargetPortal1/TargetIPAddress"), "192.168.10.22");
  EXPECT_EQ(get(kTarget0 + "/TargetPortal1/TargetPortNumber"), "3262");
  EXPECT_EQ(get(kTarget0 + "/TargetPortal1/PortalGroupTag"), "2");
  const std::string lines = saved("savetgt.txt");
  EXPECT_NE(lines.find("disk0,192.168.10.22,3262,,"), std::string::npos) << lines;
  // The second load meets the same two portals already in the tree. It has to match them to the
  // existing nodes, or it would add TargetPortal2 or a second target.
  ASSERT_EQ(load(0), 0u);
  EXPECT_FALSE(exists(kTarget0 + "/TargetPortal2")) << "known portals are left alone";
  EXPECT_FALSE(exists(kLhba + "/Target1"));
}

TEST_F(FirmwareTargets, EachTargetsLineEndsInItsOwnPersistence) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  // Switched between the two AddTarget calls, so that the entries of disk0 and vault differ in
  // persistence. disk0 comes first on purpose: a value left over from it would show up at the end
  // of vault's line.
  network().auto_login = false;
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:vault", "192.168.10.21"}), 0u) << status().second;
  while (hm_node* t = get_first_instance(lhba(), "Target")) vexo::iscsi::delete_target(t);
  std::filesystem::remove(root.path("/scratch/Quorix/savetgt.txt"));
  ASSERT_EQ(load(0), 0u) << status().second;
  const std::string lines = saved("savetgt.txt");
  const size_t disk = lines.find("disk0,192.168.10.20,3260,,"), vault = lines.find("vault,192.168.10.21,3260,,");
  ASSERT_NE(disk, std::string::npos) << lines;
  ASSERT_NE(vault, std::string::npos) << lines;
  // Takes the five characters before the line's newline, the length of ",True". For vault a comma
  // directly before the newline means that the last field is empty.
  EXPECT_EQ(lines.substr(lines.find('\n', disk) - 5, 5), ",True");
  EXPECT_EQ(lines[lines.find('\n', vault) - 1], ',') << "no persistence of the target before";
}

TEST_F(FirmwareTargets, CountsBeyondTheRecordAreNotRead) {
  entries_only();
  // Both counts are far above the two portals and the few targets that exist. The load reports a
  // failure for the ids that name nothing, but the target and portals it could read stay in the
  // tree.
  network().reported_group_count = 5000;
  network().reported_target_count = 1u << 30;
  EXPECT_NE(load(0), 0u) << "ids past the real ones name no target";
  EXPECT_TRUE(exists(kTarget0 + "/TargetPortal1"));
  EXPECT_FALSE(exists(kTarget0 + "/TargetPortal2"));
}

TEST_F(FirmwareTargets, AShortRecordLengthStillGetsTheRecordsRoom) {
  entries_only();
  // The reply claims 2 bytes and fills in nothing, so the caller sees a record with an empty name.
  // That counts as no target rather than as an error, and the load still returns 0.
  sim->on(6, 32, [](vexo::sim::Command& c) { c.actual_length = 2; });  // and nothing written
  EXPECT_EQ(load(0), 0u) << status().second;
  EXPECT_FALSE(exists(kTarget0)) << "a record without name names no target";
}

// A name that would break a saved line is left out; other characters a peer
// chose are kept.
TEST_F(FirmwareTargets, DiscoveredNamesMustFitASavedLine) {
  network().remote[0].discovered = true;
  network().remote[1].discovered = true;
  // The underscore is refused when a user sets the initiator's own name, but is accepted here
  // because it does no harm to a comma-separated line.
  std::snprintf(network().remote[0].name, sizeof network().remote[0].name, "iqn.2026-01.net.sim:disk_0");
  // The comma would shift the fields of the saved line, and the newline would start a second line
  // reading "forged".
  std::snprintf(network().remote[1].name, sizeof network().remote[1].name, "iqn.2026-01.net.sim:a,b\nforged");
  ASSERT_EQ(load(1), 0u) << status().second;
  EXPECT_EQ(get(kTarget0 + "/TargetISCSIName"), "iqn.2026-01.net.sim:disk_0");
  EXPECT_EQ(get(kTarget0 + "/TargetType"), "Discovered");
  EXPECT_FALSE(exists(kLhba + "/Target1"));
  EXPECT_EQ(saved("savetgt.txt").find("forged"), std::string::npos);
}

TEST_F(FirmwareTargets, APortalThatCannotBeMadeLeavesTheUsersTarget) {
  network().remote[0].discovered = true;
  hm_node* mine = add_target("iqn.2026-01.net.sim:disk0", "192.168.10.50");
  // add_target made portal 0, so k from 1 to 63 fills the target up to TargetPortal63, 64 portals
  // in all. The discovered disk0 has the same name at another address and would need one more.
  for (int k = 1; k < 64; ++k) {
    hm_node* p = initialize_TargetPortal(mine, nullptr, nullptr, nullptr);
    ASSERT_NE(p, nullptr);
    set_prop_val(p, "TargetIPAddress", "192.168.11.%d", k);
    set_prop_val(p, "TargetPortNumber", "3260");
  }
  // The session shows whether the failed portal led to the whole target being deleted, as might be
  // right for a target the load had just created itself.
  add_session(mine, "0001", "iqn.vd", "Open", "192.168.10.50", "3260");
  ASSERT_EQ(load(1), 0u) << status().second;
  EXPECT_TRUE(exists(kTarget0 + "/Session0")) << "the user's target and its session stay";
  EXPECT_TRUE(exists(kTarget0 + "/TargetPortal63"));
}

TEST_F(FirmwareTargets, TheTargetRefreshAlwaysSucceeds) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  u32 tag = 0;
  ASSERT_TRUE(find(kTarget0, &tag));
  // The firmware command behind the refresh fails, yet group_Target returns 0 and the session node
  // it could not refresh is kept.
  sim->fail_command(6, 29, 1, 0);
  EXPECT_EQ(group_Target(get_first_instance(lhba(), "Target")), 0u);
  EXPECT_TRUE(exists(kTarget0 + "/Session0"));
}

TEST_F(FirmwareTargets, DigestGuards) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  const std::string o = kTarget0 + "/TargetLoginOptions";
  EXPECT_EQ(set(o + "/HeaderParam", "Preferred"), 1u);
  EXPECT_EQ(last_code(), 193u);
  // The lower-case spelling is refused too, so the guard cannot depend on the exact case of the
  // value.
  EXPECT_EQ(set(o + "/DataParam", "preferred"), 1u);
  EXPECT_EQ(last_code(), 193u);
  // The order matters: the digest has to be CRC32C before its parameter may become Preferred, and
  // from then on the digest cannot go back to None. The two directions have their own codes, 193
  // and 194.
  ASSERT_EQ(set(o + "/HeaderDigest", "CRC32C"), 0u) << status().second;
  ASSERT_EQ(set(o + "/HeaderParam", "Preferred"), 0u) << status().second;
  EXPECT_EQ(set(o + "/HeaderDigest", "None"), 1u);
  EXPECT_EQ(last_code(), 194u);
  EXPECT_EQ(get(o + "/HeaderDigest"), "CRC32C");
}

}  // namespace
}  // namespace vexo::test

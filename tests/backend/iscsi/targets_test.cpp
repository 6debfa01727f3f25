// Static targets end to end on the simulated adapter: AddTarget makes the
// Target, its first portal, the saved lines and the persistent entry, and the
// firmware's own login comes back as Session0 with its Connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/adapter/node_handle.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/target_nodes.h"
#include "sim/iscsi/target_state.h"

namespace vexo::test {
namespace {

// Targets and portals are added and deleted through the same actions a user calls, and each test
// then compares up to three places: the node tree, the saved lines in savetgt.txt and the
// simulated firmware. AddTarget comes first in most tests, because Target0, TargetPortal0 and
// Session0 exist as a result of it. Refusals are judged by the return value of 1 together with
// last_code(), and by the saved file staying as it was. The deletion test builds its nodes
// directly and counts freed records instead.
const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kTarget0 = kLhba + "/Target0";
constexpr const char* kDisk = "iqn.2026-01.net.sim:disk0";
constexpr const char* kDiskAddress = "192.168.10.20";

class Targets : public IscsiBackendTest {
 protected:
  u32 opcodes(u8 subsystem, u8 opcode) const {
    u32 n = 0;
    // The comparison binds tighter than the addition, so each journal entry adds 1 when both its
    // subsystem and opcode match and 0 otherwise.
    for (const auto* e : sim->commands()) n += e->subsystem() == subsystem && e->opcode() == opcode;
    return n;
  }
};

TEST_F(Targets, AddTargetMakesTheStaticTargetItsPortalAndTheFirmwaresSession) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {kDisk, kDiskAddress}), 0u) << status().second;
  EXPECT_EQ(get(kTarget0 + "/TargetISCSIName"), kDisk);
  EXPECT_EQ(get(kTarget0 + "/TargetType"), "Static");
  EXPECT_EQ(get(kTarget0 + "/TargetPortal0/TargetIPAddress"), kDiskAddress);
  EXPECT_EQ(get(kTarget0 + "/TargetPortal0/TargetPortNumber"), "3260");
  EXPECT_EQ(get(kTarget0 + "/TargetPortal0/PortalGroupTag"), "0");
  // The session checked below is therefore the firmware's own work: the library sends the
  // persistent entry once, as 6/27, and no 6/23.
  EXPECT_EQ(opcodes(6, 23), 0u) << "adding a target sends no login";
  EXPECT_EQ(opcodes(6, 27), 1u);
  EXPECT_EQ(fw_iscsi().persistent_count, 1u);
  ASSERT_TRUE(exists(kTarget0 + "/Session0/Connection0"));
  EXPECT_EQ(get(kTarget0 + "/Session0/SessionStatus"), "Open");
  EXPECT_EQ(get(kTarget0 + "/Session0/Persistent"), "True");
  EXPECT_EQ(get(kTarget0 + "/Session0/ISIDQualifier"), "0000");
  EXPECT_EQ(get(kTarget0 + "/Session0/Connection0/DestinationIPAddress"), kDiskAddress);
  EXPECT_EQ(get(kTarget0 + "/Session0/Connection0/DestinationPortNumber"), "3260");
  EXPECT_EQ(get(kTarget0 + "/Session0/Connection0/Status"), "Logged-in");
  EXPECT_EQ(get(kTarget0 + "/ETO"), "60") << "the session's time-out, the controller default";
  const std::string lines = saved("savetgt.txt");
  // One AddTarget leaves two different lines for the same name, address and port. They differ in
  // the field after the port, empty in one and 0 in the other, so neither search can be met by the
  // other's line.
  EXPECT_NE(lines.find(std::string(",") + kDisk + "," + kDiskAddress + ",3260,,"), std::string::npos) << lines;
  EXPECT_NE(lines.find(std::string(",") + kDisk + "," + kDiskAddress + ",3260,0,"), std::string::npos) << lines;
}

TEST_F(Targets, RefusedTargetsAndPortals) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {kDisk, kDiskAddress}), 0u) << status().second;
  struct Case {
    const char* what;
    std::string action;
    std::vector<const char*> params;
    u32 code;
  };
  // Duplicates are found by meaning and not by spelling: the name matches in upper case too, and
  // 0xCBC is 12*256 + 11*16 + 12 = 3260, the port already there. Commas, line breaks and control
  // characters would break the one-line, comma-separated form of the saved file, so they are
  // refused with 6.
  const Case cases[] = {
      {"the same name again", kLhba + "/AddTarget", {"IQN.2026-01.NET.SIM:DISK0", "192.168.10.30"}, 21},
      {"IPv6 on sw3", kLhba + "/AddTarget", {"iqn.2026-01.net.sim:six", "fe80::1"}, 330},
      {"a comma in the name", kLhba + "/AddTarget", {"iqn.2026-01.net.sim:a,b", "192.168.10.30"}, 6},
      {"a line feed in the name", kLhba + "/AddTarget", {"iqn.2026-01.net.sim:a\nb", "192.168.10.30"}, 6},
      {"a carriage return in the name", kLhba + "/AddTarget", {"iqn.2026-01.net.sim:a\rb", "192.168.10.30"}, 6},
      {"a control character in the name", kLhba + "/AddTarget", {"iqn.2026-01.net.sim:a\x01" "b", "192.168.10.30"}, 6},
      {"the same portal again", kTarget0 + "/AddTargetPortal", {kDiskAddress, "3260"}, 214},
      {"the same portal in hex", kTarget0 + "/AddTargetPortal", {kDiskAddress, "0xCBC"}, 214},
      {"IPv6 portal on sw3", kTarget0 + "/AddTargetPortal", {"fe80::1"}, 330},
      {"an address past its field", kTarget0 + "/AddTargetPortal", {"192.168.10.2000"}, 6},
      {"no address at all", kLhba + "/AddTarget", {"iqn.2026-01.net.sim:bad", "192.168.10.300"}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file is read anew for each case, so a refusal that wrote a line shows up under its own
    // trace.
    const std::string before = saved("savetgt.txt");
    u32 r = 0;
    // The parameters go to act as a braced list, which can't be made from a vector, so each length
    // is written out. A case with another number of parameters would leave r at 0 and fail the
    // check for 1.
    if (c.params.size() == 1) r = act(c.action, {c.params[0]});
    if (c.params.size() == 2) r = act(c.action, {c.params[0], c.params[1]});
    EXPECT_EQ(r, 1u);
    EXPECT_EQ(last_code(), c.code) << status().second;
    EXPECT_EQ(saved("savetgt.txt"), before);
  }
  EXPECT_FALSE(exists(kLhba + "/Target1"));
  EXPECT_FALSE(exists(kTarget0 + "/TargetPortal1"));
}

TEST_F(Targets, APortIsKeptAndSavedAsOneDecimalNumber) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {kDisk, kDiskAddress, "0x1000"}), 0u) << status().second;
  EXPECT_EQ(get(kTarget0 + "/TargetPortal0/TargetPortNumber"), "4096");
  // The leading zero doesn't make the port octal: "03260" stays 3260, where an octal reading would
  // give 1712.
  ASSERT_EQ(act(kTarget0 + "/AddTargetPortal", {"192.168.10.31", "03260"}), 0u) << status().second;
  EXPECT_EQ(get(kTarget0 + "/TargetPortal1/TargetPortNumber"), "3260");
  const std::string lines = saved("savetgt.txt");
  EXPECT_NE(lines.find(std::string(kDisk) + "," + kDiskAddress + ",4096,,"), std::string::npos) << lines;
  EXPECT_NE(lines.find(std::string(kDisk) + ",192.168.10.31,3260,,"), std::string::npos) << lines;
  // The parameter is the portal's index, here TargetPortal1. The line can be found again because
  // node and file hold the same decimal form of the port, whatever spelling was given.
  ASSERT_EQ(act(kTarget0 + "/DeleteTargetPortal", {"1"}), 0u) << status().second;
  EXPECT_EQ(saved("savetgt.txt").find("192.168.10.31"), std::string::npos) << "the delete finds its line";
}

TEST_F(Targets, Sw3RefusesATargetPast127) {
  // Names t0 to t127 make 128 targets, the most sw3 takes, so the AddTarget that follows is the
  // 129th and is refused with 175.
  for (int k = 0; k < 128; ++k) ASSERT_NE(add_target("iqn.2026-01.net.sim:t" + std::to_string(k)), nullptr);
  EXPECT_EQ(act(kLhba + "/AddTarget", {kDisk, kDiskAddress}), 1u);
  EXPECT_EQ(last_code(), 175u);
}

TEST_F(Targets, AFailingPersistentEntryKeepsTheTargetItsPortalAndItsLine) {
  // The failure of 6/27 makes the action return 1, but nothing is rolled back: a caller that sees
  // the error still finds the target in the tree and in the saved file.
  sim->fail_command(6, 27, 1, 0);
  EXPECT_EQ(act(kLhba + "/AddTarget", {kDisk, kDiskAddress}), 1u);
  EXPECT_TRUE(exists(kTarget0 + "/TargetPortal0"));
  EXPECT_NE(saved("savetgt.txt").find(std::string(kDisk) + "," + kDiskAddress + ",3260,,"), std::string::npos);
}

TEST_F(Targets, ADeletedTargetTakesTheHandlesOfItsSessionsAndConnections) {
  // The same tree twice, once with the handles a login hangs on the session
  // and its connection: deleting it frees exactly those two more records.
  auto freed_by_delete = [&](bool handles) {
    hm_node* t = add_target("iqn.2026-01.net.sim:gone", kDiskAddress);
    hm_node* s = add_session(t, "0001", "iqn.vd", "Closed", kDiskAddress, "3260");
    if (handles) {
      // Session and connection each get a record of their own, since the delete has to free two
      // and not one shared record twice.
      s->u.group->handle = vexo::adapter::new_node_handle(0);
      get_first_instance(s, "Connection")->u.group->handle = vexo::adapter::new_node_handle(0);
    }
    // Taken after the tree is built, so the fall of the counter up to the return is the work of
    // delete_target alone.
    const i32 before = vexo_counter;
    EXPECT_EQ(vexo::iscsi::delete_target(t), 0u);
    return before - vexo_counter;
  };
  // The run without handles gives the baseline, which spares the test from knowing how many
  // records a bare tree holds.
  const i32 plain = freed_by_delete(false);
  EXPECT_EQ(freed_by_delete(true), plain + 2);
}

// A target's name has only the limits of its length and of the saved line
// that holds it: characters outside the iSCSI name rules are kept as given.
TEST_F(Targets, NamesBeyondTheIscsiNameCharactersAreAdded) {
  // Earlier targets stay in place, so the three names land on Target0, Target1 and Target2 in
  // turn.
  int k = 0;
  for (const char* name : {"iqn.2026-01.net.sim:disk_9", "iqn.2026-01.net.sim:disk 9", "iqn.2026-01.net.sim:d/9+x"}) {
    SCOPED_TRACE(name);
    const std::string target = kLhba + "/Target" + std::to_string(k++);
    ASSERT_EQ(act(kLhba + "/AddTarget", {name, kDiskAddress}), 0u) << status().second;
    EXPECT_EQ(get(target + "/TargetISCSIName"), name);
    EXPECT_NE(saved("savetgt.txt").find(std::string(",") + name + "," + kDiskAddress + ",3260,,"), std::string::npos);
  }
}

}  // namespace
}  // namespace vexo::test

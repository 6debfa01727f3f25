// Static targets end to end on the simulated adapter: AddTarget makes the
// Target, its first portal, the saved lines and the persistent entry, and the
// firmware's own login comes back as Session0 with its Connection.
#include <gtest/gtest.h>

#include <string>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/target_nodes.h"
#include "sim/iscsi/target_state.h"

namespace vexo::test {
namespace {

const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kTarget0 = kLhba + "/Target0";
constexpr const char* kDisk = "iqn.2026-01.net.sim:disk0";
constexpr const char* kDiskAddress = "192.168.10.20";

class Targets : public IscsiBackendTest {
 protected:
  u32 opcodes(u8 subsystem, u8 opcode) const {
    u32 n = 0;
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
  EXPECT_NE(lines.find(std::string(",") + kDisk + "," + kDiskAddress + ",3260,,"), std::string::npos) << lines;
  EXPECT_NE(lines.find(std::string(",") + kDisk + "," + kDiskAddress + ",3260,0,"), std::string::npos) << lines;
}

}  // namespace
}  // namespace vexo::test

// The iSCSIBoot property of a session that AddTarget logged in: the
// firmware's boot mark and, on Tarquel, the boot target kept in region 3 of
// the port's iSCSI flash (and region 2 with mutual CHAP); what logout and the
// deletion of the target do with them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/iscsi/iscsi_backend_fixture.h"
#include "sim/maintenance/maintenance_firmware.h"
#include "transport/records/iscsi_flash_records.h"

namespace vexo::test {
namespace {

const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kTarget0 = kLhba + "/Target0";
const std::string kBoot = kTarget0 + "/Session0/iSCSIBoot";
constexpr const char* kDisk = "iqn.2026-01.net.sim:disk0";
using Bytes = std::vector<u8>;

class BootSession : public IscsiBackendTest {
 protected:
  std::string_view fixture() const override { return "tarquel-iscsi"; }
  void SetUp() override {
    IscsiBackendTest::SetUp();
    ASSERT_EQ(act(kLhba + "/AddTarget", {kDisk, "192.168.10.20"}), 0u) << status().second;
    ASSERT_TRUE(exists(kTarget0 + "/Session0"));
    factory = region(kBootTargetRegion);
    factory_chap = region(kInitiatorChapRegion);
    ASSERT_FALSE(factory.empty());
  }
  Bytes& region(u32 n, u8 port = 0) {
    return vexo::sim::maintenance(controller()).objects[vexo::sim::iscsi_region_object(port, n)];
  }
  // The TLV area of a region as the firmware holds it.
  Bytes area(u32 n) {
    const Bytes& r = region(n);
    return Bytes(r.begin() + sizeof(iscsi_region), r.end());
  }
  u32 count(u8 subsystem, u8 opcode) const {
    u32 n = 0;
    for (const auto* e : sim->commands()) n += e->subsystem() == subsystem && e->opcode() == opcode;
    return n;
  }
  session_params& fw_session() { return fw_iscsi().sessions[0]; }
  void use_mutual_chap() {
    login_connection_options& c = fw_session().connection;
    c.chap = 1;
    c.mutual_chap = 1;
    std::memcpy(c.initiator_chap_name, "iqn.vd.chap", 11);
    c.initiator_chap_name_length = 11;
    std::memcpy(c.initiator_chap_secret, "initsecret0042", 14);
    c.initiator_chap_secret_length = 14;
    std::memcpy(c.target_chap_name, "vault", 5);
    c.target_chap_name_length = 5;
    std::memcpy(c.target_chap_secret, "targsecret0042", 14);
    c.target_chap_secret_length = 14;
  }
  Bytes factory, factory_chap;
};

TEST_F(BootSession, MarkedAsBootTheRegionHoldsItsTarget) {
  EXPECT_EQ(get(kBoot), "False");
  ASSERT_EQ(set(kBoot, "True"), 0u) << status().second;
  EXPECT_TRUE(fw_session().flags & kSessionBoot);
  EXPECT_EQ(get(kBoot), "True");

  // Region 3: the boot code's own TLV, then this session's target, padded.
  const Bytes a = area(kBootTargetRegion);
  ASSERT_EQ(a.size() % 4, 0u);
  const size_t own = 9;  // the factory region's settings TLV
  EXPECT_EQ(Bytes(a.begin(), a.begin() + own), Bytes(factory.begin() + 16, factory.begin() + 16 + own));
  const size_t record = 29 + 4 + std::strlen(kDisk);
  ASSERT_GE(a.size(), own + record + 3);
  EXPECT_EQ(a[own], kTlvBootTarget);
  EXPECT_EQ(a[own + 1] | a[own + 2] << 8, static_cast<int>(record));
  EXPECT_EQ(Bytes(a.begin() + own + 27, a.begin() + own + 31), (Bytes{192, 168, 10, 20}));
  EXPECT_EQ(std::string(a.begin() + own + 31, a.begin() + own + 31 + std::strlen(kDisk)), kDisk);
  EXPECT_EQ(Bytes(a.begin() + own + record, a.begin() + own + record + 3), (Bytes{0, 0, 0}));
  EXPECT_EQ(Bytes(region(kBootTargetRegion).begin(), region(kBootTargetRegion).begin() + 4),
            Bytes(factory.begin(), factory.begin() + 4))
      << "header words stay as read";
  EXPECT_EQ(region(kInitiatorChapRegion), factory_chap) << "without mutual CHAP region 2 stays";

  // The same value again sends nothing.
  sim->clear_journal();
  EXPECT_EQ(set(kBoot, "true"), 0u);
  EXPECT_EQ(sim->commands().size(), 0u);

  // Marking it a second time leaves one boot target in the region.
  fw_session().flags &= ~kSessionBoot;
  EXPECT_EQ(get(kBoot), "False");
  ASSERT_EQ(set(kBoot, "True"), 0u) << status().second;
  EXPECT_EQ(area(kBootTargetRegion), a);

  ASSERT_EQ(set(kBoot, "False"), 0u) << status().second;
  EXPECT_FALSE(fw_session().flags & kSessionBoot);
  EXPECT_EQ(region(kBootTargetRegion), factory);
}

TEST_F(BootSession, LogoutIsRefusedAndTheDeletedTargetTakesItsTlv) {
  ASSERT_EQ(set(kBoot, "True"), 0u) << status().second;
  ASSERT_NE(region(kBootTargetRegion), factory);
  EXPECT_EQ(act(kTarget0 + "/Logout"), 1u);
  EXPECT_EQ(last_code(), 126u);

  fw_session().state = 0x20;  // the firmware closed the session
  ASSERT_EQ(act(kLhba + "/DeleteTarget", {"0"}), 0u) << status().second;
  EXPECT_FALSE(exists(kTarget0));
  EXPECT_EQ(region(kBootTargetRegion), factory);
}

TEST_F(BootSession, MutualChapKeepsTheInitiatorInRegionTwoAndNeverInTheLog) {
  use_mutual_chap();
  vexo_debug_level = 6;
  ASSERT_EQ(set(kBoot, "True"), 0u) << status().second;
  const Bytes chap = area(kInitiatorChapRegion);
  const std::string text(chap.begin(), chap.end());
  EXPECT_NE(text.find("\x02\x0c\x00\x03iqn.vd.chap", 0, 15), std::string::npos);
  EXPECT_NE(text.find("\x03\x0f\x00\x03initsecret0042", 0, 18), std::string::npos);
  const Bytes boot = area(kBootTargetRegion);
  EXPECT_NE(std::string(boot.begin(), boot.end()).find("targsecret0042"), std::string::npos);

  fw_session().state = 0x20;
  ASSERT_EQ(act(kLhba + "/DeleteTarget", {"0"}), 0u) << status().second;
  vexo_debug_level = 0;
  EXPECT_EQ(region(kInitiatorChapRegion), factory_chap) << "the CHAP TLVs went with the boot target";
  const std::string log = root.read("/tmp/vexo2d.log");
  EXPECT_NE(log.find("VEXO_write_iscsi_region"), std::string::npos) << "the log was written";
  for (const char* secret : {"initsecret0042", "targsecret0042"}) EXPECT_EQ(log.find(secret), std::string::npos);
}

TEST_F(BootSession, ARegionThatCannotBeEditedRefusesTheBootTarget) {
  struct Case {
    const char* what;
    Bytes region3;
  };
  Bytes empty = factory;
  empty.resize(sizeof(iscsi_region));
  std::memset(empty.data() + 4, 0, 4);
  Bytes past = factory;
  past[16 + 1] = 40;  // the first TLV's length passes the area
  for (const Case& c : std::vector<Case>{{"an area of length 0", empty},
                                         {"a TLV past its area", past},
                                         {"no end of object in one read", Bytes(40000, 0)}}) {
    region(kBootTargetRegion) = c.region3;
    fw_session().flags &= ~kSessionBoot;
    ASSERT_EQ(get(kBoot), "False") << c.what;
    sim->clear_journal();
    EXPECT_EQ(set(kBoot, "True"), 1u) << c.what;
    EXPECT_EQ(last_code(), 306u) << c.what;
    EXPECT_EQ(count(1, 171), 1u) << c.what;
    EXPECT_EQ(count(1, 172), 0u) << c.what << ": nothing written";
    EXPECT_EQ(region(kBootTargetRegion), c.region3) << c.what;
    EXPECT_TRUE(fw_session().flags & kSessionBoot) << c.what << ": the mark was set before";
  }
}

TEST_F(BootSession, TheFirmwareRefusingTheMark) {
  sim->fail_command(6, 53, 1, 0);
  EXPECT_EQ(set(kBoot, "True"), 1u);
  EXPECT_EQ(last_code(), 258u);
  EXPECT_EQ(region(kBootTargetRegion), factory);
}

// A target added as boot target: the firmware's persistent entry makes its
// session the boot session, and the boot target goes into region 3.
TEST_F(BootSession, ATargetAddedAsBootTargetFillsRegionThree) {
  fw_session().state = 0x20;
  ASSERT_EQ(act(kLhba + "/DeleteTarget", {"0"}), 0u) << status().second;
  fw_iscsi().session_count = 0;  // the firmware forgets the closed session
  ASSERT_EQ(region(kBootTargetRegion), factory);
  ASSERT_EQ(act(kLhba + "/AddTarget", {kDisk, "192.168.10.20", "3260", "True"}), 0u) << status().second;
  EXPECT_TRUE(fw_session().flags & kSessionBoot);
  EXPECT_EQ(get(kBoot), "True");
  const Bytes a = area(kBootTargetRegion);
  EXPECT_NE(std::string(a.begin(), a.end()).find(kDisk), std::string::npos);
  // Cleared, the mark takes the boot target out of region 3 again.
  ASSERT_EQ(set(kBoot, "False"), 0u) << status().second;
  EXPECT_EQ(region(kBootTargetRegion), factory);
}

TEST_F(IscsiBackendTest, OnSw3TheBootMarkIsTheSessionFlagAlone) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {kDisk, "192.168.10.20"}), 0u) << status().second;
  sim->clear_journal();
  ASSERT_EQ(set(kBoot, "True"), 0u) << status().second;
  EXPECT_TRUE(fw_iscsi().sessions[0].flags & kSessionBoot);
  for (const auto* e : sim->commands()) EXPECT_FALSE(e->subsystem() == 1 && (e->opcode() == 171 || e->opcode() == 172));

  // A session the firmware no longer knows fails the read.
  fw_iscsi().session_count = 0;
  u32 r = 0;
  get(kBoot, &r);
  EXPECT_EQ(r, 1u);
}

}  // namespace
}  // namespace vexo::test

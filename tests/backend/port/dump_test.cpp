// What a client configured on a port survives a dump and its restore into a
// freshly started library on a fresh adapter: writable properties and the
// application TLVs, those AddApplicationTLV made and the adapter's own.
#include <gtest/gtest.h>

#include "port_fixture.h"
#include "support/dump_text.h"

namespace vexo::test {
namespace {

using PortDump = PortTest;

TEST_F(PortDump, ConfiguredPortRoundTrips) {
  start("dcbx-peer");
  const std::string tlvs = port(0, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting");
  ASSERT_EQ(run(tlvs, "AddApplicationTLV", {"0", "35078", "0x08", nullptr}), 0u);
  ASSERT_EQ(set(port(0, "DCBX/PFC/AdministratorPFCSetting/PriorityBitMap"), "0x18"), 0u);
  ASSERT_EQ(set(port(0, "DCBX/DCBXPortVars/DCBXMode"), "CEE"), 0u);
  ASSERT_EQ(set(port(1, "LLDP/LocalConfiguration/SystemNameTLV"), "Disabled"), 0u);
  ASSERT_EQ(set(port(0, "PortState"), "Disabled"), 0u);
  const std::string before = dump_writable_text();
  EXPECT_NE(before.find("ApplicationTLV1"), std::string::npos);

  VEXO_exit();
  start("dcbx-peer");
  EXPECT_EQ(restore_text(before), 0u) << status().second;
  EXPECT_EQ(dump_writable_text(), before);
  EXPECT_EQ(pfw(0).dcbx_mode, DCBX_MODE_CEE);
  EXPECT_EQ(static_cast<u16>(pfw(0).dcbx[DCBX_VIEW_ADMIN].v0.body.app[1].protocol_id), 0x8906);
}

// The administrator TLVs the adapter had at start-up go with the dump: a fresh
// start of the same adapter takes them as they stand (no second entry), and
// an adapter without them gets them back.
TEST_F(PortDump, StartUpTlvsReturnOnAnAdapterWithoutThem) {
  start("sw3");
  const std::string before = dump_writable_text();
  const std::string setting = port(0, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting");
  EXPECT_NE(before.find("GROUP|ROOT/" + setting + "/ApplicationTLV0|ROOT/" + setting + "|ROOT/" + setting +
                        "/AddApplicationTLV|1|3260|16|6945\n"),
            std::string::npos)
      << before;

  VEXO_exit();
  start("sw3");
  EXPECT_EQ(restore_text(before), 0u) << status().second;
  const dcbx_cfg_body& table = pfw(0).dcbx[DCBX_VIEW_ADMIN].v0.body;
  EXPECT_EQ(table.app[0].in_use, 1);
  EXPECT_EQ(table.app[1].in_use, 0) << "no second entry";
  EXPECT_EQ(dump_writable_text(), before);

  VEXO_exit();
  load("sw3");
  for (size_t p = 0; p < 2; ++p) {
    dcbx_cfg_params& admin = pfw(p).dcbx[DCBX_VIEW_ADMIN].v0;
    admin.body.app[0].in_use = 0;
    admin.tlv_count = 0;
  }
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(child_groups(setting), std::vector<std::string>{});
  EXPECT_EQ(restore_text(before), 0u) << status().second;
  const dcbx_app_tlv& entry = pfw(0).dcbx[DCBX_VIEW_ADMIN].v0.body.app[0];
  EXPECT_EQ(entry.in_use, 1);
  EXPECT_EQ(entry.protocol_id, 0xcbc);
  EXPECT_EQ(entry.selector, 1);
  EXPECT_EQ(static_cast<u32>(entry.oui), 0x1b21u);
  EXPECT_EQ(entry.priority[4], 1);
  EXPECT_EQ(dump_writable_text(), before);
}

// Onto an adapter whose own TLV differs, each dumped TLV is added, also two
// alike: the second is not taken for the group the first one's replay made.
TEST_F(PortDump, TlvsAlikeAreEachAddedOnAnotherAdapter) {
  start("sw3");
  const std::string tlvs = port(0, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting");
  ASSERT_EQ(run(tlvs, "AddApplicationTLV", {"1", "3260", "16", "6945"}), 0u);
  const std::string before = dump_writable_text();
  VEXO_exit();
  load("sw3");
  pfw(0).dcbx[DCBX_VIEW_ADMIN].v0.body.app[0] = {0x8906, 0, 1, 0x1B21, {0, 0, 0, 1, 0, 0, 0, 0}};
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(restore_text(before), 0u) << status().second;
  EXPECT_EQ(child_groups(tlvs), (std::vector<std::string>{"ApplicationTLV0", "ApplicationTLV1", "ApplicationTLV2"}));
  EXPECT_EQ(get(tlvs + "/ApplicationTLV1/ProtocolID"), "0xcbc");
  EXPECT_EQ(get(tlvs + "/ApplicationTLV2/ProtocolID"), "0xcbc");
}

}  // namespace
}  // namespace vexo::test

// The speeds a function and a port show end to end: PortSpeed of NIC and
// iSCSI functions from the link status, the active port of an iSCSI function,
// the FCoE world-wide port name and the FCoE link speed scaled by the FCoE
// function's share of the port.
#include <gtest/gtest.h>

#include <cstring>

#include "port_fixture.h"
#include "sim/config/profile_firmware.h"
#include "sim/config/qos_firmware.h"

namespace vexo::test {
namespace {

constexpr const char* kNic0 = "Stoneweaver0/NICPhysicalHBA0";
constexpr const char* kIscsiNic = "Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration";

struct FunctionSpeedTest : PortTest {
  // An FCoE descriptor of the saved configuration on `link` with that bw_max.
  void fcoe_share(u8 link, u32 bw_max) {
    // The descriptor is built as raw bytes, so the bandwidth field is patched in by its offset.
    // Descriptors are appended, which means a test's calls fix the order in which they are found.
    vexo::sim::DescriptorBytes d = vexo::sim::protocol_descriptor(vexo::profile::DESC_FCOE, 6, link, {2, 0, 0, 0, 0, 6});
    std::memcpy(d.data() + offsetof(sli4_resc_desc_fcoe, bw_max), &bw_max, sizeof bw_max);
    vexo::sim::profiles(controller()).saved.push_back(d);
  }
  // FCoELinkSpeed reads N/A while the port has no FCoE name, so a test that expects a speed must
  // call this after start.
  void name_fcoe_port() {
    const u8 wwpn[8] = {0x10, 0, 0, 0, 0xc9, 0x12, 0x34, 0x56};
    std::memcpy(fw().additional.fcoe_wwpn, wwpn, sizeof wwpn);
  }
};

TEST_F(FunctionSpeedTest, PortSpeedOfANicFunctionFromTheLinkStatus) {
  struct Case {
    u8 physical;
    u16 qos;
    const char* text;
  };
  // A QoS speed other than 0 wins over the physical code and counts in units of 10Mb: 250 gives
  // 2.5Gb and 50 gives 500Mb although code 4 alone means 10Gb. With QoS at 0 the code decides, and
  // codes 0 and 9 both read as link down.
  const Case cases[] = {{4, 0, "10Gb"}, {3, 0, "1Gb"}, {4, 250, "2.5Gb"}, {4, 100, "1Gb"},
                        {4, 50, "500Mb"}, {9, 0, "0 (Link Down)"}, {0, 0, "0 (Link Down)"}};
  start("sw3");
  for (const Case& c : cases) {
    pfw(0).physical_port_speed = c.physical;
    pfw(0).qos_link_speed = c.qos;
    EXPECT_EQ(get(std::string(kNic0) + "/PortSpeed"), c.text) << int(c.physical) << " " << c.qos;
  }
  pfw(0).physical_port_speed = 4;
  sim->clear_journal();
  ASSERT_EQ(get(std::string(kNic0) + "/PortSpeed"), "10Gb");
  bool on_nic_node = false;
  // Reading the property can send several link status queries, so the whole journal is searched
  // for the one that has both the right node and the right version.
  for (const auto* q : sent(1, 5)) on_nic_node = on_nic_node || (q->node == "sw_esx_nic" && q->version() == 1);
  EXPECT_TRUE(on_nic_node) << "the version-1 link status on the NIC node";
  // A disabled port reads as link down even though its speed code still says 10Gb.
  pfw(0).enabled = false;
  EXPECT_EQ(get(std::string(kNic0) + "/PortSpeed"), "0 (Link Down)");
  pfw(0).enabled = true;
  sim->fail_command(1, 5, 3, 0);  // the link states read first fail too (their reads are not looked at)
  u32 r = 0;
  get(std::string(kNic0) + "/PortSpeed", &r);
  sim->clear_faults();
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 93u);
}

TEST_F(FunctionSpeedTest, PortSpeedOfAnIscsiFunctionGoesToItsNode) {
  start("sw3");
  pfw(0).qos_link_speed = 250;
  sim->clear_journal();
  EXPECT_EQ(get(std::string(kIscsiNic) + "/PortSpeed"), "2.5Gb");
  const auto queries = sent(1, 5);
  ASSERT_FALSE(queries.empty());
  EXPECT_NE(queries.back()->node, "sw_esx_nic") << "the iSCSI function's own node";
}

TEST_F(FunctionSpeedTest, PortSpeedOnTarquelIsTheFunctionsMaximumBandwidth) {
  start("tarquel");
  // A maximum of 25 shows as 2.5Gb. For a NIC function 0 means link down, whereas an FCoE function
  // with a maximum of 0 shows the full port speed.
  vexo::sim::set_bandwidth(vexo::sim::profiles(controller()), vexo::profile::DESC_NIC, 0, 0, 25);
  EXPECT_EQ(get(std::string(kNic0) + "/PortSpeed"), "2.5Gb");
  vexo::sim::set_bandwidth(vexo::sim::profiles(controller()), vexo::profile::DESC_NIC, 0, 0, 0);
  EXPECT_EQ(get(std::string(kNic0) + "/PortSpeed"), "0 (Link Down)");
}

TEST_F(FunctionSpeedTest, ActivePortOfAnIscsiFunction) {
  start("sw3");
  EXPECT_EQ(get(std::string(kIscsiNic) + "/ActivePort"), "0");
  pfw(0).active_port = 15;
  EXPECT_EQ(get(std::string(kIscsiNic) + "/ActivePort"), "None");
  // The order of these steps matters. 7 is neither a port nor the code for none, so the text of
  // the previous read stays; that was None because 15 came just before.
  pfw(0).active_port = 7;
  EXPECT_EQ(get(std::string(kIscsiNic) + "/ActivePort"), "None") << "another answer keeps the value";
  const auto queries = sent(1, 5);
  ASSERT_FALSE(queries.empty());
  EXPECT_EQ(queries.back()->version(), 0) << "the NIC link parameters";
  sim->fail_command(1, 5, 3, 0, 1);
  u32 r = 0;
  get(std::string(kIscsiNic) + "/ActivePort", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 94u);
  EXPECT_EQ(status().second,
            "Failed to get physical port. Application internal error occurred. Please check vexo2d.log file for more "
            "information.");
}

TEST_F(FunctionSpeedTest, FcoeWorldWidePortName) {
  start("tarquel");
  name_fcoe_port();
  EXPECT_EQ(get(port(0, "FCoEWWPN")), "10:00:00:00:c9:12:34:56");
  sim->fail_command(1, 121, 3, 0, 1);
  u32 r = 0;
  get(port(0, "FCoEWWPN"), &r);
  EXPECT_NE(r, 0u);
  EXPECT_EQ(status().first, 192u);
}

TEST_F(FunctionSpeedTest, FcoeLinkSpeedIsTheFunctionsShareOfThePort) {
  struct Case {
    u8 physical;
    u32 bw_max;
    const char* text;
  };
  // The share is a percentage of the physical speed, where codes 4, 3, 2 and 1 are 10Gb, 1Gb,
  // 100Mb and 10Mb. So 40 of code 4 is 4Gb and 25 of code 1 is 2.5Mb, while 0 sets no limit and
  // leaves 10Gb.
  const Case cases[] = {{4, 40, "4Gb"}, {4, 25, "2.5Gb"},   {4, 5, "500Mb"}, {4, 0, "10Gb"},
                        {3, 50, "500Mb"}, {3, 100, "1Gb"}, {2, 25, "25Mb"}, {1, 25, "2.5Mb"}};
  for (const Case& c : cases) {
    start("tarquel");
    name_fcoe_port();
    // This entry is found first, so a lookup that ignored the link number would show 9Gb instead
    // of 4Gb in the first case.
    fcoe_share(1, 90);  // another port's function
    fcoe_share(0, c.bw_max);
    pfw(0).physical_port_speed = c.physical;
    EXPECT_EQ(get(port(0, "FCoELinkSpeed")), c.text) << int(c.physical) << " " << c.bw_max;
    // Called by hand so that the next pass can start afresh. The framework calls it once more
    // after the test body, so it has to bear a second call in a row.
    TearDown();
  }
}

TEST_F(FunctionSpeedTest, FcoeLinkSpeedWithoutAnFcoePortName) {
  start("tarquel");
  sim->clear_journal();
  EXPECT_EQ(get(port(0, "FCoELinkSpeed")), "N/A");
  // The missing name settles the answer before the adapter is asked for its speed.
  EXPECT_TRUE(sent(1, 5).empty()) << "no link status query";
  TearDown();
  start("velkor");
  name_fcoe_port();
  // Code 7 is 40Gb. No share was set up for this adapter, and the speed is expected unscaled.
  pfw(0).physical_port_speed = 7;
  EXPECT_EQ(get(port(0, "FCoELinkSpeed")), "40Gb") << "the plain speed";
}

}  // namespace
}  // namespace vexo::test

// Channels of the ports end to end: built from the saved configuration at
// start-up, their values read from their descriptors, bandwidths and links
// written back as one-descriptor writes, and multichannel switched on or off
// controller-wide on generation 3.
#include <gtest/gtest.h>

#include <cstring>

#include "backend/config/function_settings_handlers.h"
#include "profiles_fixture.h"
#include "sim/config/vnic_firmware.h"
#include "support/dump_text.h"

namespace vexo::test {
namespace {

using namespace vexo::profile;

constexpr const char* kPort0 = "Stoneweaver0/PortDiscoveryAndConfiguration0/ChannelManagement";

struct ChannelsTest : ProfilesTest {
  // The one descriptor of the last one-descriptor write.
  std::vector<u8> written() {
    const auto writes = sent(165);
    if (writes.empty() || writes.back().size() != kOneDescriptorWriteBytes) return {};
    return {writes.back().begin() + 8, writes.back().begin() + 8 + kDescriptorBytes};
  }
  static u32 u32_at(const std::vector<u8>& d, size_t at) {
    u32 v = 0;
    std::memcpy(&v, d.data() + at, sizeof v);
    return v;
  }
  static u16 u16_at(const std::vector<u8>& d, size_t at) {
    u16 v = 0;
    std::memcpy(&v, d.data() + at, sizeof v);
    return v;
  }
};

TEST_F(ChannelsTest, EachPortListsTheEnabledFunctionsOnItsLinkWithTheirBandwidths) {
  start("tarquel-npar");
  const auto channels = child_groups(kPort0);
  ASSERT_EQ(channels.size(), 3u);
  const std::string ch = std::string(kPort0) + "/Channel0";
  EXPECT_EQ(cached(ch, "FunctionNumber"), "0x0");
  EXPECT_EQ(cached(ch, "Type"), "NIC");
  EXPECT_EQ(get(ch + "/MinBandWidth"), "10");
  EXPECT_EQ(get(ch + "/MaxBandWidth"), "50");
  EXPECT_EQ(get(ch + "/LPVID"), "100");
  EXPECT_EQ(get(ch + "/LogicalLinkState"), "Enabled");
  EXPECT_EQ(get(ch + "/OuterVLANID"), "N/A") << "not vNIC1 or UFP";
  EXPECT_EQ(cached(std::string(kPort0) + "/Channel1", "FunctionNumber"), "0x2");
  EXPECT_EQ(child_groups("Stoneweaver0/PortDiscoveryAndConfiguration1/ChannelManagement").size(), 3u);
}

TEST_F(ChannelsTest, HiddenFunctionsAndVfTemplatesBuildNoChannelAndRoceMarksItsNicChannel) {
  load("tarquel-npar");
  auto& saved = profiles().saved;
  for (auto& d : saved) {
    if (d[0] == DESC_PCIE && d[6] == 2) d[13] = 0;                 // function 2 hidden
    if (d[0] == DESC_NIC && d[6] == 4) d[3] |= kVfTemplate;        // a VF template
  }
  // RoCE after function 0's NIC descriptor.
  for (size_t i = 0; i < saved.size(); ++i)
    if (saved[i][0] == DESC_NIC && saved[i][6] == 0) {
      saved.insert(saved.begin() + static_cast<long>(i) + 1, vexo::sim::protocol_descriptor(DESC_ROCE, 0, 0, {}));
      break;
    }
  ASSERT_EQ(VEXO_init(), 0u);
  ASSERT_EQ(child_groups(kPort0).size(), 1u);
  EXPECT_EQ(cached(std::string(kPort0) + "/Channel0", "Type"), "NIC+RoCE");
}

TEST_F(ChannelsTest, ConfigureQoSWritesTheBandwidthsOfTheChannelsDescriptor) {
  start("tarquel-npar");
  const std::string ch = std::string(kPort0) + "/Channel1";
  sim->clear_journal();
  ASSERT_EQ(run(ch, "ConfigureQoS", {"0x14", "100"}), 0u) << "numbers read as the engine read them";
  const std::vector<u8> d = written();
  ASSERT_EQ(d.size(), 88u);
  EXPECT_EQ(d[0], DESC_NIC);
  EXPECT_EQ(d[6], 2);
  EXPECT_EQ(u32_at(d, offsetof(sli4_resc_desc_nic, bw_min)), 20u);
  EXPECT_EQ(u32_at(d, offsetof(sli4_resc_desc_nic, bw_max)), 100u);
  EXPECT_EQ(u16_at(d, offsetof(sli4_resc_desc_nic, vlan_id)), 100u);
  EXPECT_EQ(u16_at(d, 8), 0xFFFF);
  EXPECT_EQ(d[3] & 0x04, 0x04);
  EXPECT_EQ(d[3] & 0x10, 0);
  EXPECT_EQ(cached(ch, "MinBandWidth"), "20");
  EXPECT_EQ(get(ch + "/MaxBandWidth"), "100") << "the firmware kept it";

  sim->clear_journal();
  EXPECT_EQ(run(ch, "ConfigureQoS", {"60", "40"}), 1u);
  EXPECT_EQ(status().first, 287u);
  EXPECT_TRUE(sent(165).empty());
}

TEST_F(ChannelsTest, AChannelWithoutItsDescriptorSendsNothing) {
  start("tarquel-npar");
  auto& saved = profiles().saved;
  for (auto& d : saved)
    if (d[0] == DESC_NIC && d[6] == 2) d[0] = 0x5F;  // the firmware lost it
  sim->clear_journal();
  EXPECT_EQ(run(std::string(kPort0) + "/Channel1", "ConfigureQoS", {"10", "20"}), 1u);
  EXPECT_EQ(set(std::string(kPort0) + "/Channel1/LogicalLinkState", "Disabled"), 1u);
  EXPECT_TRUE(sent(165).empty());
}

TEST_F(ChannelsTest, LogicalLinkWriteKeepsTheDescriptorsVlanAndLpvidChecksItsRange) {
  start("tarquel-npar");
  const std::string ch = std::string(kPort0) + "/Channel0";
  sim->clear_journal();
  ASSERT_EQ(set(ch + "/LogicalLinkState", "Disabled"), 0u);
  std::vector<u8> d = written();
  ASSERT_EQ(d.size(), 88u);
  EXPECT_EQ(d[2] & 0x80, 0x80);
  EXPECT_EQ(d[45] & 0x02, 0x02);
  EXPECT_EQ(u16_at(d, offsetof(sli4_resc_desc_nic, vlan_id)), 100u);
  EXPECT_EQ(u32_at(d, offsetof(sli4_resc_desc_nic, bw_min)), 0xFFFFFFFFu);
  EXPECT_EQ(get(ch + "/LogicalLinkState"), "Disabled");

  EXPECT_EQ(set(ch + "/LPVID", "1"), 1u);
  EXPECT_EQ(status().first, 308u);
  sim->clear_journal();
  ASSERT_EQ(set(ch + "/LPVID", "0x20"), 0u);
  d = written();
  ASSERT_EQ(d.size(), 88u);
  EXPECT_EQ(u16_at(d, offsetof(sli4_resc_desc_nic, vlan_id)), 32u);
  EXPECT_EQ(get(ch + "/LPVID"), "32");
}

TEST_F(ChannelsTest, PortsWithoutMultichannelRefuseChannelWrites) {
  start("tarquel-six");
  const std::string ch = std::string(kPort0) + "/Channel0";
  EXPECT_EQ(run(ch, "ConfigureQoS", {"10", "20"}), 1u);
  EXPECT_EQ(status().first, 323u);
}

// Choosing a profile without channels for the next boot leaves the running
// channels no LPVID to configure: it reads N/A (not the 0 of the chosen
// profile's descriptor), and a dump taken then restores both into a fresh
// start on that adapter and on a fresh one still running its channels.
TEST_F(ChannelsTest, AfterChoosingAProfileWithoutChannelsLpvidReadsNaAndItsDumpRestores) {
  start("tarquel-npar");
  const std::string ch = std::string(kPort0) + "/Channel1";
  ASSERT_EQ(run(kPM, "SetProfileId", {"3"}), 0u);
  ASSERT_EQ(get(std::string(kCP) + "/Port0/MCType"), "None");
  EXPECT_EQ(get(std::string(kAP) + "/Port0/MCType"), "NPAR");
  EXPECT_EQ(get(ch + "/LPVID"), "N/A");
  EXPECT_EQ(set(ch + "/LPVID", "100"), 1u);
  EXPECT_EQ(status().first, 323u);
  const std::string dump = dump_writable_text();
  ASSERT_NE(dump.find("/Channel1/LPVID|N/A\n"), std::string::npos) << dump;

  while (vexo_client_count > 0) VEXO_exit();
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(restore_text(dump), 0u) << "the same adapter, the library started again";

  TearDown();
  start("tarquel-npar");
  sim->clear_journal();
  EXPECT_EQ(restore_text(dump), 0u) << "another host with the same adapter";
  EXPECT_EQ(get(std::string(kCP) + "/Port0/MCType"), "None") << "the restored choice";
  EXPECT_EQ(get(ch + "/LPVID"), "N/A");
}

TEST_F(ChannelsTest, ConfigureChannelManagementSwitchesGenerationThreeOnlyAndNamesWholeTypes) {
  start("sw3");
  const std::string cm = "Stoneweaver0/ChannelManagement";
  sim->clear_journal();
  // This firmware takes the switch but keeps no profile configuration to
  // rebuild the channels from: the change is made, the rebuild fails, and
  // the failure's status stands rather than the reboot notice.
  EXPECT_EQ(run(cm, "ConfigureChannelManagement", {"Disabled", "QMC"}), 1u);
  std::vector<u8> d = written();
  ASSERT_EQ(d.size(), 88u);
  EXPECT_EQ(d[0], DESC_PORT);
  EXPECT_EQ(d[1], 88);
  EXPECT_EQ(d[4], 0);
  EXPECT_EQ(d[5], 1) << "ChannelType ignored";
  EXPECT_EQ(run(cm, "ConfigureChannelManagement", {"Enabled", "qmc"}), 1u);
  EXPECT_EQ(written()[5], 2);
  EXPECT_TRUE(vexo::sim::multichannel_switch(controller()).changed);
  EXPECT_EQ(status().first, 278u) << "not the notice 284";

  profiles().capabilities = 1u << 9;  // KDQMC only
  sim->clear_journal();
  EXPECT_EQ(run(cm, "ConfigureChannelManagement", {"Enabled", "QMC"}), 1u);
  EXPECT_EQ(status().first, 294u) << "QMC is not KDQMC";
  EXPECT_TRUE(sent(165).empty());
  EXPECT_EQ(run(cm, "ConfigureChannelManagement", {"Enabled"}), 1u);
  EXPECT_EQ(status().first, 293u);
}

// A refresh of a port's channels rebuilds them from the firmware as it is now.
TEST_F(ChannelsTest, ARefreshFollowsTheFirmwaresChannels) {
  start("tarquel-npar");
  ASSERT_EQ(child_groups(kPort0).size(), 3u);
  for (auto& d : profiles().saved) {
    if (d[0] == DESC_PCIE && d[6] == 2) d[13] = 0;  // function 2 hidden
    if (d[0] == DESC_NIC && d[6] == 0) d[offsetof(sli4_resc_desc_nic, bw_min)] = 30;
  }
  u32 tag = 0;
  ASSERT_TRUE(find(kPort0, &tag));
  ASSERT_EQ(VEXO_refresh_group(tag), 0u);
  EXPECT_EQ(child_groups(kPort0), (std::vector<std::string>{"Channel0", "Channel1"}));
  EXPECT_EQ(cached(std::string(kPort0) + "/Channel0", "MinBandWidth"), "30");
  EXPECT_EQ(cached(std::string(kPort0) + "/Channel1", "FunctionNumber"), "0x4");
}

// The bits of byte 3 a channel write clears (1 and 7; 4 in a QoS write) and
// sets (6 on a running multichannel port, 2 for a NIC channel), the others
// kept; the lld byte's own bit 1 alone tells and changes the link state.
TEST_F(ChannelsTest, ChannelWritesChangeOnlyTheirBits) {
  load("tarquel-npar");
  profiles().writes_need_reset = false;  // no reboot pending: bit 6 set in every write
  for (auto& d : profiles().saved)
    if (d[0] == DESC_NIC && d[6] == 0) {
      d[3] = 0x92;
      d[offsetof(sli4_resc_desc_nic, link_flags)] = 0x01;
    }
  ASSERT_EQ(VEXO_init(), 0u);
  const std::string ch = std::string(kPort0) + "/Channel0";
  EXPECT_EQ(get(ch + "/LogicalLinkState"), "Enabled") << "bit 0 is not the link";
  sim->clear_journal();
  ASSERT_EQ(set(ch + "/LogicalLinkState", "Disabled"), 0u);
  std::vector<u8> d = written();
  ASSERT_EQ(d.size(), 88u);
  EXPECT_EQ(d[3], 0x54) << "bits 1 and 7 cleared, 2 and 6 set, 4 kept";
  EXPECT_EQ(d[offsetof(sli4_resc_desc_nic, link_flags)], 0x03);
  ASSERT_EQ(set(ch + "/LogicalLinkState", "Enabled"), 0u);
  EXPECT_EQ(written()[offsetof(sli4_resc_desc_nic, link_flags)], 0x01);
  for (auto& s : profiles().saved)
    if (s[0] == DESC_NIC && s[6] == 0) s[3] = 0x92;
  ASSERT_EQ(run(ch, "ConfigureQoS", {"10", "20"}), 0u);
  EXPECT_EQ(written()[3], 0x44) << "a QoS write also clears bit 4";
}

// Without the profile, the bandwidths and the outer VLAN still answer their
// cached values (and fail); the link state and the LPVID answer nothing.
TEST_F(ChannelsTest, AFailedProfileReadAnswersCachedBandwidthsAndOuterVlan) {
  start("tarquel-npar");
  const std::string ch = std::string(kPort0) + "/Channel0";
  // The answer a read gives while the profile cannot be read, and its result.
  const auto read_failing = [&](const char* name) {
    u32 group = 0, property = 0;
    char value[256] = "unanswered";
    if (!find(ch, &group) || !find(ch + "/" + name, &property)) return std::string("<none>");
    const u32 r = VEXO_get_property_val(group, property, value, sizeof value);
    return std::to_string(r) + " " + value;
  };
  ASSERT_EQ(get(ch + "/MinBandWidth"), "10");
  ASSERT_EQ(get(ch + "/MaxBandWidth"), "50");
  sim->fail_command(1, 164, 3, 0);
  EXPECT_EQ(read_failing("MinBandWidth"), "1 10");
  EXPECT_EQ(read_failing("MaxBandWidth"), "1 50");
  EXPECT_EQ(read_failing("LogicalLinkState"), "1 unanswered");
  EXPECT_EQ(read_failing("LPVID"), "1 unanswered");
  sim->clear_faults();
  ASSERT_EQ(set(std::string(kCP) + "/Port0/MCType", "UFP"), 0u);  // an outer VLAN to show
  ASSERT_EQ(get(ch + "/OuterVLANID"), "0");
  sim->fail_command(1, 164, 3, 0);
  EXPECT_EQ(read_failing("OuterVLANID"), "1 0");
}

// No reboot notice when the firmware needs no reset after the switch.
TEST_F(ChannelsTest, ConfigureChannelManagementLeavesTheNoticeOnlyWhenTheFirmwareNeedsAReset) {
  start("sw3");
  profiles().supported = true;  // a saved configuration to build the channels from
  const std::string cm = "Stoneweaver0/ChannelManagement";
  EXPECT_EQ(run(cm, "ConfigureChannelManagement", {"Disabled"}), 0u);
  EXPECT_EQ(status().first, 0u) << "change_status 0";
  EXPECT_EQ(run(cm, "ConfigureChannelManagement", {"Enabled", "QMC"}), 0u);
  EXPECT_EQ(status().first, 284u);
}

TEST_F(ChannelsTest, TarquelSetsMultichannelPerPortNotControllerWide) {
  start("tarquel");
  profiles().capabilities = 1u << 9;  // KDQMC only
  EXPECT_EQ(set(std::string(kCP) + "/Port0/MCType", "QMC"), 1u);
  EXPECT_EQ(status().first, 294u) << "QMC is not KDQMC";
  EXPECT_EQ(set(std::string(kCP) + "/Port0/MCType", "kdqmc"), 0u);
  EXPECT_EQ(run("Stoneweaver0/ChannelManagement", "ConfigureChannelManagement", {"Disabled"}), 1u);
  EXPECT_EQ(status().first, 289u);
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// The vNIC name a switch gave a channel's function shows only while the port
// runs a switch-controlled mode.
TEST_F(ChannelsTest, VnicNameOfAChannelInASwitchControlledMode) {
  load("tarquel-npar");
  for (auto& d : profiles().active)
    if (d[0] == DESC_PORT && (d[4] & 0x3F) == 0) d[5] = 6;  // port 0 runs UFP
  for (auto& f : controller().functions) {
    vexo::sim::vnics(f).named = true;
    vexo::sim::vnics(f).name = std::string(100, 'v');  // fills the field without a NUL
  }
  ASSERT_EQ(VEXO_init(), 0u);
  ASSERT_EQ(get("Stoneweaver0/ProfileManagement/ActiveProfile/Port0/MCType"), "UFP");
  EXPECT_EQ(get(std::string(kPort0) + "/Channel0/vNICName"), std::string(88, 'v')) << "bounded by the field";
  EXPECT_EQ(get("Stoneweaver0/PortDiscoveryAndConfiguration1/ChannelManagement/Channel0/vNICName"), "N/A");
  vexo::sim::vnics(controller().functions[0]).named = false;
  EXPECT_EQ(get(std::string(kPort0) + "/Channel0/vNICName"), "");
}

}  // namespace
}  // namespace vexo::test

// Network boot and the boot settings against the simulated adapter: reads of
// the boot configuration, writes that keep the bytes they do not set, and the
// boot VLAN.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "backend/adapter/adapter_fixture.h"
#include "sim/config/boot_firmware.h"
#include "sim/config/mac_firmware.h"

namespace vexo::test {
namespace {

// These tests drive the boot settings from the property and action calls down to the simulated NIC
// function's firmware. Each test starts a named adapter, seeds or inspects the firmware through
// sim::boot or sim::macs, and then compares returned text, status codes, stored bytes or the
// payloads sent. start must come first, because both nic() and run() look things up in the started
// adapter. A refused action returns 1 and leaves its reason as a number in status().first.
class NetworkBootTest : public AdapterTest {
 protected:
  static constexpr const char* kBoot = "Stoneweaver0/NICPhysicalHBA0/NetworkBootConfiguration";

  sim::Function& nic() {
    for (sim::Function& f : controller().functions)
      if (f.kind == sim::FunctionKind::Nic) return f;
    throw std::runtime_error("no NIC function");
  }
  std::string read(const char* property) const { return get(std::string(kBoot) + "/" + property); }
  // Returns 0xDEAD when the group or the action cannot be found, which keeps a failed lookup apart
  // from the action's own 0 or 1. At most six parameters fit in the block, each cut to 255
  // characters. Rows without a parameter stay filled with 0xFF and hold no terminated string, so a
  // missing argument differs from an empty one.
  u32 run(const char* action, std::vector<std::string> params) {
    u32 g = 0, a = 0;
    if (!find(kBoot, &g) || VEXO_get_node_tag(g, action, &a, NODE_ACTION) != 0) return 0xDEAD;
    char block[6][256];
    std::memset(block, 0xFF, sizeof block);
    for (size_t i = 0; i < params.size(); ++i) std::snprintf(block[i], 256, "%s", params[i].c_str());
    return VEXO_do_action(g, a, block, nullptr);
  }
};

TEST_F(NetworkBootTest, ReadsOfTheBootConfiguration) {
  start("sw3");
  // Byte 0 gives the boot state, byte 2 the advanced mode and byte 3 the method, where 2 reads as
  // iBFT.
  sim::boot(nic()).bytes = {0x01, 0x00, 0x01, 0x02, 0, 0, 0, 0};
  EXPECT_EQ(read("NetworkBootState"), "Enabled");
  EXPECT_EQ(read("NetworkBootMethod"), "iBFT");
  EXPECT_EQ(get("Stoneweaver0/AdvancedMode"), "Enabled");
  EXPECT_EQ(read("AvailableNetworkBootMethods"), "PXE");
  // No option ROM on the function: network boot does not apply.
  sim::boot_rom(controller()).expansion_rom_enabled = 0;
  EXPECT_EQ(read("NetworkBootState"), "N/A");
  EXPECT_EQ(run("SetNetworkBoot", {"Enabled", "PXE"}), 1u);
  EXPECT_EQ(status().first, 272u);
}

TEST_F(NetworkBootTest, WritesKeepTheOtherBytes) {
  start("sw3");
  sim::BootFirmware& b = sim::boot(nic());
  // Bytes 1 and 4 to 7 hold markers that no call here sets, so a write that rebuilt the record
  // from zeros would show. Disabling clears bytes 0 and 3, enabling PXE sets both to 1, and
  // AdvancedMode changes byte 2 alone.
  b.bytes = {0x01, 0x5a, 0x01, 0x01, 0xa1, 0xa2, 0xa3, 0xa4};
  ASSERT_EQ(run("SetNetworkBoot", {"Disabled", "iBFT"}), 0u) << "iBFT is tested only when enabling";
  EXPECT_EQ(b.bytes, (std::array<u8, 8>{0x00, 0x5a, 0x01, 0x00, 0xa1, 0xa2, 0xa3, 0xa4}));
  EXPECT_EQ(cached(kBoot, "NetworkBootState"), "Disabled");
  ASSERT_EQ(run("SetNetworkBoot", {"Enabled", "PXE"}), 0u);
  EXPECT_EQ(b.bytes, (std::array<u8, 8>{0x01, 0x5a, 0x01, 0x01, 0xa1, 0xa2, 0xa3, 0xa4}));
  ASSERT_EQ(set("Stoneweaver0/AdvancedMode", "Disabled"), 0u);
  EXPECT_EQ(status().first, 312u);
  EXPECT_EQ(b.bytes, (std::array<u8, 8>{0x01, 0x5a, 0x00, 0x01, 0xa1, 0xa2, 0xa3, 0xa4}));

  EXPECT_EQ(run("SetNetworkBoot", {"Enabled"}), 1u);
  EXPECT_EQ(status().first, 274u);
  EXPECT_EQ(run("SetNetworkBoot", {"Enabled", "iBFT"}), 1u);
  EXPECT_EQ(status().first, 273u);
  sim->fail_command(1, 67, 3, 0);
  EXPECT_EQ(run("SetNetworkBoot", {"Enabled", "PXE"}), 1u);
  EXPECT_EQ(status().first, 142u);
}

TEST_F(NetworkBootTest, BootVlan) {
  start("sw3");
  sim::MacFirmware& m = sim::macs(nic());
  m.vlan_priority = 3;
  // This read also puts "3" in the property, and ConfigureVLAN takes its priority from there when
  // only the id is given.
  EXPECT_EQ(read("VLANPriority"), "3");
  sim->clear_journal();
  ASSERT_EQ(run("ConfigureVLAN", {"100"}), 0u);
  std::vector<u8> expected(48, 0);
  expected[0] = 0x02;
  expected[3] = 0x80;
  expected[12] = 100;
  expected[14] = 3;
  expected[15] = 0x80;
  std::vector<std::vector<u8>> sent;
  for (const auto* e : sim->commands())
    if (e->subsystem() == 21 && e->opcode() == 4) sent.push_back(e->payload);
  EXPECT_EQ(sent, (std::vector<std::vector<u8>>{expected})) << "the shown priority, no read first";
  EXPECT_EQ(read("VLANId"), "100");
  // The id may be hexadecimal, so "0x10" becomes 16, and a second parameter replaces the shown
  // priority.
  ASSERT_EQ(run("ConfigureVLAN", {"0x10", "5"}), 0u);
  EXPECT_EQ(m.vlan_id, 16u);
  EXPECT_EQ(m.vlan_priority, 5u);
}

TEST_F(NetworkBootTest, AdvancedModeOnlyOnSw3) {
  start("tarquel");
  EXPECT_EQ(get("Stoneweaver0/AdvancedMode"), "N/A");
  EXPECT_EQ(set("Stoneweaver0/AdvancedMode", "Enabled"), 1u);
  EXPECT_EQ(status().first, 311u);
}

}  // namespace
}  // namespace vexo::test

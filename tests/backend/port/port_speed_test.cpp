// Port speed end to end: SetPortSpeed checks the mode and speed against what
// the PHY supports and sends the speed code; the configured mode, speed and
// cable length read back from the firmware.
#include <gtest/gtest.h>

#include <cstring>

#include "backend/adapter/adapter_fixture.h"
#include "sim/port/port_speed.h"
#include "transport/records/port_records.h"

namespace vexo::test {
namespace {

// Sets the speed of port 0 through the SetPortSpeed action and checks both the record that goes
// out and the values that read back. Each test that sets a speed first overwrites the two
// supported-speed lists in the started tree, and these decide which requests pass the library's
// own check. A request that passes becomes one record with a speed code, found again in the
// journal by sent_speeds. Mode and ConfiguredSpeed are then derived from the code the firmware
// holds, which a test may also set directly.
constexpr const char* kPort = "Stoneweaver0/PortDiscoveryAndConfiguration0";

struct PortSpeedTest : AdapterTest {
  // Takes speed, mode and cable length in that order, at most six entries, one per slot. An empty
  // string means not given and leaves the slot's 0xFF fill in place. 0xDEAD reports a path that
  // was not found, distinct from the action's 0 and 1.
  u32 set_speed(std::vector<std::string> params) {
    u32 g = 0, a = 0;
    if (!find(kPort, &g) || VEXO_get_node_tag(g, "SetPortSpeed", &a, NODE_ACTION) != 0) return 0xDEAD;
    char block[6][256];
    std::memset(block, 0xFF, sizeof block);  // a parameter not given
    for (size_t i = 0; i < params.size(); ++i)
      if (!params[i].empty()) std::snprintf(block[i], 256, "%s", params[i].c_str());
    return VEXO_do_action(g, a, block, nullptr);
  }
  // Writes into the tree's node, so it must come after start, which builds the tree.
  void lists(const char* force, const char* an) {
    set_prop_val(node(kPort), "ForceSpeedsSupported", "%s", force);
    set_prop_val(node(kPort), "ANSpeedsSupported", "%s", an);
  }
  // Returns the records in the order sent. Commands whose payload has another size are skipped,
  // which also keeps the memcpy within the payload.
  std::vector<set_port_speed_record> sent_speeds() {
    std::vector<set_port_speed_record> out;
    for (const auto* e : sim->commands())
      if (e->subsystem() == 1 && e->opcode() == 57 && e->payload.size() == sizeof(set_port_speed_record)) {
        set_port_speed_record r{};
        std::memcpy(&r, e->payload.data(), sizeof r);
        out.push_back(r);
      }
    return out;
  }
};

TEST_F(PortSpeedTest, SetSpeedsSendTheirCodesAndReadBack) {
  start("tarquel");
  lists("1Gb,10Gb,40Gb", "1Gb,10Gb");
  const std::string interface = get(std::string(kPort) + "/InterfaceType");
  // The cable length matters only for this interface type, so the expectations below depend on
  // what the adapter reports.
  const bool sfp = interface == "SFP_PLUS_10GB_TYPE";
  sim->clear_journal();
  ASSERT_EQ(set_speed({"10Gb/1Gb", "Auto-Negotiate"}), 0u) << status().second;
  auto sent = sent_speeds();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mac_speed, 6);
  EXPECT_EQ(sent[0].phy_port, 0);
  EXPECT_EQ(sent[0].virtual_port, 0);
  EXPECT_EQ(get(std::string(kPort) + "/Mode"), "Auto-Negotiate");
  EXPECT_EQ(get(std::string(kPort) + "/ConfiguredSpeed"), "10Gb/1Gb");

  sim->clear_journal();
  // Asking for the setting already in force is a success with a note: the action returns 0, the
  // status says 240 and no record goes out.
  EXPECT_EQ(set_speed({"10Gb/1Gb", "Auto-Negotiate", "0"}), 0u);
  EXPECT_EQ(status().first, 240u);
  EXPECT_TRUE(sent_speeds().empty());

  sim->clear_journal();
  ASSERT_EQ(set_speed({"10Gb", "Force", "0x3"}), 0u) << status().second;
  sent = sent_speeds();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].mac_speed, 1);
  // The length is accepted in hexadecimal, "0x3" as 3, but goes into the record only for SFP+;
  // other interfaces get 0.
  EXPECT_EQ(sent[0].dac_cable_length, sfp ? 3 : 0) << interface;
  EXPECT_EQ(get(std::string(kPort) + "/DACCableLength"), sfp ? "3" : "0");

  ASSERT_EQ(set_speed({"10Gb", "Default"}), 0u);
  // The journal was not cleared after the forced speed, so the record of interest is the last one.
  EXPECT_EQ(sent_speeds().back().mac_speed, 0) << "Default whatever the speed";
  EXPECT_EQ(get(std::string(kPort) + "/ConfiguredSpeed"), "All Supported Speeds");
  EXPECT_EQ(get(std::string(kPort) + "/Mode"), "Default");
}

TEST_F(PortSpeedTest, RefusalsSendNothing) {
  start("tarquel");
  lists("1Gb,10Gb,40Gb", "1Gb,10Gb");
  sim->clear_journal();
  // 40Gb stands third in the Force list, after 1Gb and 10Gb.
  EXPECT_EQ(set_speed({"40Gb", "Force", "1"}), 1u);
  EXPECT_EQ(status().first, 229u) << "only the first two entries count";
  EXPECT_EQ(set_speed({"", "Auto-Negotiate"}), 1u);
  EXPECT_EQ(status().first, 225u);
  // Force with a speed that has no Force code goes out as no code at all.
  lists("10Gb/1Gb,10Gb", "1Gb,10Gb");
  sim->clear_journal();
  // The new list names 10Gb/1Gb first, so the speed passes the check that gave 229 above and fails
  // later, with 223, for want of a code.
  EXPECT_EQ(set_speed({"10Gb/1Gb", "Force", "1"}), 1u);
  EXPECT_EQ(status().first, 223u);
  EXPECT_TRUE(sent_speeds().empty());
}

TEST_F(PortSpeedTest, TheFirmwaresRefusalIs229AndAForcedSfpSpeedNeedsACableLength) {
  start("tarquel");
  lists("1Gb,10Gb", "1Gb,10Gb");
  // The list allows 1Gb, so the request gets as far as the firmware, which refuses code 2, the one
  // for a forced 1Gb. The status is the same 229 as for a speed not in the list.
  vexo::sim::port_speed(controller(), 0).refused = {2};
  EXPECT_EQ(set_speed({"1Gb", "Force", "1"}), 1u);
  EXPECT_EQ(status().first, 229u);
  if (get(std::string(kPort) + "/InterfaceType") == "SFP_PLUS_10GB_TYPE") {
    EXPECT_EQ(set_speed({"10Gb", "Force"}), 1u);
    EXPECT_EQ(status().first, 224u);
  }
}

TEST_F(PortSpeedTest, LinkSpeedCodesShowTheirModeAndSpeed) {
  start("tarquel");
  struct Case {
    u16 code;
    const char* mode;
    const char* speed;
  };
  for (const Case& c : {Case{0, "Default", "All Supported Speeds"}, Case{14, "Force", "40Gb"},
                        Case{23, "Auto-Negotiate", "20Gb/10Gb/1Gb"}}) {
    // Changing the firmware's code without an action shows that each read asks again and is not
    // answered from the tree.
    vexo::sim::port_speed(controller(), 0).code = c.code;
    EXPECT_EQ(get(std::string(kPort) + "/Mode"), c.mode) << c.code;
    EXPECT_EQ(get(std::string(kPort) + "/ConfiguredSpeed"), c.speed) << c.code;
  }
}

}  // namespace
}  // namespace vexo::test

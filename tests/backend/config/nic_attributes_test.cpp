// NIC-function attributes end to end: a port's flow control (the query of
// generation 3, the management command elsewhere, its NPAR flag), the ARI
// function numbers of the configured profile, VEPA, the IPv6 state of an
// iSCSI function and the MTU of a NIC function.
#include <gtest/gtest.h>

#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/config/nic_attribute_handlers.h"
#include "profiles_fixture.h"
#include "sim/config/nic_attribute_firmware.h"
#include "sim/iscsi/iscsi_state.h"
#include "transport/records/nic_attribute_records.h"

namespace vexo::test {
namespace {

// These tests compare three views of each attribute: the text a fresh get returns, the text left
// in the cache, and the commands recorded in the simulator's journal. A typical test starts an
// adapter, seeds firmware state, clears the journal and then reads or writes a property, so that
// start-up traffic is not counted. The adapter name decides which command is used and whether the
// attribute exists. Some tests call TearDown themselves to start a second adapter in the same
// body.
constexpr const char* kPort0 = "Stoneweaver0/PortDiscoveryAndConfiguration0";
constexpr const char* kNic0 = "Stoneweaver0/NICPhysicalHBA0";

struct NicAttributesTest : ProfilesTest {
  // Clears vm_flag, which some tests raise, so that the next start does not run as a virtual
  // function. It has to tolerate being called twice, since a test that calls it by hand still gets
  // the framework's call at the end.
  void TearDown() override {
    vm_flag = 0;
    ProfilesTest::TearDown();
  }
  vexo::sim::FlowControlFirmware& flow(u8 port) { return vexo::sim::flow_control(controller(), port); }
  // The management flow-control payloads sent since the journal was cleared.
  std::vector<mgmt_flow_control> flow_commands() const {
    std::vector<mgmt_flow_control> out;
    for (const auto& p : sent(205)) {
      mgmt_flow_control r{};
      EXPECT_EQ(p.size(), 8u);
      // The journal's payload lacks the record's first 16 bytes, so it is copied in behind them
      // and those bytes stay zero. The size check above does not stop the test, and the min keeps
      // a short payload from being read past its end.
      std::memcpy(reinterpret_cast<u8*>(&r) + 16, p.data(), std::min<size_t>(p.size(), 8));
      out.push_back(r);
    }
    return out;
  }
};

// ---- flow control ----

TEST_F(NicAttributesTest, FlowControlReadsThroughTheManagementCommandOnTarquel) {
  start("tarquel");
  // The two directions differ, and only port 1 is seeded, so swapped fields or a read of the wrong
  // port would give a different answer.
  flow(1).tx = 0;
  flow(1).rx = 1;
  sim->clear_journal();
  const std::string port1 = "Stoneweaver0/PortDiscoveryAndConfiguration1";
  EXPECT_EQ(get(port1 + "/TxFlowControl"), "Disabled");
  EXPECT_EQ(cached(port1, "RxFlowControl"), "Enabled") << "one read stores both";
  const auto reads = flow_commands();
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].operation & 0x1F, 0);
  EXPECT_EQ(reads[0].link & 0x3F, 1) << "the physical port";
  EXPECT_EQ(commands(1, 37), 0u);
}

TEST_F(NicAttributesTest, FlowControlWriteSendsBothDirectionsWithTheNparFlagOfTheConfiguredType) {
  struct Case {
    const char* mc_type;  // configured MCType of Port0
    const char* property;
    u8 tx, rx;  // firmware state before
    u8 pause, operation;
  };
  // In the pause byte 0x10 stands for receive and 0x01 for transmit. The first row turns receive
  // on with transmit off and gives 0x10; the second adds transmit to a receive that is already on
  // and gives 0x11. A write therefore has to carry over the direction it was not asked to change.
  // The operation is 11 for NPAR and 8 for the other types, QMC included.
  const Case cases[] = {
      {"NPAR", "RxFlowControl", 0, 0, 0x10, 11},
      {"QMC", "TxFlowControl", 0, 1, 0x11, 8},
      {"None", "TxFlowControl", 1, 1, 0x11, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mc_type);
    start("tarquel");
    if (std::strcmp(c.mc_type, "None") != 0) {
      ASSERT_EQ(set(std::string(kCP) + "/Port0/MCType", c.mc_type), 0u);
    }
    flow(0).tx = c.tx;
    flow(0).rx = c.rx;
    sim->clear_journal();
    ASSERT_EQ(set(std::string(kPort0) + "/" + c.property, "Enabled"), 0u);
    ASSERT_EQ(flow(0).writes.size(), 1u);
    EXPECT_EQ(flow(0).writes[0].pause, c.pause);
    EXPECT_EQ(flow(0).writes[0].operation & 0x1F, c.operation);
    EXPECT_EQ(flow(0).writes[0].link & 0x3F, 0);
    // The cache holds the state from before the write. c.tx serves for the Rx row too, because
    // both directions start at 0 there.
    EXPECT_EQ(cached(kPort0, c.property), c.tx ? "Enabled" : "Disabled") << "the next read fetches the value";
    TearDown();
  }
}

TEST_F(NicAttributesTest, FlowControlOnVelkorIsNotAvailableForReadsAndWrites) {
  start("velkor");
  sim->clear_journal();
  // The write reports success although the attribute does not exist here. Both directions become
  // N/A, and neither flow-control command goes out.
  EXPECT_EQ(set(std::string(kPort0) + "/TxFlowControl", "Enabled"), 0u);
  EXPECT_EQ(cached(kPort0, "TxFlowControl"), "N/A");
  EXPECT_EQ(cached(kPort0, "RxFlowControl"), "N/A");
  EXPECT_EQ(get(std::string(kPort0) + "/RxFlowControl"), "N/A");
  EXPECT_EQ(commands(1, 205) + commands(1, 37), 0u);
}

TEST_F(NicAttributesTest, FlowControlOnGenerationThreeReadsTheQueryAndRefusesWrites) {
  start("sw3");
  flow(0).tx = 1;
  flow(0).rx = 0;
  sim->clear_journal();
  EXPECT_EQ(get(std::string(kPort0) + "/RxFlowControl"), "Disabled");
  EXPECT_EQ(cached(kPort0, "TxFlowControl"), "Enabled");
  EXPECT_EQ(commands(1, 37), 1u);
  // Only a value that differs from the current one is refused. Transmit is on, so Disabled fails
  // with 291 while Enabled returns 0 without sending a write.
  EXPECT_EQ(set(std::string(kPort0) + "/TxFlowControl", "Disabled"), 1u);
  EXPECT_EQ(status().first, 291u);
  EXPECT_EQ(status().second, "Failed to execute the command. Because operation is not supported on this adapter.");
  EXPECT_EQ(set(std::string(kPort0) + "/TxFlowControl", "Enabled"), 0u) << "the value it has (a restore)";
  EXPECT_EQ(commands(1, 205), 0u);
}

TEST_F(NicAttributesTest, FlowControlFailuresReturnOneAndKeepTheCachedValues) {
  start("tarquel");
  // This read fills the cache with a known value, which the failed read below must leave alone.
  EXPECT_EQ(get(std::string(kPort0) + "/TxFlowControl"), "Enabled");
  sim->fail_command(1, 205, 3, 0, 1);
  u32 r = 0;
  get(std::string(kPort0) + "/TxFlowControl", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(cached(kPort0, "TxFlowControl"), "Enabled");
}

TEST_F(NicAttributesTest, FlowControlWriteOnAVirtualFunctionIsRefusedWithoutACommand) {
  start("tarquel");
  // The flag is raised after start, so start-up itself runs as on a physical function.
  vm_flag = 1;
  sim->clear_journal();
  EXPECT_EQ(set(std::string(kPort0) + "/TxFlowControl", "Enabled"), 1u);
  EXPECT_EQ(status().first, 256u);
  EXPECT_EQ(status().second, "Performed operation is not supported on a SR-IOV virtual function.");
  EXPECT_EQ(commands(1, 205), 0u) << "no disable goes out in place of the value";
  EXPECT_TRUE(flow(0).writes.empty());
}

TEST_F(NicAttributesTest, SaveProfileSendsEachPortsFlowControlAgainWithItsNewType) {
  start("tarquel");
  flow(1).tx = 0;
  flow(1).rx = 1;
  ASSERT_EQ(set(std::string(kCP) + "/Port1/MCType", "NPAR"), 0u);
  ASSERT_EQ(run(kPM, "SaveProfile"), 0u);
  // Port 0 was not touched, so both directions go out as 0x11 with operation 8. Port 1 was seeded
  // with receive only and made NPAR, which gives 0x10 with 11. Each port gets exactly one write.
  ASSERT_EQ(flow(0).writes.size(), 1u);
  EXPECT_EQ(flow(0).writes[0].pause, 0x11);
  EXPECT_EQ(flow(0).writes[0].operation & 0x1F, 8);
  ASSERT_EQ(flow(1).writes.size(), 1u);
  EXPECT_EQ(flow(1).writes[0].pause, 0x10) << "the state read back";
  EXPECT_EQ(flow(1).writes[0].operation & 0x1F, 11) << "the port's new type";
  EXPECT_EQ(flow(1).writes[0].link & 0x3F, 1);
}

TEST_F(NicAttributesTest, SaveProfileGoesOnWhenTheFlowControlResetFails) {
  start("tarquel");
  // With the flow-control command failing, the result of SaveProfile must still be 0.
  sim->fail_command(1, 205, 3, 0);
  EXPECT_EQ(run(kPM, "SaveProfile"), 0u);
}

// ---- ARI function numbers ----

TEST_F(NicAttributesTest, AriFunctionNumbersOfTheConfiguredProfile) {
  start("tarquel");
  // The numbers all differ, so a property that read the wrong field would show it; the 3 in
  // ari_max_function must not appear in either answer.
  profiles().ari_configured = 7;
  profiles().ari_ipl_max = 15;
  profiles().ari_max_function = 3;
  profiles().ari_flags = 0x80;
  EXPECT_EQ(get(std::string(kCP) + "/MaxFunctionNumber"), "7");
  EXPECT_EQ(get(std::string(kCP) + "/IPLMaxFunctionNumber"), "15");
  EXPECT_EQ(get(std::string(kCP) + "/SettableMaxFunctionNumber"), "Yes");
  // Every bit but 0x80 is set, which proves that this one bit alone decides the answer.
  profiles().ari_flags = 0x7F;
  EXPECT_EQ(get(std::string(kCP) + "/SettableMaxFunctionNumber"), "No");
  profiles().ari_flags = 0x80;
  // The cached answer is still No from the read above, and the action goes by the cache, so it has
  // to be refreshed first.
  ASSERT_EQ(get(std::string(kCP) + "/SettableMaxFunctionNumber"), "Yes");
  EXPECT_EQ(run(kCP, "SetMaxFunctionNumber", {"15"}), 0u) << "the read stored Yes";
  // A nonzero status goes with a return value of 0 here, so the status alone does not mean
  // failure.
  EXPECT_EQ(status().first, 280u);
  EXPECT_EQ(get(std::string(kCP) + "/MaxFunctionNumber"), "15");
}

TEST_F(NicAttributesTest, AriFunctionNumbersWhereTheyCannotBeHad) {
  start("sw3");
  EXPECT_EQ(get(std::string(kCP) + "/MaxFunctionNumber"), "N/A");
  TearDown();
  start("tarquel");
  profiles().supported = false;  // 213: the firmware does not know the command
  EXPECT_EQ(get(std::string(kCP) + "/IPLMaxFunctionNumber"), "N/A");
  EXPECT_EQ(status().first, 0u);
  profiles().supported = true;
  // A command that fails is treated differently from one the firmware does not know: the latter
  // gives N/A with status 0, this one returns 1 with status 314.
  sim->fail_command(1, 94, 3, 0, 1);
  u32 r = 0;
  get(std::string(kCP) + "/MaxFunctionNumber", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 314u);
  EXPECT_EQ(status().second, "Failed to get ARI settings. Please check vexo2d.log file for more information.");
  vm_flag = 1;
  get(std::string(kCP) + "/SettableMaxFunctionNumber", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 256u);
}

// ---- VEPA ----

TEST_F(NicAttributesTest, VepaStateReadsTheForwardingMode) {
  start("tarquel");
  EXPECT_EQ(get(std::string(kNic0) + "/VEPAState"), "Disabled");
  vexo::sim::switch_settings(controller().functions[0]).mode = 3;
  EXPECT_EQ(get(std::string(kNic0) + "/VEPAState"), "Enabled");
  const auto reads = sent(152);
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back().size(), 16u);
  EXPECT_EQ(reads.back()[3], 0x80);
}

TEST_F(NicAttributesTest, VepaWriteNeedsSriovAndSendsOnlyAChange) {
  start("tarquel");
  sim->clear_journal();
  // Enabling is refused while SR-IOV is off, yet writing the current value passes. Once SRIOVState
  // is enabled below, the same write succeeds and sends one command.
  EXPECT_EQ(set(std::string(kNic0) + "/VEPAState", "Enabled"), 1u);
  EXPECT_EQ(status().first, 297u);
  EXPECT_EQ(status().second, "Failed to configure VEPAState. VEPA is not supported on this adapter.");
  EXPECT_EQ(set(std::string(kNic0) + "/VEPAState", "Disabled"), 0u) << "the value it has";
  EXPECT_EQ(commands(1, 153), 0u);
  ASSERT_EQ(set(std::string(kNic0) + "/SRIOVState", "Enabled"), 0u);
  sim->clear_journal();
  ASSERT_EQ(set(std::string(kNic0) + "/VEPAState", "Enabled"), 0u);
  const auto writes = sent(153);
  ASSERT_EQ(writes.size(), 1u);
  const auto& w = *reinterpret_cast<const set_hsw_config*>(writes[0].data());
  // The payload is viewed as a record in place, so its size is asserted before any field is read.
  ASSERT_EQ(writes[0].size(), sizeof w);
  EXPECT_EQ(w.port, 0);
  EXPECT_EQ(w.flags, 0x80);
  // The mode sits in the top two bits of its byte: 3 << 6 is 0xC0 for Enabled, and 2 << 6 is 0x80
  // for Disabled.
  EXPECT_EQ(w.mode, 3 << 6);
  EXPECT_EQ(get(std::string(kNic0) + "/VEPAState"), "Enabled");
  ASSERT_EQ(set(std::string(kNic0) + "/VEPAState", "Disabled"), 0u);
  EXPECT_EQ(reinterpret_cast<const set_hsw_config*>(sent(153).back().data())->mode, 2 << 6);
}

TEST_F(NicAttributesTest, VepaWhereTheAdapterHasNone) {
  start("sw3");
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA0/VEPAState"), "N/A");
  EXPECT_EQ(set("Stoneweaver0/NICPhysicalHBA0/VEPAState", "Enabled"), 1u);
  EXPECT_EQ(status().first, 297u);
  TearDown();
  start("tarquel");
  // Here the adapter type allows VEPA but the firmware refuses the query. The read fails with 1,
  // unlike on sw3, and still leaves N/A in the cache.
  vexo::sim::switch_settings(controller().functions[0]).supported = false;
  u32 r = 0;
  EXPECT_EQ(get(std::string(kNic0) + "/VEPAState", &r), "<failed>");
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(cached(kNic0, "VEPAState"), "N/A");
}

// ---- IPv6 state, MTU ----

TEST_F(NicAttributesTest, Ipv6StateFromTheConfigurationStates) {
  const std::string state = "Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration/IPv6Configuration/IPv6State";
  struct Case {
    u16 states;
    const char* text;
  };
  // No state bit: the interface reports no IPv6 configuration, whatever a
  // read showed before.
  const Case cases[] = {{0x0600, "AutoAssign"}, {0x0300, "DHCP"}, {0x0100, "Static"}, {0x0000, "N/A"}};
  start("tarquel-iscsi");
  for (const Case& c : cases) {
    // The states share bits: 0x0200 is set for both AutoAssign and DHCP, and 0x0100 for both DHCP
    // and Static. Neither bit settles the state alone. The row with no bits comes last, so a
    // leftover "Static" would be noticed.
    vexo::sim::iscsi_state(controller(), 0).ipv6_config_states = c.states;
    EXPECT_EQ(get(state), c.text) << c.states;
  }
  // Automatic assignment switched on and off again.
  const std::string ipv6 = "Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration/IPv6Configuration";
  ASSERT_EQ(run(ipv6, "AutoAssignEnable", {"Auto"}), 0u);
  EXPECT_EQ(get(state), "AutoAssign");
  ASSERT_EQ(run(ipv6, "AutoAssignDisable"), 0u);
  EXPECT_EQ(get(state), "N/A");
  // One read depends on two commands, and each has its own status: 99 when command 25 fails, 98
  // when command 24 does.
  sim->fail_command(2, 25, 3, 0, 1);
  u32 r = 0;
  get(state, &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 99u);
  sim->fail_command(2, 24, 3, 0, 1);
  get(state, &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 98u);
  TearDown();
  start("sw3");
  EXPECT_EQ(get(state), "N/A");
}

TEST_F(NicAttributesTest, MtuFromTheDriverRecord) {
  // load is used in place of start because the MTU must be in the driver's record before VEXO_init
  // reads it.
  load("tarquel");
  controller().functions[0].mtu = 9000;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get(std::string(kNic0) + "/MTUSize"), "9000");
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

TEST_F(NicAttributesTest, SwitchTypeIsSetOnlyWhenTheFirmwareConfigurationAsks) {
  start("tarquel");
  hm_node* group = node("Stoneweaver0");
  const i32 index = function_index_of(node(kNic0));
  // A negative index would turn into a huge number in the casts below, so the test stops here.
  ASSERT_GE(index, 0);
  EXPECT_EQ(VEXO_update_switch_type(group, static_cast<u32>(index), 0, 0), 0u);
  EXPECT_EQ(vexo::sim::switch_type(controller()).sets, 0u);
  // Bit 17 of the function mode is what makes the call send command 124. Without it the call above
  // returned 0 and sent nothing.
  profiles().function_mode = 1u << 17;
  sim->clear_journal();
  EXPECT_EQ(VEXO_update_switch_type(group, static_cast<u32>(index), 0, 0), 0u);
  EXPECT_EQ(vexo::sim::switch_type(controller()).sets, 1u);
  ASSERT_EQ(sent(124).size(), 1u);
  EXPECT_EQ(sent(124)[0], std::vector<u8>(8, 0));
  sim->fail_command(1, 124, 3, 0, 1);
  EXPECT_EQ(VEXO_update_switch_type(group, static_cast<u32>(index), 0, 0), 0u) << "a refusal is only logged";
}

TEST_F(NicAttributesTest, InterfaceNamesAreTakenAgainFromTheTransport) {
  start("sw3");
  const std::string name = get(std::string(kNic0) + "/IfName");
  ASSERT_NE(name, "<failed>");
  // Overwrites the cached name, so the last check passes only if the update really replaces it.
  set_prop_val(node(kNic0), "IfName", "%s", "stale");
  EXPECT_EQ(update_nic_ifname(), 0u);
  EXPECT_EQ(cached(kNic0, "IfName"), name);
}

}  // namespace
}  // namespace vexo::test

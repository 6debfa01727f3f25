// Port state, TX throttle, PHY and link, beacon and the 10GBASE-T values
// against the simulated adapter.
#include <gtest/gtest.h>

#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/port/baset_stats.h"
#include "port_fixture.h"

namespace vexo::test {
namespace {

using PortState = PortTest;

TEST_F(PortState, ReadsAndWritesTheStateOnlyWhenItChanges) {
  start("sw3");
  EXPECT_EQ(get(port(0, "PortState")), "Enabled");
  sim->clear_journal();
  // The value is compared without regard to case, so "enabled" equals the current state: the write
  // succeeds and sends nothing.
  EXPECT_EQ(set(port(0, "PortState"), "enabled"), 0u);
  EXPECT_TRUE(sent(1, 62).empty());
  EXPECT_EQ(set(port(0, "PortState"), "Disabled"), 0u);
  ASSERT_EQ(sent(1, 62).size(), 1u);
  EXPECT_EQ(sent(1, 62)[0]->payload, (std::vector<u8>{0, 0, 0, 0}));
  EXPECT_FALSE(pfw(0).enabled);
  EXPECT_EQ(get(port(0, "PortState")), "Disabled");
  // The link follows the state: a disabled port reads as down.
  EXPECT_EQ(get(port(0, "PhysicalLinkStatus")), "Down");
}

// Port 1 is used because a 0 in the payload could not be told from a byte left unset. The at()
// call throws on a short payload, which fails the test instead of reading past the end.
TEST_F(PortState, VelkorNamesThePortInTheLinkByte) {
  start("velkor");
  sim->clear_journal();
  EXPECT_EQ(get(port(1, "PortState")), "Enabled");
  ASSERT_EQ(sent(1, 71).size(), 1u);
  EXPECT_EQ(sent(1, 71)[0]->version(), 1);
  EXPECT_EQ(sent(1, 71)[0]->payload.at(2), 1);
}

TEST_F(PortState, FailedReadSetsItsStatus) {
  start("sw3");
  // Makes the state query, subsystem 1 opcode 71, fail. The read then returns 1 and leaves its own
  // status, 72.
  sim->fail_command(1, 71, 3, 0);
  u32 r = 0;
  get(port(0, "PortState"), &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 72u);
}

TEST_F(PortState, TxThrottle) {
  start("sw2-nic");
  hm_node* personality = node("Stoneweaver0/Personality");
  ASSERT_NE(personality, nullptr);
  // The throttle depends on the personality held in the tree, so the test changes that property
  // directly: with FCoE it reads and writes, with NIC it reads "N/A" and a write fails with 210.
  ASSERT_EQ(set_prop_val(personality, "CurrentPersonality", "FCoE"), 0u);
  EXPECT_EQ(get(port(0, "TXThrottle")), "2");
  EXPECT_EQ(set(port(0, "TXThrottle"), "3"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{6, "Invalid Value. Valid values are 1 or 2."}));
  EXPECT_EQ(set(port(0, "TXThrottle"), "1"), 0u);
  EXPECT_EQ(pfw(0).tx_throttle, 1u);
  ASSERT_EQ(set_prop_val(personality, "CurrentPersonality", "NIC"), 0u);
  EXPECT_EQ(get(port(0, "TXThrottle")), "N/A");
  EXPECT_EQ(set(port(0, "TXThrottle"), "2"), 1u);
  EXPECT_EQ(status().first, 210u);
}

TEST_F(PortState, TarquelRefusesATxThrottleWrite) {
  start("tarquel");
  sim->clear_journal();
  EXPECT_EQ(get(port(0, "TXThrottle")), "N/A");
  EXPECT_EQ(set(port(0, "TXThrottle"), "1"), 1u);
  EXPECT_EQ(status(),
            (std::pair<u32, std::string>{210, "Setting TXThrottel is not Supported on this type of adapter."}));
  // Covers the read and the write: both are answered without asking the adapter.
  EXPECT_TRUE(sent(1, 132).empty());
}

TEST_F(PortState, PhyTypeAndLink) {
  start("baset");
  EXPECT_EQ(get(port(0, "PHYType")), "0x12");
  EXPECT_EQ(get(port(0, "PhysicalLinkStatus")), "Up");
  // A physical speed of 0 is what makes the link read as down; the port itself stays enabled.
  pfw(0).physical_port_speed = 0;
  EXPECT_EQ(get(port(0, "PhysicalLinkStatus")), "Down");
  sim->fail_command(1, 102, 3, 0);
  u32 r = 0;
  get(port(0, "PHYType"), &r);
  EXPECT_NE(r, 0u);
  // The failed read also replaces the value stored in the tree, so the type read earlier does not
  // linger there.
  EXPECT_EQ(cached(port(0), "PHYType"), "N/A");
}

using Beacon = PortTest;

TEST_F(Beacon, OnAndOff) {
  start("sw3");
  EXPECT_EQ(get(port(1, "BeaconState")), "Disabled");
  sim->clear_journal();
  // The missing second number is refused with 134 before any command goes out.
  EXPECT_EQ(run(port(1), "Beacon", {"10", nullptr, "Enabled"}), 1u);
  EXPECT_EQ(status().first, 134u);
  EXPECT_TRUE(sent(1, 69).empty());
  EXPECT_EQ(run(port(1), "Beacon", {"10", "5", "Enabled"}), 0u);
  ASSERT_EQ(sent(1, 69).size(), 1u);
  // The bytes are the port, 1 for on, then the two numbers as given; switching off keeps the port
  // and sends zeros for the rest.
  EXPECT_EQ(sent(1, 69)[0]->payload, (std::vector<u8>{1, 1, 10, 5}));
  EXPECT_EQ(get(port(1, "BeaconState")), "Enabled");
  // Enabling twice is an error, whereas disabling twice, at the end of this test, returns 0 and
  // only notes it in status 244.
  EXPECT_EQ(run(port(1), "Beacon", {"10", "5", "Enabled"}), 1u);
  EXPECT_EQ(status(),
            (std::pair<u32, std::string>{236, "Failed set Beacon. Beacon operation is already in active state."}));
  EXPECT_EQ(run(port(1), "Beacon", {nullptr, nullptr, "Disabled"}), 0u);
  EXPECT_FALSE(pfw(1).beaconing);
  EXPECT_EQ(sent(1, 69).back()->payload, (std::vector<u8>{1, 0, 0, 0}));
  sim->clear_journal();
  EXPECT_EQ(run(port(1), "Beacon", {nullptr, nullptr, "Disabled"}), 0u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{244, "Beacon is already in disabled state."}));
  EXPECT_TRUE(sent(1, 69).empty());
}

TEST_F(Beacon, NotSupported) {
  load("sw3");
  // Set between load and VEXO_init, so that the library already meets a port without a beacon when
  // it initializes.
  pfw(0).beacon_supported = false;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get(port(0, "BeaconState")), "Not Supported");
  EXPECT_EQ(run(port(0), "Beacon", {"1", "1", "Enabled"}), 1u);
  EXPECT_EQ(status().first, 150u);
}

TEST_F(Beacon, TheLastDetachSwitchesItOff) {
  start("sw3");
  ASSERT_EQ(run(port(0), "Beacon", {"30", "5", "Enabled"}), 0u);
  ASSERT_TRUE(pfw(0).beaconing);
  sim->clear_journal();
  backend_client_exit(0);  // the management program's last client goes
  EXPECT_FALSE(pfw(0).beaconing);
  // One command only, for port 0: port 1 was not beaconing and is left alone.
  ASSERT_EQ(sent(1, 69).size(), 1u);
  EXPECT_EQ(sent(1, 69)[0]->payload, (std::vector<u8>{0, 0, 0, 0}));
}

using BaseT = PortTest;

TEST_F(BaseT, NvpValueIsAPercentage) {
  start("baset");
  EXPECT_EQ(get(port(0, "BaseT10G/NVPValue")), "72");
  EXPECT_EQ(set(port(0, "BaseT10G/NVPValue"), "80"), 0u);
  EXPECT_EQ(pfw(0).nvp, 80u);
  sim->clear_journal();
  // One value above 100, one negative, one with no digits, and one each with a trailing letter and
  // a leading blank. All must fail with 6, and the journal, cleared after the valid write, must
  // stay empty.
  for (const char* bad : {"abc", "101", "-1", "5x", " 7"}) {
    EXPECT_EQ(set(port(0, "BaseT10G/NVPValue"), bad), 1u) << bad;
    EXPECT_EQ(status().first, 6u) << bad;
  }
  EXPECT_TRUE(sent(18, 10).empty());
}

TEST_F(BaseT, NvpNotSupportedReadsNotAvailable) {
  start("sw3");
  EXPECT_EQ(get(port(0, "BaseT10G/NVPValue")), "N/A");
}

// One command fills all the statistics, so reads close together share it. The time of the last
// refresh is kept per port, and the test moves it back ten seconds instead of waiting.
TEST_F(BaseT, StatisticsRefreshAtMostEveryTenSeconds) {
  start("baset");
  sim->clear_journal();
  EXPECT_EQ(get(port(0, "BaseT10G/Temperature")), "52");
  EXPECT_EQ(get(port(0, "BaseT10G/PairASNR")), "0x102");
  EXPECT_EQ(get(port(0, "BaseT10G/LDPCFrameHigh")), "268");
  EXPECT_EQ(get(port(0, "BaseT10G/PHYFrameCounter")), "275");
  // Four different properties were read, for a single command.
  ASSERT_EQ(sent(18, 8).size(), 1u);
  EXPECT_EQ(sent(18, 8)[0]->version(), 0);
  // Ten seconds later the next read asks again.
  vexo::port::baset_refresh_time(0, 0)->tv_sec -= 10;
  get(port(0, "BaseT10G/Temperature"));
  // The journal is not cleared in between, so the counts add up: 1, then 2, then 3 with the other
  // port.
  EXPECT_EQ(sent(18, 8).size(), 2u);
  // The other port keeps its own time.
  get(port(1, "BaseT10G/Temperature"));
  EXPECT_EQ(sent(18, 8).size(), 3u);
}

TEST_F(BaseT, VersionOneCountsFramesInSixtyFourBits) {
  load("baset");
  // Slot 19 holds the low half and slot 21 the high half: 1 x 4294967296 + 5 = 4294967301, a value
  // that 32 bits could not show.
  pfw(0).baset[19] = 5;
  pfw(0).baset[21] = 1;
  ASSERT_EQ(VEXO_init(), 0u);
  // This property selects version 1 of the statistics command. It is set after VEXO_init because
  // the node has to exist, and before the first read because that read sends the command.
  ASSERT_EQ(set_prop_val(node(port(0, "BaseT10G")), "IsClearCountersSupported", "True"), 0u);
  sim->clear_journal();
  EXPECT_EQ(get(port(0, "BaseT10G/PHYFrameCounter")), "4294967301");
  ASSERT_EQ(sent(18, 8).size(), 1u);
  EXPECT_EQ(sent(18, 8)[0]->version(), 1);
}

TEST_F(BaseT, StatisticsNotSupportedReadNotAvailable) {
  start("sw3");
  // Like the NVP value: "N/A" is the answer, and the read succeeds.
  u32 r = 1;
  // r starts at 1, so the 0 checked below must have been written by the read.
  EXPECT_EQ(get(port(0, "BaseT10G/Temperature"), &r), "N/A");
  EXPECT_EQ(r, 0u);
  EXPECT_EQ(cached(port(0, "BaseT10G"), "Temperature"), "N/A");
}

TEST_F(BaseT, VelkorAsksNothing) {
  start("velkor");
  sim->clear_journal();
  EXPECT_EQ(get(port(0, "BaseT10G/Temperature")), "N/A");
  EXPECT_TRUE(sent(18, 8).empty());
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// The library running on an SR-IOV virtual function.
class OnVirtualFunction : public PortTest {
 protected:
  // vm_flag is a global that outlives the fixture. It is reset before the base class tears down,
  // so that neither that nor the next test runs as on a virtual function.
  void TearDown() override {
    vm_flag = 0;
    PortTest::TearDown();
  }
};

TEST_F(OnVirtualFunction, PortReadsAnswerNotAvailableWithoutACommand) {
  start("dcbx-peer");
  // The flag is set after start, so the tree is built in full and every property below exists to
  // be asked for.
  vm_flag = 1;
  for (const char* property :
       {"PortState", "BeaconState", "TXThrottle", "DCBX/DCBXPortVars/DCBXMode", "DCBX/DCBXPortVars/SequenceNumber",
        "LLDP/PeerConfiguration/ChassisId", "LLDP/LLDPStatistics/RxPacketCount", "DCBX/PFC/PeerPFCSetting/Enabled",
        "DCBX/PriorityGroups/AdministratorPGSetting/PG0/BandWidth", "BaseT10G/NVPValue"}) {
    sim->clear_journal();
    u32 r = 0;
    char value[256] = {};
    u32 group = 0, tag = 0;
    const std::string path = port(0, property);
    // The path is split at its last slash into group and property, so ".../PG0/BandWidth" is
    // looked up as BandWidth in group ".../PG0".
    ASSERT_TRUE(find(path.substr(0, path.rfind('/')), &group) && find(path, &tag)) << property;
    // The library is called directly because the return code and the buffer are both of interest:
    // the call fails with 1 and still fills in "N/A".
    r = VEXO_get_property_val(group, tag, value, sizeof value);
    EXPECT_EQ(r, 1u) << property;
    EXPECT_STREQ(value, "N/A") << property;
    EXPECT_EQ(status().first, 256u) << property;
    EXPECT_TRUE(sim->commands().empty()) << property;
  }
}

TEST_F(OnVirtualFunction, PeerTlvRefreshKeepsItsInstances) {
  start("dcbx-peer");
  const std::string peer = port(0, "DCBX/ApplicationTLVGroups/PeerTLVSetting");
  const auto before = child_groups(peer);
  ASSERT_EQ(before.size(), 2u);
  vm_flag = 1;
  sim->clear_journal();
  u32 tag = 0;
  ASSERT_TRUE(find(peer, &tag));
  // A refresh that can't ask the peer returns 0 and keeps the two instances; emptying the group
  // would lose what was read before the flag was set.
  EXPECT_EQ(VEXO_refresh_group(tag), 0u);
  EXPECT_EQ(child_groups(peer), before);
  EXPECT_TRUE(sim->commands().empty());
  // Writes are refused as well, with the same status 256 as the reads.
  EXPECT_EQ(set(port(0, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting/ApplicationTLV0/PriorityBitMap"), "0x01"),
            1u);
  EXPECT_EQ(status().first, 256u);
}

}  // namespace
}  // namespace vexo::test

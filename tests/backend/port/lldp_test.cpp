// LLDP, QCN, DCBX mode and DCBX counters against the simulated adapter, with
// a link partner whose texts fill their fields without a NUL.
#include <gtest/gtest.h>

#include <cstring>

#include "port_fixture.h"
#include "transport/glob.h"

namespace vexo::test {
namespace {

using Lldp = PortTest;

TEST_F(Lldp, ReadsNameTheirView) {
  start("dcbx-peer");
  sim->clear_journal();
  get(port(0, "LLDP/PeerConfiguration/ChassisType"));
  get(port(0, "LLDP/LocalConfiguration/ChassisType"));
  const auto reads = sent(15, 1);
  ASSERT_EQ(reads.size(), 2u);
  // The first payload byte selects the view, 1 for the peer and 0 for the local side. The two
  // reads are otherwise alike, so a wrong byte would show one side's data under the other's name.
  EXPECT_EQ(reads[0]->payload.at(0), 1);
  EXPECT_EQ(reads[1]->payload.at(0), 0);
  EXPECT_EQ(reads[0]->payload.size(), 1576u);
}

TEST_F(Lldp, PeerTextsAreBoundedAndNeverAFormat) {
  start("dcbx-peer");
  const std::string peer = port(0, "LLDP/PeerConfiguration");
  // The partner's field has no terminator, so the copy must stop by length; 255 characters is what
  // a reader gets.
  EXPECT_EQ(get(peer + "/ChassisId"), std::string(255, 'C'));
  EXPECT_EQ(get(peer + "/SystemDescription"), std::string(255, 'D'));
  // The name comes from the link partner and must come back character for character. If it were
  // used as a format string, its %s and %n would be acted on.
  EXPECT_EQ(get(peer + "/SystemName"), "%s%n%x switch");
  EXPECT_EQ(get(peer + "/PortId"), "Ethernet1/7");
  EXPECT_EQ(get(peer + "/ChassisType"), "MAC Address");
  EXPECT_EQ(get(peer + "/PortType"), "Interface Name");
  EXPECT_EQ(get(peer + "/SystemCapabilities"), "Bridge");
  EXPECT_EQ(get(peer + "/TTL"), "120");
  // The change is made after start-up and still shows, because each read asks the adapter again. A
  // subtype without a name reads Unknown and is not an error.
  pfw(0).lldp_peer.chassis_id_subtype = 9;
  EXPECT_EQ(get(peer + "/ChassisType"), "Unknown");
}

TEST_F(Lldp, SwitchWritesSendTheOtherBytesAsRead) {
  start("sw3");
  const std::string local = port(0, "LLDP/LocalConfiguration");
  EXPECT_EQ(get(local + "/SystemNameTLV"), "Enabled");
  sim->clear_journal();
  // Transmission is on already, so the write succeeds without sending anything.
  EXPECT_EQ(set(local + "/TxState", "Enabled"), 0u);
  EXPECT_TRUE(sent(15, 2).empty());
  ASSERT_EQ(set(local + "/SystemNameTLV", "Disabled"), 0u);
  ASSERT_EQ(sent(15, 2).size(), 1u);
  // A write carries all the switches at once, so they have to be read first and sent back
  // unchanged. In the first byte, bit 0 is transmit and bit 1 is receive: 3 is both on, and it
  // drops to 1 when RxState is disabled below.
  EXPECT_EQ(sent(15, 2)[0]->payload, (std::vector<u8>{3, 1, 0, 1, 1, 0, 0, 0}));
  ASSERT_EQ(set(local + "/RxState", "Disabled"), 0u);
  EXPECT_EQ(sent(15, 2).back()->payload.at(0), 1);
  EXPECT_EQ(get(local + "/RxState"), "Disabled");
}

TEST_F(Lldp, APortWithoutPathRefusesAWrite) {
  start("sw3");
  vexo_glob.port_bitmap[0][0] = 0;  // protocol 4: no device node serves the port
  sim->clear_journal();
  EXPECT_EQ(set(port(0, "LLDP/LocalConfiguration/SystemNameTLV"), "Disabled"), 1u);
  EXPECT_EQ(status().first, 106u);
  // A refused write must leave the stored value alone, or the library would show a setting that
  // the port never took.
  EXPECT_EQ(cached(port(0, "LLDP/LocalConfiguration"), "SystemNameTLV"), "Enabled");
  EXPECT_TRUE(sim->commands().empty());
}

TEST_F(Lldp, Statistics) {
  start("dcbx-peer");
  EXPECT_EQ(get(port(0, "LLDP/LLDPStatistics/RxPacketCount")), "42");
  EXPECT_EQ(get(port(0, "LLDP/LLDPStatistics/TxPacketCount")), "40");
  sim->fail_command(15, 3, 3, 0);
  u32 r = 0;
  get(port(0, "LLDP/LLDPStatistics/RxPacketCount"), &r);
  EXPECT_NE(r, 0u);
  EXPECT_EQ(status().first, 107u);
}

using DcbxMode = PortTest;

TEST_F(DcbxMode, EveryNameIsSentAsTheCodeAReadAnswers) {
  start("sw3");
  const std::string mode = port(0, "DCBX/DCBXPortVars/DCBXMode");
  EXPECT_EQ(get(mode), "Auto-IEEE");
  const std::pair<const char*, u8> names[] = {{"CEE", 0}, {"CIN", 1}, {"Auto-CEE", 2}, {"Auto-IEEE", 3}};
  for (auto [name, code] : names) {
    // The adapter is first given a code other than the one about to be set, because a mode that is
    // already in force is not sent.
    pfw(0).dcbx_mode = code == 3 ? 0 : 3;  // something else first
    sim->clear_journal();
    ASSERT_EQ(set(mode, name), 0u) << name;
    ASSERT_EQ(sent(16, 5).size(), 1u) << name;
    EXPECT_EQ(sent(16, 5)[0]->payload, (std::vector<u8>{0, code, 0, 0})) << name;
    // The write has succeeded, yet it leaves a status: 152 tells the user that a reboot is needed
    // before the mode counts.
    EXPECT_EQ(status(), (std::pair<u32, std::string>{
                            152, "DCBX mode has changed. Please, reboot the system for the new mode to take effect."}));
    EXPECT_EQ(get(mode), name);
  }
  sim->clear_journal();
  // Names are compared without regard to case, so this equals the mode the loop set last and
  // nothing goes out.
  EXPECT_EQ(set(mode, "auto-ieee"), 0u);
  EXPECT_TRUE(sent(16, 5).empty());
}

TEST_F(DcbxMode, CountersOfVelkorComeFromItsShortRecord) {
  load("velkor");
  pfw(0).mib.app_feature_sequence_number = 1234;
  pfw(0).mib.num_packets_dropped = 9;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(get(port(0, "DCBX/DCBXPortVars/AppFeatureSequenceNumber")), "1234");
  EXPECT_EQ(get(port(0, "DCBX/DCBXStatistics/NumPacketsDropped")), "9");
  ASSERT_FALSE(sent(16, 3).empty());
  // The record is 60 bytes here and 108 on the adapter of the next test, so the request must be
  // sized for the adapter at hand.
  EXPECT_EQ(sent(16, 3).back()->payload.size(), 60u);
}

TEST_F(DcbxMode, Counters) {
  start("dcbx-peer");
  EXPECT_EQ(get(port(0, "DCBX/DCBXPortVars/PeerSequenceNumber")), "7");
  EXPECT_EQ(get(port(0, "DCBX/DCBXStatistics/RxPacketCount")), "42");
  EXPECT_EQ(sent(16, 3).back()->payload.size(), 108u);
}

using Qcn = PortTest;

TEST_F(Qcn, ThreeViewsFromTheVersionOneRecord) {
  load("dcbx-peer");
  pfw(0).dcbx[DCBX_VIEW_ADMIN].qcn.cnpv_bv = 0x88;
  pfw(0).dcbx[DCBX_VIEW_OPERATIONAL].qcn.cnpv_bv = 0x88;
  // Enabled and without an operational mode at the same time: the second flag alone makes
  // OperationalMode read N/A, while the bit map of the same view is still shown.
  pfw(0).dcbx[DCBX_VIEW_OPERATIONAL].v0.body.qcn_state = kFeatureEnabled | kFeatureNoOperationalMode;
  ASSERT_EQ(VEXO_init(), 0u);
  const std::string qcn = port(0, "DCBX/QCN/");
  EXPECT_EQ(get(qcn + "AdministratorQCNSetting/CNPVBitMap"), "0x88");
  EXPECT_EQ(get(qcn + "OperationalQCNSettings/CNPVBitMap"), "0x88");
  EXPECT_EQ(get(qcn + "OperationalQCNSettings/OperationalMode"), "N/A");
  EXPECT_EQ(get(qcn + "PeerQCNSetting/CNPVBitMap"), "0x8");
  EXPECT_EQ(get(qcn + "PeerQCNSetting/ReadyBitMap"), "0x8");
  EXPECT_EQ(get(qcn + "PeerQCNSetting/Enabled"), "Yes");
  // QCN fields exist only in the longer version-one record, so the read must ask for 368 bytes.
  EXPECT_EQ(sent(16, 1).back()->payload.size(), 368u);
}

TEST_F(Qcn, WillingWriteSetsOneBitAndKeepsTheRest) {
  load("dcbx-peer");
  pfw(0).dcbx[DCBX_VIEW_ADMIN].qcn.cnpv_bv = 0x88;
  ASSERT_EQ(VEXO_init(), 0u);
  // A copy, not a reference: the simulated adapter updates its record in place, and the comparison
  // needs the state from before the write.
  const dcbx_cfg_params_v1 before = pfw(0).dcbx[DCBX_VIEW_ADMIN];
  ASSERT_EQ(set(port(0, "DCBX/QCN/AdministratorQCNSetting/Willing"), "yes"), 0u);
  const dcbx_cfg_params_v1& after = pfw(0).dcbx[DCBX_VIEW_ADMIN];
  EXPECT_EQ(static_cast<u32>(after.v0.body.qcn_state), before.v0.body.qcn_state | kFeatureWilling);
  EXPECT_EQ(after.qcn.cnpv_bv, 0x88);
  // The write sends the whole administrator record back, so the application TLVs in it would be
  // lost if they were not read first.
  EXPECT_EQ(std::memcmp(after.v0.body.app, before.v0.body.app, sizeof after.v0.body.app), 0);
  sim->fail_command(16, 2, 3, 0);
  EXPECT_NE(set(port(0, "DCBX/QCN/AdministratorQCNSetting/Advertise"), "No"), 0u);
  EXPECT_EQ(status().first, 102u);
  // The adapter refused the change, so the stored value stays Yes and the status is 102.
  EXPECT_EQ(cached(port(0, "DCBX/QCN/AdministratorQCNSetting"), "Advertise"), "Yes");
}

TEST_F(Qcn, NotOfferedOnVelkor) {
  start("velkor");
  sim->clear_journal();
  u32 r = 0;
  get(port(0, "DCBX/QCN/PeerQCNSetting/Enabled"), &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 326u);
  // The refusal comes before any command. Clearing the journal after the start-up is what makes
  // this check meaningful.
  EXPECT_TRUE(sim->commands().empty());
}

}  // namespace
}  // namespace vexo::test

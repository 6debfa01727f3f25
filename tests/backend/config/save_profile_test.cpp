// SaveProfile end to end: the pending edits of the configured profile go to
// the firmware in one whole-profile write, the reboot notice follows the
// firmware's answer, and each port's channels keep their values.
#include <gtest/gtest.h>

#include "profiles_fixture.h"

namespace vexo::test {
namespace {

using namespace vexo::profile;

struct SaveProfileTest : ProfilesTest {
  // The configured Function group whose FunctionNumber is `number`.
  std::string configured_function(const std::string& number) {
    for (int port = 0; port < 2; ++port)
      for (int f = 0; f < 3; ++f) {
        const std::string g = std::string(kCP) + "/Port" + std::to_string(port) + "/Function" + std::to_string(f);
        if (exists(g) && cached(g, "FunctionNumber") == number) return g;
      }
    return "";
  }
  // The whole-profile writes (header bit 7) since the journal was cleared.
  std::vector<std::vector<u8>> whole_writes() {
    std::vector<std::vector<u8>> out;
    for (auto& w : sent(165))
      if (w.size() > 3 && (w[3] & 0x80)) out.push_back(w);
    return out;
  }
};

TEST_F(SaveProfileTest, PendingEditsGoOutInOneWholeProfileWriteWithTheRebootNotice) {
  start("tarquel-six");
  const std::string f0 = configured_function("0x0"), f2 = configured_function("0x2"), f4 = configured_function("0x4");
  ASSERT_FALSE(f0.empty() || f2.empty() || f4.empty());
  ASSERT_EQ(set(f0 + "/Protocol", "iSCSI"), 0u);
  ASSERT_EQ(set(f2 + "/Protocol", "None"), 0u);
  ASSERT_EQ(set(f4 + "/SRIOVState", "Enabled"), 0u);
  sim->clear_journal();
  ASSERT_EQ(run(kPM, "SaveProfile"), 0u);
  EXPECT_EQ(status().first, 304u);
  EXPECT_EQ(status().second,
            "User requested configuration changed successfully. Please reboot your system for the changes to take "
            "effect.");
  const auto writes = whole_writes();
  ASSERT_EQ(writes.size(), 1u);
  const std::vector<u8>& r = writes[0];
  ASSERT_EQ(r.size(), 604u);
  EXPECT_EQ(reinterpret_cast<const set_profile_config_header*>(r.data())->desc_count, 7u);
  EXPECT_EQ(r[0], 2) << "the configured profile id";
  struct Expected {
    u8 pf, state, type, sriov;
    u16 vfs;
  };
  const Expected expected[] = {{0, 1, 2, 0, 0}, {1, 1, 1, 0, 0}, {2, 0, 1, 0, 0},
                               {3, 1, 1, 0, 0}, {4, 1, 1, 1, 255}, {5, 1, 1, 0, 0}};
  for (size_t k = 0; k < 6; ++k) {
    const sli4_resc_desc_pcie& d = pcie_at(r, k);
    EXPECT_EQ(d.pf_number_lo, expected[k].pf);
    EXPECT_EQ(d.pf_state, expected[k].state) << k;
    EXPECT_EQ(d.pf_type, expected[k].type) << k;
    EXPECT_EQ(d.sriov_state, expected[k].sriov) << k;
    EXPECT_EQ(d.number_vfs, expected[k].vfs) << k;
  }
  const auto& mc = *reinterpret_cast<const sli4_resc_desc_mc*>(r.data() + 8 + 6 * 88);
  EXPECT_EQ(mc.h.desc_type, DESC_MC);
  EXPECT_EQ(mc.port_mc_type[0], 1);
  EXPECT_EQ(mc.port_mc_type[1], 1);
  for (const auto& d : profiles().saved)
    if (d[0] == DESC_PCIE && d[6] == 0) {
      EXPECT_EQ(d[14], 2) << "the firmware saved function 0 as iSCSI";
    }
}

TEST_F(SaveProfileTest, NoResetNeededLeavesNoStatus) {
  start("tarquel");
  profiles().writes_need_reset = false;
  profiles().reset_needed = false;
  ASSERT_EQ(run(kPM, "SaveProfile"), 0u);
  EXPECT_EQ(status().first, 0u);
  EXPECT_EQ(whole_writes().size(), 1u);
}

// The flow control sent again after the write is a step whose failure is only
// logged: its status does not replace the reboot notice, nor the empty status.
TEST_F(SaveProfileTest, AFailedFlowControlResetLeavesNoStatus) {
  for (const bool reset : {true, false}) {
    SCOPED_TRACE(reset);
    start("tarquel");
    profiles().writes_need_reset = reset;
    profiles().reset_needed = reset;
    sim->fail_command(1, 205, 66, 0);  // "This Operation is not supported."
    sim->clear_journal();
    ASSERT_EQ(run(kPM, "SaveProfile"), 0u);
    EXPECT_EQ(commands(1, 205), 2u) << "one reset per port";
    EXPECT_EQ(status().first, reset ? 304u : 0u) << status().second;
    TearDown();
  }
}

TEST_F(SaveProfileTest, ASavedFunctionInNoConfiguredPortIsSentHidden) {
  load("tarquel");
  // Function 0 is missing from the configured profile: the saved configuration
  // (read with the query flag) lists a function 5 the configured ports never show.
  auto& p = profiles();
  p.limits.push_back(vexo::sim::pcie_descriptor(5, 1, 1, 0x09, kSriovStateChg, 0));
  ASSERT_EQ(VEXO_init(), 0u);
  sim->clear_journal();
  ASSERT_EQ(run(kPM, "SaveProfile"), 0u);
  const auto writes = whole_writes();
  ASSERT_EQ(writes.size(), 1u);
  ASSERT_EQ(writes[0].size(), 8u + 3 * 88 + 68);
  const sli4_resc_desc_pcie& d = pcie_at(writes[0], 2);
  EXPECT_EQ(d.pf_number_lo, 5);
  EXPECT_EQ(d.pf_state, 0);
  EXPECT_EQ(d.pf_type, 1);
  EXPECT_EQ(pcie_at(writes[0], 0).pf_state, 1) << "function 0 is configured";
}

TEST_F(SaveProfileTest, ARefusedWriteReloadsTheConfiguredProfileAndOlderGenerationsCannotSave) {
  start("tarquel");
  ASSERT_EQ(set(configured_function("0x1") + "/Protocol", "iSCSI"), 0u);
  sim->fail_command(1, 165, 3, 0, 1);
  EXPECT_EQ(run(kPM, "SaveProfile"), 1u);
  EXPECT_EQ(status().first, 305u);
  EXPECT_EQ(get(configured_function("0x1") + "/Protocol"), "NIC") << "the edit is discarded";

  sim->fail_command(1, 84, 3, 0, 1);
  EXPECT_EQ(run(kPM, "SaveProfile"), 1u);
  EXPECT_EQ(status().first, 279u);
}

TEST_F(SaveProfileTest, OlderGenerationsHaveNoSave) {
  start("sw3");
  EXPECT_EQ(run(kPM, "SaveProfile"), 1u);
  EXPECT_EQ(status().first, 303u);
}

TEST_F(SaveProfileTest, ChannelsKeepTheirBandwidthsAcrossTheSave) {
  start("tarquel-npar");
  const std::string ch = "Stoneweaver0/PortDiscoveryAndConfiguration0/ChannelManagement/Channel1";
  ASSERT_EQ(run(ch, "ConfigureQoS", {"20", "80"}), 0u);
  sim->clear_journal();
  ASSERT_EQ(run(kPM, "SaveProfile"), 0u);
  EXPECT_EQ(status().first, 304u);
  EXPECT_GT(sent(165).size(), 1u) << "the bandwidths are written back";
  EXPECT_EQ(get(ch + "/MinBandWidth"), "20");
  EXPECT_EQ(get(ch + "/MaxBandWidth"), "80");
}

}  // namespace
}  // namespace vexo::test

// SR-IOV state of NIC functions end to end: on Tarquel a change rewrites the
// whole saved profile, on generation 3 it goes through the one-descriptor
// write or the legacy record, on the configured profile it stays pending.
#include <gtest/gtest.h>

#include <cstring>

#include "backend/config/function_settings_handlers.h"
#include "profiles_fixture.h"

namespace vexo::test {
namespace {

using namespace vexo::profile;

// Property reads and sets run through the same tree a client uses, while the simulated firmware's
// tables are altered behind it through profiles(). A typical case starts an adapter, adjusts those
// tables, clears the journal, touches SRIOVState once, and then checks the status code, the bytes
// sent and what a later read returns. Clearing the journal just before the access matters, because
// sent() and commands() would otherwise count earlier traffic too.
struct SriovTest : ProfilesTest {
  u8 function_number(const std::string& hba) {
    // Base 0 lets strtol take the property's hex text, so "0x4" becomes 4.
    return static_cast<u8>(std::strtol(get(hba + "/PCI/FunctionNumber").c_str(), nullptr, 0));
  }
  // The version-1 legacy entry of function pf made one the legacy path finds.
  sw_conf_entry_v1& legacy_nic(u8 pf, u8 sriov) {
    for (u32 i = 0; i < profiles().legacy_v1.entry_count; ++i) {
      sw_conf_entry_v1& e = profiles().legacy_v1.entries[i];
      if (e.pf_number != pf) continue;
      // The legacy path looks for type and state 0 as well as the function number; a different
      // state alone makes a later set fail.
      e.pf_type = e.pf_state = 0;
      e.sriov_state = sriov;
      return e;
    }
    // ADD_FAILURE does not leave the function, and a reference must still be returned, so entry 0
    // stands in while the test is already marked as failed.
    ADD_FAILURE() << "no entry " << int(pf);
    return profiles().legacy_v1.entries[0];
  }
};

TEST_F(SriovTest, TarquelRewritesTheWholeSavedProfileWithEveryPortWithoutMultichannel) {
  start("tarquel-six");
  const std::string hba = "Stoneweaver0/NICPhysicalHBA4";
  ASSERT_EQ(get(hba + "/PCI/FunctionNumber"), "0x4");
  EXPECT_EQ(get(hba + "/SRIOVState"), "Disabled");
  sim->clear_journal();
  ASSERT_EQ(set(hba + "/SRIOVState", "Enabled"), 0u);
  EXPECT_EQ(status().first, 252u);
  EXPECT_EQ(status().second, "Changed the SRIOV state successfully. Please reboot the machine for changes to take effect.");
  const auto writes = sent(165);
  ASSERT_EQ(writes.size(), 1u);
  const std::vector<u8>& request = writes[0];
  // 8 header bytes, six PCIe descriptors of 88 and one multichannel descriptor of 68 make 604.
  ASSERT_EQ(request.size(), 604u);
  const auto& h = *reinterpret_cast<const set_profile_config_header*>(request.data());
  EXPECT_EQ(h.desc_count, 7u);
  EXPECT_EQ(h.flags, 0x80);
  EXPECT_EQ(h.profile_id, 2) << "the configured profile id";
  for (size_t k = 0; k < 6; ++k) {
    const sli4_resc_desc_pcie& d = pcie_at(request, k);
    EXPECT_EQ(d.h.desc_type, DESC_PCIE);
    EXPECT_EQ(d.h.desc_len, 88);
    EXPECT_EQ(d.h.flags & 0xC0, 0);
    EXPECT_EQ(d.pf_number_lo, k);
    EXPECT_EQ(d.sriov_state, k == 4 ? 1 : 0) << k;
    // Enabling also hands function 4 its 255 virtual functions; the other five must keep 0, since
    // the write replaces the whole profile.
    EXPECT_EQ(d.number_vfs, k == 4 ? 255 : 0) << k;
  }
  // The multichannel descriptor follows the PCIe ones, at byte 8 + 6 * 88 = 536.
  const auto& mc = *reinterpret_cast<const sli4_resc_desc_mc*>(request.data() + 8 + 6 * 88);
  EXPECT_EQ(mc.h.desc_type, DESC_MC);
  EXPECT_EQ(mc.h.desc_len, 68);
  EXPECT_EQ(mc.port_mc_type[0], 1);
  EXPECT_EQ(mc.port_mc_type[1], 1);
  EXPECT_EQ(mc.port_mc_type[2], 0);
  EXPECT_EQ(get(hba + "/SRIOVState"), "Enabled") << "the saved configuration reads back";
  const std::string cp = std::string(kCP) + "/Port0";
  bool marked = false;
  // The slot holding function 4 is not assumed, so the port's three are searched; if none has it,
  // marked stays false and the test fails.
  for (int f = 0; f < 3; ++f) {
    const std::string fn = cp + "/Function" + std::to_string(f);
    if (cached(fn, "FunctionNumber") == "0x4") marked = cached(fn, "SRIOVState") == "Enabled";
  }
  EXPECT_TRUE(marked) << "the configured function is marked";
}

TEST_F(SriovTest, TarquelRefusalOfTheWholeProfileLeavesNoNotice) {
  start("tarquel-six");
  sim->fail_command(1, 165, 3, 0, 1);
  EXPECT_EQ(set("Stoneweaver0/NICPhysicalHBA1/SRIOVState", "Enabled"), 1u);
  EXPECT_EQ(status().first, 305u);
}

TEST_F(SriovTest, FunctionsWithoutTheSettingReadNAAndRefuseAChange) {
  start("tarquel-six");
  // With this capability bit set, the read ends at N/A before asking for a profile, and the set
  // ends with 247 before writing one.
  profiles().function_caps = 1u << 6;
  sim->clear_journal();
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/SRIOVState"), "N/A");
  EXPECT_EQ(commands(1, 164), 0u) << "no profile read";
  EXPECT_EQ(set("Stoneweaver0/NICPhysicalHBA1/SRIOVState", "Enabled"), 1u);
  EXPECT_EQ(status().first, 247u);
  EXPECT_TRUE(sent(165).empty());

  // Without the capability bit the answer depends on the saved descriptor, where byte 6 is the
  // function number and byte 23 holds the change flag.
  profiles().function_caps = 0;
  for (auto& d : profiles().saved)
    if (d[0] == DESC_PCIE && d[6] == 2) d[23] &= static_cast<u8>(~kSriovStateChg);
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA2/SRIOVState"), "N/A") << "sriov_state_chg clear";
}

TEST_F(SriovTest, GenerationThreeFallsBackToTheLegacyRecordWhenTheProfileWriteIsUnknown) {
  start("sw3");
  const std::string hba = "Stoneweaver0/NICPhysicalHBA0";
  const u8 pf = function_number(hba);
  legacy_nic(pf, 0);
  EXPECT_EQ(get(hba + "/SRIOVState"), "Disabled");
  sim->clear_journal();
  ASSERT_EQ(set(hba + "/SRIOVState", "Enabled"), 0u);
  const auto profile_writes = sent(165);
  ASSERT_EQ(profile_writes.size(), 1u);
  // The size does not follow the descriptor count here: header and one descriptor would need only
  // 8 + 88 = 96 bytes.
  ASSERT_EQ(profile_writes[0].size(), 22624u);
  EXPECT_EQ(reinterpret_cast<const set_profile_config_header*>(profile_writes[0].data())->desc_count, 1u);
  const sli4_resc_desc_pcie& d = pcie_at(profile_writes[0], 0);
  EXPECT_EQ(d.pf_state, 0xFF);
  EXPECT_EQ(d.pf_type, 1);
  EXPECT_EQ(d.sriov_state, 1);
  EXPECT_EQ(d.pf_number_lo, pf);
  // One set produces both commands: the profile write that the firmware does not know, then the
  // legacy record that carries the change and decides the status.
  const auto legacy_writes = sent(82);
  ASSERT_EQ(legacy_writes.size(), 1u);
  EXPECT_EQ(legacy_writes[0].size(), 1092u);
  EXPECT_EQ(status().first, 252u);
  EXPECT_EQ(get(hba + "/SRIOVState"), "Enabled");

  sim->fail_command(1, 82, 2, 0, 1);  // mapped to 253 below when multichannel is on
  sim->clear_journal();
  // The first set left Enabled, so Disabled is a real change that has to reach the failing
  // command.
  const u32 r = set(hba + "/SRIOVState", "Disabled");
  EXPECT_EQ(r, 1u);
  EXPECT_NE(status().first, 252u) << "a refusal leaves no notice";
}

TEST_F(SriovTest, LegacySetWithoutTheFunctionsEntryFailsAndSendsNothing) {
  start("sw3");
  const std::string hba = "Stoneweaver0/NICPhysicalHBA0";
  const u8 pf = function_number(hba);
  legacy_nic(pf, 0);
  EXPECT_EQ(get(hba + "/SRIOVState"), "Disabled");
  // legacy_nic resets type and state to 0 before returning, so the 1 must be assigned afterwards.
  // The read above has already shown that the entry was found while it matched.
  legacy_nic(pf, 0).pf_state = 1;  // the entry no longer matches
  sim->clear_journal();
  EXPECT_EQ(set(hba + "/SRIOVState", "Enabled"), 1u);
  EXPECT_EQ(status().first, 247u);
  EXPECT_TRUE(sent(82).empty());
}

TEST_F(SriovTest, ActiveProfileReadsTheActiveConfigurationAndOlderGenerationsNA) {
  start("tarquel-six");
  // Only the active list is edited, giving function 1 state 1 in byte 12. An Enabled read
  // therefore cannot come from the saved configuration.
  for (auto& d : profiles().active)
    if (d[0] == DESC_PCIE && d[6] == 1) d[12] = 1;
  const std::string ap = std::string(kAP) + "/Port1/Function0";
  ASSERT_EQ(cached(ap, "FunctionNumber"), "0x1");
  EXPECT_EQ(get(ap + "/SRIOVState"), "Enabled");
  EXPECT_EQ(get(std::string(kAP) + "/Port0/Function0/SRIOVState"), "Disabled");
}

TEST_F(SriovTest, ConfiguredProfileEditStaysInThePendingFile) {
  start("tarquel");
  sim->clear_journal();
  const std::string fn = std::string(kCP) + "/Port1/Function0";
  ASSERT_EQ(set(fn + "/SRIOVState", "Enabled"), 0u);
  // Both functions are listed although only 0x1 was edited; the edit shows in the last field of
  // its line.
  EXPECT_EQ(pending(), "TRQSIM0001,0x7,2,None,0x0,NIC,Disabled\nTRQSIM0001,0x7,2,None,0x1,NIC,Enabled\n");
  EXPECT_EQ(get(fn + "/SRIOVState"), "Enabled");
  EXPECT_TRUE(sent(165).empty());
}

}  // namespace
}  // namespace vexo::test

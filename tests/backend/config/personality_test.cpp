// The personality of a simulated adapter: read at start-up from the storage
// functions of the active configuration (or the legacy records), changed for
// the next boot with its reboot notice, and the configured one read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "backend/config/function_settings_handlers.h"
#include "backend/config/profile_access.h"
#include "sim/config/personality_firmware.h"
#include "profiles_fixture.h"

namespace vexo::test {
namespace {

using namespace vexo::profile;

// These tests follow a personality change from the SetPersonality action to the request the
// firmware receives, and back through the current and configured properties. Newer firmware gets a
// profile write with one descriptor per storage function, while sw3 gets its legacy record
// rewritten. The current personality stays as it was until a reboot, so after a change the tests
// look at the sent payload, the firmware's record or the status.
constexpr const char* kGroup = "Stoneweaver0/Personality";

struct PersonalityTest : ProfilesTest {};

TEST_F(PersonalityTest, StorageFunctionsChangeToFcoeWithTheRebootNotice) {
  start("tarquel-iscsi");
  EXPECT_EQ(get(std::string(kGroup) + "/CurrentPersonality"), "iSCSI");
  sim->clear_journal();
  ASSERT_EQ(run(kGroup, "SetPersonality", {"FCoE"}), 0u);
  const auto writes = sent(165);
  ASSERT_EQ(writes.size(), 1u);
  const std::vector<u8>& request = writes[0];
  ASSERT_EQ(request.size(), 22624u);
  EXPECT_EQ(request[0] | request[1] | request[2] | request[3], 0) << "not a whole-profile write";
  EXPECT_EQ(reinterpret_cast<const set_profile_config_header*>(request.data())->desc_count, 2u);
  // Descriptor k starts at byte 8 + 88 * k, so the two end at byte 184. The rest of the 22624
  // bytes must be zero.
  for (size_t k = 0; k < 2; ++k) {
    const sli4_resc_desc_pcie& d = pcie_at(request, k);
    EXPECT_EQ(d.h.desc_type, DESC_PCIE);
    EXPECT_EQ(d.h.desc_len, 88);
    EXPECT_EQ(d.h.flags, 0x80);
    EXPECT_EQ(d.pf_type, 4);
    EXPECT_EQ(d.pf_state, 1);
    EXPECT_EQ(d.pf_number_lo, k);
  }
  EXPECT_TRUE(std::all_of(request.begin() + 8 + 2 * 88, request.end(), [](u8 b) { return b == 0; }));
  EXPECT_EQ(status().first, 143u);
  EXPECT_EQ(status().second,
            "Stoneweaver personality has been changed. Please reboot your system for the changes to take effect.");
  EXPECT_EQ(get(std::string(kGroup) + "/CurrentPersonality"), "iSCSI") << "until the reboot";

  // The name is accepted in lower case. It matches the running personality, so nothing is pending
  // and the status stays 0.
  ASSERT_EQ(run(kGroup, "SetPersonality", {"iscsi"}), 0u);
  EXPECT_EQ(status().first, 0u) << "the current personality again: no notice";
}

TEST_F(PersonalityTest, AdapterWithoutStorageFunctionsRefusesAChange) {
  start("tarquel");
  EXPECT_EQ(get(std::string(kGroup) + "/CurrentPersonality"), "NIC");
  // Cleared so that the last check proves the refusal came before any profile write was sent.
  sim->clear_journal();
  EXPECT_EQ(run(kGroup, "SetPersonality", {"iSCSI"}), 1u);
  EXPECT_EQ(status().first, 151u);
  EXPECT_TRUE(sent(165).empty());
}

TEST_F(PersonalityTest, OlderFirmwareChangesTheLegacyRecordOfFunctionsTwoAndThree) {
  start("sw3");
  sim->clear_journal();
  ASSERT_EQ(run(kGroup, "SetPersonality", {"FCoE"}), 0u);
  const auto writes = sent(82);
  ASSERT_EQ(writes.size(), 1u);
  ASSERT_EQ(writes[0].size(), 836u);
  const sw_conf& c = profiles().legacy;
  // Type 2 with state 0 is the legacy form of FCoE. The other branch checks that the type did not
  // spread to functions that carry no storage.
  for (u32 i = 0; i < c.entry_count; ++i) {
    const sw_conf_entry& e = c.entries[i];
    if (e.pf_number == 2 || e.pf_number == 3) {
      EXPECT_EQ(e.pf_type, 2) << i;
      EXPECT_EQ(e.pf_state, 0) << i;
    } else {
      EXPECT_NE(e.pf_type, 2) << "function " << int(e.pf_number) << " untouched";
    }
  }
  sim->fail_command(1, 82, 1, 0, 1);
  EXPECT_EQ(run(kGroup, "SetPersonality", {"NIC"}), 1u);
  EXPECT_EQ(status().first, 139u);
}

TEST_F(PersonalityTest, LegacyEntriesOfFunctionsTwoAndThreeGiveTheCurrentPersonality) {
  struct Case {
    u8 type2, state2, type3, state3;
    const char* expected;
  };
  // Both functions have to agree. With state 0 on both, type 1 means iSCSI, type 2 FCoE and type 3
  // Illegal. With a nonzero state on both the answer is NIC, whatever the type. The first row has
  // states 0 and 1, which fits neither group and gives Unknown.
  const Case cases[] = {
      {1, 0, 1, 1, "Unknown"}, {2, 1, 2, 1, "NIC"}, {3, 0, 3, 0, "Illegal"},
      {1, 0, 1, 0, "iSCSI"},   {2, 0, 2, 0, "FCoE"}, {0, 7, 0, 7, "NIC"},
  };
  start("sw3");
  hm_node* controller = node("Stoneweaver0");
  hm_node* group = node(kGroup);
  const auto a = controller_address(controller);
  ASSERT_TRUE(a);
  for (const Case& k : cases) {
    sw_conf_v1& v = profiles().legacy_v1;
    for (u32 i = 0; i < v.entry_count; ++i) {
      sw_conf_entry_v1& e = v.entries[i];
      if (e.pf_number == 2) e.pf_type = k.type2, e.pf_state = k.state2;
      if (e.pf_number == 3) e.pf_type = k.type3, e.pf_state = k.state3;
    }
    // The handler is called directly because the current personality is otherwise read at
    // start-up, before the entries were changed.
    ASSERT_EQ(VEXO_get_legacy_adapter_current_personality(a->index(), 0, 0, controller, group), 0u);
    EXPECT_EQ(cached(kGroup, "CurrentPersonality"), k.expected)
        << int(k.type2) << "/" << int(k.state2) << " " << int(k.type3) << "/" << int(k.state3);
  }
}

TEST_F(PersonalityTest, ConfiguredPersonalityIsTheFirmwaresTextOfAtMostEightBytes) {
  start("tarquel-iscsi");
  vexo::sim::personality(controller()).configured = "FCoE";
  EXPECT_EQ(get(std::string(kGroup) + "/ConfiguredPersonality"), "FCoE");
  vexo::sim::personality(controller()).configured = "NICNICNICNIC";
  // The twelve characters are cut after the eighth.
  EXPECT_EQ(get(std::string(kGroup) + "/ConfiguredPersonality"), "NICNICNI");
  sim->fail_command(1, 114, 1, 0, 1);
  u32 r = 0;
  get(std::string(kGroup) + "/ConfiguredPersonality", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(status().first, 177u);
}

TEST_F(PersonalityTest, VelkorHasNoConfiguredPersonality) {
  start("velkor");
  // Clearing the journal lets the test show that N/A is answered without asking the firmware.
  sim->clear_journal();
  EXPECT_EQ(get(std::string(kGroup) + "/ConfiguredPersonality"), "N/A");
  EXPECT_EQ(commands(1, 114), 0u);
}

}  // namespace
}  // namespace vexo::test

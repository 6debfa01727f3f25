// Session counters from the session attributes of the firmware's active
// sessions in batches of fifty, the node attributes of the initiator and the
// alias a target announced: fresh on every read, counts from the firmware held
// to what their records hold, failures named.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/isid.h"
#include "sim/iscsi/stats_state.h"
#include "sim/iscsi/target_state.h"

namespace vexo::test {
namespace {

const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kTarget0 = kLhba + "/Target0";
const std::string kCounters = kTarget0 + "/Session0/iSCSISessionStatistics";
const std::string kNode = kLhba + "/iSCSIStatistics";

class SessionStats : public IscsiBackendTest {
 protected:
  void SetUp() override {
    IscsiBackendTest::SetUp();
    ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
    ASSERT_TRUE(exists(kCounters));
    own = fw_iscsi().sessions[0];
    handle = own.session_handle;
  }
  vexo::sim::IscsiStatsState& fw_stats() { return vexo::sim::iscsi_stats(controller(), 0); }
  std::vector<const vexo::sim::JournalEntry*> sent(u8 subsystem, u8 opcode) const {
    std::vector<const vexo::sim::JournalEntry*> out;
    for (const auto* e : sim->commands())
      if (e->subsystem() == subsystem && e->opcode() == opcode) out.push_back(e);
    return out;
  }
  static u32 word(const vexo::sim::JournalEntry* e, size_t at) {
    u32 v = 0;
    std::memcpy(&v, e->payload.data() + at, sizeof v);
    return v;
  }
  // The firmware holds `count` sessions, the tree's own at `position`.
  void hold_sessions(u32 count, u32 position) {
    auto& f = fw_iscsi();
    for (u32 i = 0; i < count; ++i) {
      f.sessions[i] = own;
      f.sessions[i].session_handle = 0x1000 + i;
    }
    f.sessions[position] = own;
    f.session_count = count;
  }
  hm_node* stats_group() {
    return vexo::adapter::child_group(get_first_instance(get_first_instance(lhba(), "Target"), "Session"),
                                      "iSCSISessionStatistics");
  }
  std::string cached(const char* name) {
    char out[256] = {};
    return vexo::iscsi::cached_value(stats_group(), name, out) ? out : "<none>";
  }
  session_params own = {};  // the firmware's record of the tree's session
  u32 handle = 0;
};

TEST_F(SessionStats, EveryReadIsFreshAndRefreshesAllEightValues) {
  vexo::sim::session_counters(fw_stats(), handle).digest_errors = 3;
  vexo::sim::session_counters(fw_stats(), handle).connection_timeouts = 1;
  sim->clear_journal();
  EXPECT_EQ(get(kCounters + "/CmdPdus"), "4");
  EXPECT_EQ(cached("RspPdus"), "4");
  EXPECT_EQ(cached("TxDataOctetsHigh"), "4096");
  EXPECT_EQ(cached("RxDataOctetsHigh"), "8192");
  EXPECT_EQ(cached("SessionDirection"), "2");
  EXPECT_EQ(cached("SessionTargetAlias"), "disk0");
  EXPECT_EQ(cached("DigestErrors"), "3");
  EXPECT_EQ(cached("CxnTimeoutErrors"), "1");
  EXPECT_EQ(get(kCounters + "/CmdPdus"), "8") << "the firmware's counters moved between the reads";

  // The wire: the size query and the list carry 0xC0, the attribute request
  // the magic word, the handle count and the handles.
  const auto lists = sent(6, 29);
  ASSERT_GE(lists.size(), 2u);
  EXPECT_EQ(lists[0]->payload.size(), 12u);
  EXPECT_EQ(word(lists[0], 0), 0xC0u);
  EXPECT_EQ(word(lists[1], 0), 0xC0u);
  const auto attributes = sent(6, 48);
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes[0]->payload.size(), 64000u);
  EXPECT_EQ(word(attributes[0], 0), 0xA1B2C3D4u);
  EXPECT_EQ(word(attributes[0], 4), 1u);
  EXPECT_EQ(word(attributes[0], 8), handle);
}

TEST_F(SessionStats, CountersAreUnsignedAndOctetsTheirLowWord) {
  auto& k = vexo::sim::session_counters(fw_stats(), handle);
  k.command_pdus = 0xFFFFFFF0u;
  k.tx_octets = 0x500000000ull - 4096;  // the low word after one read: 0
  k.rx_octets = 0x1FFFFFFFFull - 8192;  // 0xFFFFFFFF after one read
  EXPECT_EQ(get(kCounters + "/CmdPdus"), "4294967284");
  EXPECT_EQ(cached("TxDataOctetsHigh"), "0");
  EXPECT_EQ(cached("RxDataOctetsHigh"), "4294967295");
}

TEST_F(SessionStats, OneHundredTwentySessionsGoInBatchesOfFifty) {
  struct Case {
    u32 position;
    u32 requests;
  };
  for (const Case& c : {Case{110, 3}, Case{49, 1}, Case{50, 2}}) {
    hold_sessions(120, c.position);
    fw_stats().attribute_requests = 0;
    sim->clear_journal();
    EXPECT_NE(get(kCounters + "/CmdPdus"), "<failed>") << c.position;
    EXPECT_EQ(fw_stats().attribute_requests, c.requests) << c.position;
    const auto attributes = sent(6, 48);
    ASSERT_EQ(attributes.size(), c.requests);
    const u32 sizes[] = {50, 50, 20};
    for (u32 r = 0; r < c.requests; ++r) {
      EXPECT_EQ(word(attributes[r], 4), sizes[r]) << c.position << " request " << r;
      EXPECT_EQ(word(attributes[r], 8), r * 50 == c.position ? handle : 0x1000 + r * 50);
    }
  }
}

TEST_F(SessionStats, SessionsTheFirmwareNoLongerListsOrAnEmptyList) {
  ASSERT_EQ(get(kCounters + "/CmdPdus"), "4");
  // Gone from the active list: 1 without a status.
  fw_iscsi().sessions[0].session_handle = handle + 1;
  u32 result = 0;
  get(kCounters + "/CmdPdus", &result);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(last_code(), 0u);
  fw_iscsi().sessions[0].session_handle = handle;

  // No session at all, or a count below 1: nothing asked, nothing changed.
  for (u32 reported : {0u, 0xFFFFFFF0u}) {
    fw_iscsi().reported_session_count = reported;
    sim->clear_journal();
    EXPECT_EQ(get(kCounters + "/CmdPdus", &result), "4") << reported;
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(sent(6, 48).empty()) << reported;
  }
  fw_iscsi().reported_session_count = 0xFFFFFFFFu;

  // A session the tree keeps no firmware handle for: asked, nothing set, 0.
  hm_node* bare = add_session(get_first_instance(lhba(), "Target"), "0002", "iqn.vd", "Open", "192.168.10.20", "3260");
  ASSERT_NE(bare, nullptr);
  sim->clear_journal();
  EXPECT_EQ(get(kTarget0 + "/Session1/iSCSISessionStatistics/CmdPdus", &result), "0");
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(sent(6, 48).size(), 1u);
}

TEST_F(SessionStats, AnswerCountsAndTheAliasAreHeldToTheirRoom) {
  // An entry count past the buffer is read as the fifty entries it can hold.
  fw_stats().reported_entry_count = 0x7FFFFFFFu;
  EXPECT_EQ(get(kCounters + "/CmdPdus"), "4");
  hold_sessions(60, 55);  // the second batch; the first answer counts far more
  EXPECT_EQ(get(kCounters + "/CmdPdus"), "8");
  fw_stats().reported_entry_count = 0xFFFFFFFFu;

  // An alias filling its 32 bytes without a NUL stops at the field's end.
  hold_sessions(1, 0);
  std::memset(vexo::sim::iscsi_network(controller(), 0).remote[0].alias, 'z', 32);
  EXPECT_EQ(get(kCounters + "/SessionTargetAlias"), std::string(32, 'z'));
}

TEST_F(SessionStats, FailuresOfEachStepSayWhich) {
  struct Case {
    u8 opcode;
    u8 status;
    u16 additional;
    u32 code;
  };
  const Case cases[] = {{29, 1, 0, 31}, {48, 1, 18, 35}, {48, 1, 0, 92}};
  for (const Case& c : cases) {
    sim->fail_command(6, c.opcode, c.status, c.additional);
    u32 result = 0;
    get(kCounters + "/CmdPdus", &result);
    EXPECT_EQ(result, 1u) << int(c.opcode);
    EXPECT_EQ(last_code(), c.code) << int(c.opcode);
    sim->clear_faults();
  }
  // The size query answers, the list itself cannot be read.
  sim->on(6, 29, [](vexo::sim::Command& c) {
    if (c.payload.size() == 12) {
      c.actual_length = 16;  // a list of two handles
      return;
    }
    c.status = 1;
  });
  u32 result = 0;
  get(kCounters + "/CmdPdus", &result);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(last_code(), 84u);
}

TEST_F(SessionStats, NodeAttributesAsTheFirmwareGivesThem) {
  EXPECT_EQ(get(kNode + "/NodeCount"), "1");
  node_attribs& n = fw_stats().node;
  struct Case {
    int16_t roles;
    int16_t portals;
    const char* roles_text;
    const char* portals_text;
  };
  for (const Case& c : {Case{-1, 3, "ffffffff", "3"}, Case{2, 16, "2", "10"}}) {
    n.node_roles = c.roles;
    n.portal_count = c.portals;
    EXPECT_EQ(get(kNode + "/NodeRoles"), c.roles_text);
    EXPECT_EQ(get(kNode + "/PortalCount"), c.portals_text);
  }
  n.node_count = 4000000000u;
  n.port_row_status = 2;
  n.portal_role = 0x1a;
  n.portal_protocol = 6;
  n.portal_tag = 65535;
  EXPECT_EQ(get(kNode + "/PortalTag"), "65535");
  EXPECT_EQ(get(kNode + "/NodeCount"), "4000000000");
  EXPECT_EQ(get(kNode + "/PortRowStatus"), "2");
  EXPECT_EQ(get(kNode + "/PortalRole"), "1a");
  EXPECT_EQ(get(kNode + "/PortalProtocol"), "6");

  sim->fail_command(2, 30, 1, 0);
  u32 result = 0;
  get(kNode + "/PortalTag", &result);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(last_code(), 91u);
}

TEST_F(SessionStats, TargetAliasFromTheFirstSessionOrEmpty) {
  sim->clear_journal();
  EXPECT_EQ(get(kTarget0 + "/TargetAlias"), "disk0");
  EXPECT_EQ(sent(6, 48).size(), 1u) << "a fresh read of the session's attributes";
  ASSERT_NE(add_target("iqn.2026-01.net.sim:idle"), nullptr);
  EXPECT_EQ(get(kLhba + "/Target1/TargetAlias"), "");

  sim->fail_command(6, 48, 1, 0);
  u32 result = 0;
  get(kTarget0 + "/TargetAlias", &result);
  EXPECT_EQ(result, 1u);
}

}  // namespace
}  // namespace vexo::test

// DCBX feature variables, priority groups and application TLVs against the
// simulated adapter: what is read in each view, what a write sends, and the
// instance-to-entry mapping of the application TLVs across restarts.
#include <gtest/gtest.h>

#include <cstring>

#include "backend/port/dcbx_codec.h"
#include "port_fixture.h"

namespace vexo::test {
namespace {

// The simulated port keeps one DCBX record for each view, and the library reads it with command
// 16/1 and writes it with 16/2. Tests shape the record through admin(), before VEXO_init when
// discovery must see it, then set a variable or run an action. The outcome is checked in the
// journal, in the record itself and in the values the library shows.
class Dcbx : public PortTest {
 protected:
  static std::string tlvs(int p = 0) { return port(p, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting"); }
  static std::string pg(const char* view, int n) {
    return port(0, std::string("DCBX/PriorityGroups/") + view + "/PG" + std::to_string(n));
  }
  // A reference to the firmware's own record: a change made here is seen by the library's next
  // read, and a write by the library shows up here.
  dcbx_cfg_params& admin(size_t p = 0) { return pfw(p).dcbx[DCBX_VIEW_ADMIN].v0; }
  // The last DCBX write as its record.
  dcbx_cfg_write last_write() {
    // Without any write the result is all zeros, so an expected 0 doesn't by itself prove that
    // something was sent. Writes of either version can be copied this way, because the fields used
    // here lie at the same place in both.
    const auto writes = sent(16, 2);
    dcbx_cfg_write w{};
    if (!writes.empty()) std::memcpy(&w, writes.back()->payload.data(), sizeof w);
    return w;
  }
  u32 add(const char* selector, const char* id, const char* bitmap, const char* oui = nullptr) {
    return run(tlvs(), "AddApplicationTLV", {selector, id, bitmap, oui});
  }
  u32 remove(const char* instance) { return run(tlvs(), "DeleteApplicationTLV", {instance}); }
  // Gives indexes in the firmware's table, which are not the instance numbers the library shows:
  // after a delete and a restart, instance 1 can stand for entry 2.
  std::vector<int> entries_in_use(size_t p = 0) {
    std::vector<int> used;
    for (int i = 0; i < 15; ++i)
      if (admin(p).body.app[i].in_use == 1) used.push_back(i);
    return used;
  }
};

TEST_F(Dcbx, ReadsNameTheirView) {
  start("dcbx-peer");
  // Start-up sends reads of its own; they are dropped so that exactly one read for each of the
  // three variables remains.
  sim->clear_journal();
  get(port(0, "DCBX/PFC/PeerPFCSetting/Enabled"));
  get(pg("AdministratorPGSetting", 3) + "/BandWidth");
  get(port(0, "DCBX/PFC/OperationalPFCSettings/Synced"));
  const auto reads = sent(16, 1);
  ASSERT_EQ(reads.size(), 3u);
  EXPECT_EQ(reads[0]->payload[0], DCBX_VIEW_PEER);
  EXPECT_EQ(reads[1]->payload[0], DCBX_VIEW_ADMIN);
  EXPECT_EQ(reads[2]->payload[0], DCBX_VIEW_OPERATIONAL);
  EXPECT_EQ(reads[0]->payload.size(), 312u);
}

TEST_F(Dcbx, PriorityGroupsInTheThreeViews) {
  start("dcbx-peer");
  struct Case {
    const char* view;
    int pg;
    const char* bandwidth;
    const char* members;
  };
  // Bit k of a membership stands for priority k. The administrator's groups are 0 for priorities 0
  // to 3, 1 for 4 to 6 and 15 for 7, which gives 0x0f, 0x70 and, for the strict group below, 0x80.
  // Group 2 has no members and shows 0x00.
  const Case cases[] = {
      {"AdministratorPGSetting", 0, "50", "0x0f"}, {"AdministratorPGSetting", 1, "50", "0x70"},
      {"AdministratorPGSetting", 2, "0", "0x00"},  {"PeerPGSetting", 0, "40", "0x67"},
      {"PeerPGSetting", 1, "60", "0x18"},          {"OperationalPGSettings", 1, "50", "0x70"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get(pg(c.view, c.pg) + "/BandWidth"), c.bandwidth) << c.view << c.pg;
    EXPECT_EQ(get(pg(c.view, c.pg) + "/PriorityMembership"), c.members) << c.view << c.pg;
  }
  // Tarquel shows the strict-priority group.
  EXPECT_EQ(get(port(0, "DCBX/PriorityGroups/AdministratorPGSetting/PG15PriorityMemberShip")), "0x80");
  EXPECT_EQ(get(port(0, "DCBX/PriorityGroups/PeerPGSetting/NumPGSupported")), "8");
  EXPECT_EQ(get(port(0, "DCBX/PFC/PeerPFCSetting/PriorityBitMap")), "0x08");
  EXPECT_EQ(get(port(0, "DCBX/PFC/PeerPFCSetting/Enabled")), "Yes");
  EXPECT_EQ(get(port(0, "DCBX/PFC/PeerPFCSetting/Willing")), "No");
}

TEST_F(Dcbx, OperationalPgModeFollowsManagementTypeAndPgWord) {
  start("dcbx-peer");
  const std::string mode = port(0, "DCBX/PriorityGroups/OperationalPGSettings/OperationalMode");
  EXPECT_EQ(get(mode), "True");
  pfw(0).dcbx[DCBX_VIEW_OPERATIONAL].v0.body.pg_flags |= kFeatureNoOperationalMode;
  EXPECT_EQ(get(mode), "N/A");
  // The flag is taken back before the mode changes, so that each of the two causes of N/A is seen
  // alone.
  pfw(0).dcbx[DCBX_VIEW_OPERATIONAL].v0.body.pg_flags &= ~kFeatureNoOperationalMode;
  pfw(0).opg_modes[0] = 2;
  EXPECT_EQ(get(mode), "N/A");
  pfw(0).opg_modes[0] = 1;
  // A Tarquel controller reports no management type (its handler answers
  // "N/A" whatever the cache holds), so the PG word decides again.
  ASSERT_EQ(set_prop_val(node("Stoneweaver0/ChannelManagement"), "ConfiguredManagementType", "NPAR"), 0u);
  EXPECT_EQ(get(mode), "True");
}

TEST_F(Dcbx, BitMapWritesAreCheckedBeforeAnyCommand) {
  start("dcbx-peer");
  const std::string pfc = port(0, "DCBX/PFC/AdministratorPFCSetting/PriorityBitMap");
  sim->clear_journal();
  // Text that is no number gives 6, and a number that doesn't fit the eight priorities gives 7. A
  // minus sign counts as no number; 256 is the first value past 0xff.
  const std::pair<const char*, u32> bad[] = {{"0x1G", 6}, {"-1", 6}, {"256", 7}, {"999", 7}};
  for (auto [value, code] : bad) {
    EXPECT_EQ(set(pfc, value), 1u) << value;
    EXPECT_EQ(status().first, code) << value;
  }
  EXPECT_TRUE(sent(16, 2).empty());
  EXPECT_EQ(set(pfc, "0x81"), 0u);
  EXPECT_EQ(vexo::port::bitmap_of(admin().body.pfc_enabled), 0x81);
  EXPECT_EQ(cached(port(0, "DCBX/PFC/AdministratorPFCSetting"), "PriorityBitMap"), "0x81");
}

TEST_F(Dcbx, Pg15MembershipMovesOnlyTheGivenPriorities) {
  start("dcbx-peer");
  ASSERT_EQ(set(port(0, "DCBX/PriorityGroups/AdministratorPGSetting/PG15PriorityMemberShip"), "0x01"), 0u);
  const dcbx_cfg_write w = last_write();
  // Bit 0 moves priority 0 from group 0 to group 15. Priority 7 is in group 15 already and stays
  // there although its bit isn't given: the map adds members and doesn't replace the set.
  const u8 expected[8] = {15, 0, 0, 0, 1, 1, 1, 15};
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(w.body.priority_group[k].group, expected[k]) << k;
}

TEST_F(Dcbx, AFlagWriteChangesOneBitAndCarriesTheTlvCount) {
  start("dcbx-peer");
  // Taken before the write, since the write changes this very record. The count of 1 expected
  // below is the one entry in use in this adapter's table.
  const u32 before = admin().body.app_flags;
  ASSERT_EQ(set(tlvs() + "/Willing", "No"), 0u);
  const dcbx_cfg_write w = last_write();
  EXPECT_EQ(static_cast<u32>(w.body.app_flags), before & ~kFeatureWilling);
  EXPECT_EQ(w.tlv_count, 1);
  EXPECT_EQ(static_cast<u32>(w.body.pfc_flags), static_cast<u32>(admin().body.pfc_flags));
  EXPECT_EQ(get(tlvs() + "/Willing"), "No");
}

TEST_F(Dcbx, DcbxStateWrite) {
  start("sw3");
  ASSERT_EQ(set(port(0, "DCBX/DCBXPortVars/DCBXState"), "Disabled"), 0u);
  EXPECT_EQ(last_write().state, 0);
  EXPECT_EQ(get(port(0, "DCBX/DCBXPortVars/DCBXState")), "Disabled");
  ASSERT_EQ(set(port(0, "DCBX/DCBXPortVars/DCBXState"), "Enabled"), 0u);
  EXPECT_EQ(last_write().state, 1);
}

TEST_F(Dcbx, HiddenDcbxStateReadsNotAvailable) {
  load("sw3");
  // Set before VEXO_init so that the library finds the capability at start-up. The variable then
  // answers N/A without asking the firmware, as the empty list of reads shows.
  pfw(0).function_caps = kFunctionCapsHideDcbxState;
  ASSERT_EQ(VEXO_init(), 0u);
  sim->clear_journal();
  EXPECT_EQ(get(port(0, "DCBX/DCBXPortVars/DCBXState")), "N/A");
  EXPECT_TRUE(sent(16, 1).empty());
}

TEST_F(Dcbx, ConfigurePgSettings) {
  start("sw3");
  // Group 0 alone holds 60, so another 50 for group 2 would make at least 110 percent. The refusal
  // comes before any write.
  admin().body.pg_bandwidth[0] = 60;
  sim->clear_journal();
  EXPECT_EQ(run(pg("AdministratorPGSetting", 2), "ConfigurePGSettings", {"0x0C", "50"}), 1u);
  EXPECT_EQ(status(),
            (std::pair<u32, std::string>{51, "Cannot set bandwidth as total bandwidth exceeds 100 percent."}));
  EXPECT_TRUE(sent(16, 2).empty());
  // 255 means no limit and is stored as it is.
  EXPECT_EQ(run(pg("AdministratorPGSetting", 2), "ConfigurePGSettings", {"0x0C", "255"}), 0u);
  const dcbx_cfg_write w = last_write();
  EXPECT_EQ(w.body.pg_bandwidth[2], 255);
  // Priorities 2 and 3 left group 0; 7 was in no group and stays in 15.
  const u8 expected[8] = {0, 0, 2, 2, 1, 1, 1, 15};
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(w.body.priority_group[k].group, expected[k]) << k;
  // 0x1FF is 511 and names a ninth priority, so it is out of range whatever the bandwidth.
  EXPECT_EQ(run(pg("AdministratorPGSetting", 2), "ConfigurePGSettings", {"0x1FF", "10"}), 1u);
  EXPECT_EQ(status().first, 7u);
}

TEST_F(Dcbx, AddDeleteRestartDeleteKeepsEntriesAndInstancesTogether) {
  start("sw3");
  ASSERT_EQ(add("0", "35078", "0x08"), 0u);  // FCoE, entry 1
  ASSERT_EQ(add("0", "35093", "0x20"), 0u);  // RoCE, entry 2
  EXPECT_EQ(entries_in_use(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(admin().tlv_count, 3);
  // A delete frees the entry where it stands: entry 2 doesn't move up, and entry 1 loses only its
  // in-use mark, as its priority map of 0x08 further down shows.
  ASSERT_EQ(remove("1"), 0u);
  EXPECT_EQ(entries_in_use(), (std::vector<int>{0, 2}));
  EXPECT_EQ(admin().tlv_count, 2);
  EXPECT_FALSE(exists(tlvs() + "/ApplicationTLV1"));

  // The simulated firmware keeps its table over the restart while the library builds its instances
  // anew, numbering the used entries without gaps. Entry 0 becomes instance 0 and entry 2 becomes
  // instance 1, so writes to instance 1 must now reach entry 2. 35093 is 0x8915, the protocol
  // expected there.
  VEXO_exit();
  ASSERT_EQ(VEXO_init(), 0u);
  // Instance 1 now shows entry 2.
  EXPECT_EQ(get(tlvs() + "/ApplicationTLV1/ProtocolID"), "0x8915");
  EXPECT_EQ(get(tlvs() + "/ApplicationTLV1/PriorityBitMap"), "0x20");
  ASSERT_EQ(set(tlvs() + "/ApplicationTLV1/PriorityBitMap", "0x40"), 0u);
  EXPECT_EQ(vexo::port::bitmap_of(admin().body.app[2].priority), 0x40);
  EXPECT_EQ(vexo::port::bitmap_of(admin().body.app[1].priority), 0x08);  // the free entry is untouched
  ASSERT_EQ(remove("1"), 0u);
  EXPECT_EQ(entries_in_use(), (std::vector<int>{0}));
  EXPECT_EQ(admin().tlv_count, 1);
  // The next add takes the first free entry again.
  ASSERT_EQ(add("1", "860", "0x02"), 0u);
  EXPECT_EQ(entries_in_use(), (std::vector<int>{0, 1}));
  EXPECT_EQ(get(tlvs() + "/ApplicationTLV1/ProtocolID"), "0x35c");
  // There is no instance 7, so the delete is refused.
  EXPECT_EQ(remove("7"), 1u);
  EXPECT_EQ(status().first, 20u);
}

// The count an add or a delete sends is the entries in use after it, whatever
// count the firmware reported.
TEST_F(Dcbx, AddAndDeleteSendTheEntriesInUseAfterTheChange) {
  load("sw3");
  // All 15 entries are put in use directly in the record, with a reported count of 200 that can't
  // be true. The delete must send 15 - 1 = 14.
  for (int i = 0; i < 15; ++i) admin().body.app[i] = {static_cast<u16>(0x8900 + i), 0, 1, 0x1B21, {1}};
  admin().tlv_count = 200;
  ASSERT_EQ(VEXO_init(), 0u);
  ASSERT_EQ(remove("3"), 0u);
  EXPECT_EQ(last_write().tlv_count, 14);
  // The delete's write has replaced the count in the record, so the false one is set again for the
  // add, which fills the freed entry and must send 15.
  admin().tlv_count = 200;
  ASSERT_EQ(add("0", "35078", "0x08"), 0u);
  EXPECT_EQ(last_write().tlv_count, 15);
  EXPECT_EQ(entries_in_use().size(), 15u);
}

TEST_F(Dcbx, RefreshNumbersInstancesAndKeepsTheirEntries) {
  load("sw3");
  // Entry 1 stays free between two used ones, so instance 1 has to find its values in entry 2;
  // numbering by table position would show the free entry. The set byte for priority 3 corresponds
  // to a map of 0x08.
  admin().body.app[2] = {0x8906, 0, 1, 0x1B21, {0, 0, 0, 1, 0, 0, 0, 0}};
  admin().tlv_count = 2;
  ASSERT_EQ(VEXO_init(), 0u);
  u32 tag = 0;
  ASSERT_TRUE(find(tlvs(), &tag));
  EXPECT_EQ(VEXO_refresh_group(tag), 0u);
  EXPECT_EQ(child_groups(tlvs()), (std::vector<std::string>{"ApplicationTLV0", "ApplicationTLV1"}));
  EXPECT_EQ(get(tlvs() + "/ApplicationTLV1/ProtocolID"), "0x8906");
}

TEST_F(Dcbx, AddChecksItsValuesFirst) {
  start("sw3");
  // The check for an empty list of reads further down shows that bad values are refused even
  // before the table is fetched. The values are 70000, above the 16-bit limit of 65535, then a map
  // with a stray letter, the map 999 above 255, and an OUI that isn't a number.
  sim->clear_journal();
  EXPECT_EQ(add("1", "70000", "0x10"), 1u);
  EXPECT_EQ(status(),
            (std::pair<u32, std::string>{7, "ProtocolID: Value out of range. Valid range is from 0 to 65535."}));
  EXPECT_EQ(add("1", "3260", "0x1x"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{6, "PriorityBitMap: Invalid Value."}));
  EXPECT_EQ(add("1", "3260", "999"), 1u);
  EXPECT_EQ(status().first, 7u);
  EXPECT_EQ(add("1", "3260", "0x10", "zz"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{6, "OUI: Invalid Value."}));
  EXPECT_TRUE(sent(16, 1).empty());
  // Without OUI the protocol's own.
  ASSERT_EQ(add("1", "3260", "0x10"), 0u);
  EXPECT_EQ(static_cast<u32>(admin().body.app[1].oui), 0x1B21u);
  EXPECT_EQ(get(tlvs() + "/ApplicationTLV1/OUI"), "0x1b21");
}

TEST_F(Dcbx, TheSixteenthAddIsRefusedWithoutAWrite) {
  start("sw3");
  // Entry 0 is in use from the start, so 14 adds fill entries 1 to 14 and with them the table of
  // 15.
  for (int i = 1; i < 15; ++i) ASSERT_EQ(add("1", std::to_string(4000 + i).c_str(), "0x01"), 0u) << i;
  sim->clear_journal();
  EXPECT_EQ(add("1", "5000", "0x01"), 1u);
  EXPECT_EQ(status().first, 158u);
  EXPECT_TRUE(sent(16, 2).empty());
}

TEST_F(Dcbx, FirmwareWithoutVersionOneGetsVersionZero) {
  load("sw3");
  pfw(0).dcbx_v1_supported = false;
  ASSERT_EQ(VEXO_init(), 0u);
  sim->clear_journal();
  ASSERT_EQ(add("0", "35078", "0x08"), 0u);
  ASSERT_FALSE(sent(16, 2).empty());
  // The last write is the one to look at, as an attempt with version 1 may come before it in the
  // journal.
  EXPECT_EQ(sent(16, 2).back()->version(), 0);
  EXPECT_TRUE(exists(tlvs() + "/ApplicationTLV1"));
  ASSERT_EQ(remove("1"), 0u);
  EXPECT_FALSE(exists(tlvs() + "/ApplicationTLV1"));
  EXPECT_EQ(entries_in_use(), (std::vector<int>{0}));
}

TEST_F(Dcbx, AddedTlvsAreMadeByTheirAction) {
  start("sw3");
  ASSERT_EQ(add("0", "35078", "0x08"), 0u);
  hm_node* instance = node(tlvs() + "/ApplicationTLV1");
  ASSERT_NE(instance, nullptr);
  EXPECT_NE(instance->u.group->persist_action, nullptr);  // a restore replays the add
  // The firmware's own entry is made as the add makes it; a refresh makes
  // plain instances.
  EXPECT_NE(node(tlvs() + "/ApplicationTLV0")->u.group->persist_action, nullptr);
  u32 tag = 0;
  ASSERT_TRUE(find(tlvs(), &tag));
  ASSERT_EQ(VEXO_refresh_group(tag), 0u);
  // The node is looked up again because the refresh has made the instances anew; a pointer from
  // before it must not be used.
  EXPECT_EQ(node(tlvs() + "/ApplicationTLV0")->u.group->persist_action, nullptr);
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// The counter is taken before VEXO_init and compared after VEXO_exit, so whatever is made in
// between must be given back. One added TLV goes by a delete and the other is still there at exit,
// which covers both ways of freeing; the refresh of the peer's TLVs adds the instances that are
// rebuilt.
TEST_F(Dcbx, EveryTlvHandleIsFreed) {
  load("dcbx-peer");
  const i32 before = vexo_counter;
  ASSERT_EQ(VEXO_init(), 0u);
  ASSERT_EQ(add("0", "35078", "0x08"), 0u);
  ASSERT_EQ(add("0", "35093", "0x20"), 0u);
  ASSERT_EQ(remove("1"), 0u);
  u32 tag = 0;
  ASSERT_TRUE(find(port(0, "DCBX/ApplicationTLVGroups/PeerTLVSetting"), &tag));
  VEXO_refresh_group(tag);
  VEXO_exit();
  EXPECT_EQ(vexo_counter, before);
}

}  // namespace
}  // namespace vexo::test

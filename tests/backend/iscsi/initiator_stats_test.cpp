// The initiator's instance and login statistics: every read asks the firmware
// and refreshes the whole record's values, failure types are named or left
// as they were, names are bounded by their fields, and a failed read keeps
// what the last read stored.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/isid.h"
#include "sim/iscsi/stats_state.h"

namespace vexo::test {
namespace {

const std::string kStats = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/iSCSIStatistics";

// The helpers look at a statistic from three sides: the simulated firmware's record, the value
// stored in the tree, and the commands that were sent. A test can so tell a fresh read from a
// value left by an earlier one.
class InitiatorStats : public IscsiBackendTest {
 protected:
  vexo::sim::IscsiStatsState& fw_stats(size_t k = 0) { return vexo::sim::iscsi_stats(controller(), k); }
  // The cached value a read left, without reading again.
  std::string cached(const char* name) {
    char out[256] = {};
    if (!vexo::iscsi::cached_value(vexo::adapter::child_group(lhba(), "iSCSIStatistics"), name, out)) return "<none>";
    return out;
  }
  u32 sent(u8 subsystem, u8 opcode) const {
    u32 n = 0;
    // Each comparison adds 0 or 1. The tests clear the journal just before the read they measure,
    // or earlier commands would be counted too.
    for (const auto* e : sim->commands()) n += e->subsystem() == subsystem && e->opcode() == opcode;
    return n;
  }
};

TEST_F(InitiatorStats, OneReadRefreshesTheSevenSessionValues) {
  initiator_instance_stats& s = fw_stats().instance;
  s.session_failure_count = 7;
  s.last_session_failure_type = 2;
  std::strcpy(s.last_session_remote_node_name, "iqn.2026-01.net.sim:disk0");
  s.session_digest_errors = 3;
  s.session_connection_timeouts = 4;
  s.session_format_errors = 0xFFFFFFFFu;  // an unsigned counter, never negative
  sim->clear_journal();
  // One property is asked for and the others are checked through cached(). Reading them with get()
  // would send the command again and hide a value that the first read had not refreshed.
  EXPECT_EQ(get(kStats + "/SessionCount"), "0");
  EXPECT_EQ(sent(6, 46), 1u);
  EXPECT_EQ(cached("SessionFailureCount"), "7");
  EXPECT_EQ(cached("LastSessionFailureType"), "ConnectionTimeoutErrors");
  EXPECT_EQ(cached("LastSessionRmtNodeName"), "iqn.2026-01.net.sim:disk0");
  EXPECT_EQ(cached("SessionDigestErrors"), "3");
  EXPECT_EQ(cached("SessionConnectionTimeout"), "4");
  EXPECT_EQ(cached("SessionFormatErrors"), "4294967295");

  // A login moves the firmware's session count: the next read shows it.
  ASSERT_EQ(act("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}),
            0u)
      << status().second;
  EXPECT_EQ(get(kStats + "/SessionCount"), "1");
}

TEST_F(InitiatorStats, FailureTypesAreNamedOrLeftAsTheyWere) {
  struct Case {
    u32 type;
    const char* shown;  // after a first read of type 1
  };
  // Types 4 and 9 expect the very text the read of type 1 leaves, so they show a stored value
  // staying; the other rows must replace it.
  const Case session_cases[] = {{0, "OtherErrors"}, {2, "ConnectionTimeoutErrors"}, {3, "FormatErrors"},
                                {4, "DigestErrors"}, {9, "DigestErrors"}};
  for (const Case& c : session_cases) {
    // Type 1 is read again before each row so that the text to be kept is known. Without it, type
    // 4 would follow type 3 and find "FormatErrors" in place.
    fw_stats().instance.last_session_failure_type = 1;
    ASSERT_EQ(get(kStats + "/LastSessionFailureType"), "DigestErrors");
    fw_stats().instance.last_session_failure_type = c.type;
    EXPECT_EQ(get(kStats + "/LastSessionFailureType"), c.shown) << c.type;
  }
  // Type 1 leaves "LoginAcceptFailure", which 7 and 0xFFFFFFFF must not change. Type 0 has a name
  // of its own here, "UnknownFailure", where a session failure of type 0 reads "OtherErrors".
  const Case login_cases[] = {{0, "UnknownFailure"},          {2, "OtherFailure"},
                              {3, "LoginRedirectFailure"},     {4, "LoginAuthorizationFailure"},
                              {5, "LoginAuthenticationFailure"}, {6, "LoginNegotiationFailure"},
                              {7, "LoginAcceptFailure"},       {0xFFFFFFFFu, "LoginAcceptFailure"}};
  for (const Case& c : login_cases) {
    fw_stats().login.last_failure_type = 1;
    ASSERT_EQ(get(kStats + "/LastFailureType"), "LoginAcceptFailure");
    fw_stats().login.last_failure_type = c.type;
    EXPECT_EQ(get(kStats + "/LastFailureType"), c.shown) << c.type;
  }
}

TEST_F(InitiatorStats, OneReadRefreshesTheThirteenLoginValues) {
  initiator_login_stats& l = fw_stats().login;
  l.login_failures = 2;
  // Above 2147483647, so a signed conversion would print a negative number.
  l.last_failure_time = 3000000000u;
  l.last_failure_type = 5;
  std::strcpy(l.last_target_failure_name, "iqn.2026-01.net.sim:vault");
  l.last_target_failure_ip_type = 1;
  const u8 v4[4] = {192, 168, 10, 21};
  std::memcpy(l.last_target_failure_address, v4, 4);
  const u32 counters[8] = {10, 11, 12, 13, 14, 15, 16, 4294967295u};
  // One copy fills eight consecutive u32 members starting at login_accept_responses. It relies on
  // their order and on no gap between them: 10 lands in the first, 16 in the seventh and
  // 4294967295 in the eighth, which LogoutOthers shows. Moving a member in the record breaks the
  // pairing with names below.
  std::memcpy(&l.login_accept_responses, counters, sizeof counters);
  sim->clear_journal();
  EXPECT_EQ(get(kStats + "/LogoutOthers"), "4294967295");
  EXPECT_EQ(sent(6, 47), 1u);
  EXPECT_EQ(cached("LoginFailures"), "2");
  EXPECT_EQ(cached("LastFailureTime"), "3000000000");
  EXPECT_EQ(cached("LastFailureType"), "LoginAuthenticationFailure");
  EXPECT_EQ(cached("LastTgtFailureName"), "iqn.2026-01.net.sim:vault");
  EXPECT_EQ(cached("LastTgtFailureAddr"), "192.168.10.21");
  const char* names[] = {"LoginAcceptRsps", "LoginOtherFailRsps", "LoginRedirectRsps", "LoginAuthFailRsps",
                         "LoginAuthFails",  "LoginNegoFails",     "LogoutNormals"};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(cached(names[k]), std::to_string(counters[k])) << names[k];
}

TEST_F(InitiatorStats, FailureAddressesByTheirType) {
  struct Case {
    u8 ip_type;
    u8 bytes[16];
    const char* shown;
  };
  // Type 0 shows zeros even though the record holds address bytes, type 4 is shown dotted from the
  // first four bytes, and type 16 uses all sixteen.
  const Case cases[] = {
      {0, {192, 168, 10, 21}, "0.0.0.0"},
      {4, {10, 0, 0, 9}, "10.0.0.9"},
      {16, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x21}, "FE80:0000:0000:0000:0000:0000:0000:0021"},
  };
  for (const Case& c : cases) {
    fw_stats().login.last_target_failure_ip_type = c.ip_type;
    // All sixteen bytes are copied, the unlisted ones being zero, so nothing of the previous row's
    // address remains.
    std::memcpy(fw_stats().login.last_target_failure_address, c.bytes, 16);
    EXPECT_EQ(get(kStats + "/LastTgtFailureAddr"), c.shown) << int(c.ip_type);
  }
}

TEST_F(InitiatorStats, NamesFillingTheirWholeFieldAreReadWithinIt) {
  std::memset(fw_stats().instance.last_session_remote_node_name, 'a', 224);  // no NUL
  std::memset(fw_stats().login.last_target_failure_name, 'b', 224);
  fw_stats().login.last_target_failure_ip_type = 1;
  // A read running past the name would return the 224 letters followed by this X.
  fw_stats().login.last_target_failure_address[0] = 'X';  // the byte right after the name
  EXPECT_EQ(get(kStats + "/LastSessionRmtNodeName"), std::string(224, 'a'));
  EXPECT_EQ(cached("LastSessionRmtNodeName"), std::string(224, 'a'));
  get(kStats + "/LastTgtFailureName");
  EXPECT_EQ(cached("LastTgtFailureName"), std::string(224, 'b'));
}

TEST_F(InitiatorStats, AFailedReadSaysWhichAndKeepsTheLastValues) {
  fw_stats().instance.session_failure_count = 5;
  fw_stats().login.login_failures = 6;
  ASSERT_EQ(get(kStats + "/SessionFailureCount"), "5");
  ASSERT_EQ(get(kStats + "/LoginFailures"), "6");
  // The firmware's values move on after the successful reads, so a kept 5 can be told from a fresh
  // 50.
  fw_stats().instance.session_failure_count = 50;
  fw_stats().login.login_failures = 60;
  struct Case {
    u8 opcode;
    const char* property;
    const char* kept_name;
    const char* kept;
    u32 code;
  };
  // Each command has its own error code, 95 for the session record and 96 for the login record,
  // which tells the caller which read failed.
  const Case cases[] = {{46, "SessionFailureCount", "SessionFailureCount", "5", 95},
                        {47, "LoginFailures", "LoginFailures", "6", 96}};
  for (const Case& c : cases) {
    sim->fail_command(6, c.opcode, 1, 0);
    u32 result = 0;
    get(kStats + "/" + c.property, &result);
    EXPECT_EQ(result, 1u) << c.property;
    EXPECT_EQ(last_code(), c.code) << c.property;
    EXPECT_EQ(cached(c.kept_name), c.kept) << c.property;
    // The fault must go before the next row, and before the last read below, which shows that a
    // failure does not stick: 50 arrives once the firmware answers again.
    sim->clear_faults();
  }
  EXPECT_EQ(get(kStats + "/SessionFailureCount"), "50");
}

}  // namespace
}  // namespace vexo::test

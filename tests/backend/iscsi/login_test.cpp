// The Login action against the simulated network: the CHAP and digest
// alternatives in their order with one persistent entry per try, the statuses
// a failed login ends with, and what a successful one leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/login.h"
#include "backend/iscsi/login_records.h"
#include "backend/iscsi/target_nodes.h"
#include "engine/allocator.h"
#include "sim/iscsi/target_state.h"
#include "transport/records/iscsi_login_records.h"

namespace vexo::test {
namespace {

using vexo::adapter::child_group;
using Combination = std::tuple<int, int, int>;  // CHAP, header digest, data digest

// The one target that SetUp adds is instance 0, so every action and property path in these tests
// starts with this prefix: "/Login" is appended to run the action, "/Session0/..." to read what it
// left.
const std::string kTarget0 = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/Target0";
constexpr const char* kVault = "iqn.2026-01.net.sim:vault";
constexpr const char* kVaultAddress = "192.168.10.21";

// Gives each test a target with One-Way CHAP and a name and secret set, which the tests then bend
// by changing single properties or the simulated target's behaviour. After a login the helpers
// read the simulator's journal of commands sent: in subsystem 6, opcode 23 is a login, 27 makes a
// persistent entry and 28 removes one. Checks therefore cover three places that must agree: the
// commands sent, the firmware's tables and the node tree with its saved file.
class Login : public IscsiBackendTest {
 protected:
  void SetUp() override {
    IscsiBackendTest::SetUp();
    target = add_target(kVault, kVaultAddress);
    ASSERT_NE(target, nullptr);
    set_prop_val(get_first_instance(target, "TargetPortal"), "PortalGroupTag", "0");
    options = child_group(target, "TargetLoginOptions");
    auth = child_group(options, "Authentication");
    set_prop_val(auth, "AuthenticationMethod", "One-Way CHAP");
    set_prop_val(auth, "TargetCHAPName", "vault-user");
    set_prop_val(auth, "TargetSecret", "vaultsecret12");
    // Counts in a test must cover its own logins only, so whatever the setup sent is dropped here.
    sim->clear_journal();
  }
  // Opens all eight alternatives, two choices each for CHAP, header digest and data digest. Tests
  // that want fewer call this first and then overwrite single parameters, since a later call would
  // undo their changes.
  void prefer_everything() {
    set_prop_val(auth, "CHAPParam", "Preferred");
    set_prop_val(options, "HeaderDigest", "CRC32C");
    set_prop_val(options, "DataDigest", "CRC32C");
    set_prop_val(options, "HeaderParam", "Preferred");
    set_prop_val(options, "DataParam", "Preferred");
  }
  // Collects the records of one opcode in the order they were sent. The default is the login
  // request; opcode 27 carries the same record, so the persistent entries can be read with it too.
  // Pass only opcodes whose payload is a whole target_params, because that many bytes are taken
  // from each.
  std::vector<target_params> logins(u8 opcode = 23) const {
    std::vector<target_params> out;
    for (const auto* e : sim->commands()) {
      if (e->subsystem() != 6 || e->opcode() != opcode) continue;
      target_params r;
      // The results are copies, so a list taken here stays valid after the journal is cleared.
      std::memcpy(&r, e->payload.data(), sizeof r);
      out.push_back(r);
    }
    return out;
  }
  // Reduces each login sent to its three choices, so {1, 0, 1} reads as CHAP on, no header digest,
  // data digest on. A whole sequence of tries can then be compared in one check.
  std::vector<Combination> tries() const {
    std::vector<Combination> out;
    for (const target_params& r : logins())
      out.emplace_back(r.options.connection.chap, r.options.connection.header_digest, r.options.connection.data_digest);
    return out;
  }
  u32 count(u8 opcode) const {
    u32 n = 0;
    // The condition is a bool, so each matching command adds 1 and every other one adds 0.
    for (const auto* e : sim->commands()) n += e->subsystem() == 6 && e->opcode() == opcode;
    return n;
  }
  // Returns a reference into the simulator's live state: a change to a field decides how the next
  // login is answered, without touching the initiator's configured properties.
  vexo::sim::RemoteTarget& vault() { return vexo::sim::iscsi_network(controller(), 0).remote[1]; }

  // Set once in SetUp. The groups are nested, auth inside options inside target, and the tests
  // write properties through these pointers while they run actions through the path.
  hm_node* target = nullptr;
  hm_node* options = nullptr;
  hm_node* auth = nullptr;
};

// The data digest changes fastest, then the header digest, and CHAP last. With a wrong secret no
// alternative succeeds, so every login runs through its full list and the list itself can be
// compared.
TEST_F(Login, AlternativesAreTriedInOrderWithOneEntryPerTry) {
  // The two digest parameters come last with defaults, so a case that leaves them out keeps both
  // digests preferred.
  struct Case {
    const char* chap_param;
    std::vector<Combination> tries;
    const char* header_param = "Preferred";
    const char* data_param = "Preferred";
  };
  // A choice that is "Preferred" doubles the list and one that is fixed does not: CHAP and both
  // digests preferred give 2 x 2 x 2 = 8 tries, CHAP required gives 4, and CHAP required with both
  // digests prohibited gives 1. "Discouraged" keeps all 8 but puts the half without CHAP first.
  const Case cases[] = {
      {"Preferred",
       {{1, 1, 1}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 1, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}},
      {"Required", {{1, 1, 1}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0}}},
      {"Discouraged",
       {{0, 1, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1, 1, 1}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0}}},
      // The digests configured but not preferred: no try with one.
      {"Required", {{1, 0, 0}}, "Prohibited", "Prohibited"},
      {"Preferred", {{1, 0, 0}, {0, 0, 0}}, "Prohibited", "Prohibited"},
      {"Required", {{1, 1, 0}, {1, 0, 0}}, "Preferred", "Prohibited"},
      {"Required", {{1, 0, 1}, {1, 0, 0}}, "Prohibited", "Preferred"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chap_param) + " " + c.header_param + " " + c.data_param);
    // Brings back the full set before the case narrows it, so nothing carries over from the case
    // before.
    prefer_everything();
    // The value argument is a format, so text held in a variable is passed through "%s" and not as
    // the format itself.
    set_prop_val(auth, "CHAPParam", "%s", c.chap_param);
    set_prop_val(options, "HeaderParam", "%s", c.header_param);
    set_prop_val(options, "DataParam", "%s", c.data_param);
    set_prop_val(auth, "TargetSecret", "notthesecret");  // every CHAP try fails too
    sim->clear_journal();
    EXPECT_EQ(act(kTarget0 + "/Login"), 1u);
    EXPECT_EQ(last_code(), 25u);
    EXPECT_EQ(status().second, "Authentication failure. Please make sure your initiator is properly enabled for "
                               "authentication at the target.");
    EXPECT_EQ(tries(), c.tries);
    EXPECT_EQ(count(27), c.tries.size()) << "one persistent entry per try";
    EXPECT_EQ(count(28), c.tries.size()) << "and its removal";
    // A login that failed as a whole must leave no trace: no entry in the firmware, no session
    // node and no saved line.
    EXPECT_EQ(fw_iscsi().persistent_count, 0u);
    EXPECT_EQ(get_first_instance(target, "Session"), nullptr);
    EXPECT_EQ(saved("savetgt.txt").find(kVault), std::string::npos);
  }
}

TEST_F(Login, EveryTryCarriesTheWholeRequest) {
  prefer_everything();
  set_prop_val(auth, "TargetSecret", "notthesecret");
  ASSERT_EQ(act(kTarget0 + "/Login"), 1u);
  const std::vector<target_params> sent = logins();
  // Fixes the number of tries first; with an empty list the loop below would pass without checking
  // anything.
  ASSERT_EQ(sent.size(), 8u);
  for (const target_params& r : sent) {
    EXPECT_STREQ(r.target_name, kVault);
    EXPECT_STREQ(r.initiator_name, "iqn.vd");
    EXPECT_STREQ(r.initiator_alias, "vd");
    EXPECT_EQ(r.always_ffff_1398, 0xFFFF);
    EXPECT_EQ(r.always_ffff_1400, 0xFFFF);
    EXPECT_EQ(r.always_24, 24);
    EXPECT_EQ(r.port, 3260);
  }
}

// The first try's persistent entry gives no extended time-out; every retry's
// entry carries the target's, with the qualifier of its try.
TEST_F(Login, RetriesMakeTheirEntriesWithTheTargetsTimeOut) {
  prefer_everything();
  set_prop_val(auth, "TargetSecret", "notthesecret");
  set_prop_val(target, "ETO", "90");
  ASSERT_EQ(act(kTarget0 + "/Login"), 1u);
  // Both lists are in sending order and hold one record per try, so index k names the same try in
  // each.
  const std::vector<target_params> entries = logins(27), sent = logins();
  ASSERT_EQ(entries.size(), 8u);
  ASSERT_EQ(sent.size(), 8u);
  for (size_t k = 0; k < entries.size(); ++k) {
    SCOPED_TRACE(k);
    // Entry 0 belongs to the first try and carries the "not given" value; entries 1 to 7 carry the
    // 90 set above.
    EXPECT_EQ(entries[k].eto, k == 0 ? kTargetEtoNotGiven : 90u);
    EXPECT_EQ(entries[k].isid_qualifier, sent[k].isid_qualifier);
  }
}

// A secret the login record cannot hold (a saved line may carry one the CHAP
// action would refuse) ends the login at its first CHAP try with the
// refusal's status, before anything of that try is sent.
TEST_F(Login, ASecretTheRecordCannotHoldEndsTheLoginAtItsChapTry) {
  const struct {
    const char* chap_param;
    size_t tries;  // those without CHAP that went first
  } cases[] = {{"Required", 0}, {"Preferred", 0}, {"Discouraged", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chap_param);
    set_prop_val(auth, "CHAPParam", "%s", c.chap_param);
    // Written straight into the property, which is how a 20-character secret gets past the check
    // of the CHAP action.
    set_prop_val(auth, "TargetSecret", "a-secret-of-20-chars");
    sim->clear_journal();
    EXPECT_EQ(act(kTarget0 + "/Login"), 1u);
    EXPECT_EQ(status(), (std::pair<u32, std::string>{6, "Invalid value."}));
    EXPECT_EQ(tries().size(), c.tries);
    for (const Combination& t : tries()) EXPECT_EQ(std::get<0>(t), 0);
    EXPECT_EQ(count(27), c.tries) << "no entry for the CHAP try";
    EXPECT_EQ(fw_iscsi().persistent_count, 0u);
  }
}

TEST_F(Login, AFailureOtherThanAuthenticationOrDigestEndsAtOnce) {
  struct Case {
    const char* what;
    bool tcp_fails;
    const char* address;
  };
  // One case makes the target's TCP connection fail, the other points the portal at an address
  // where no target answers. All eight alternatives are open, so a single try proves that the kind
  // of failure, and not a lack of alternatives, ended the login.
  for (const Case& c : {Case{"TCP connect failure", true, kVaultAddress}, Case{"unreachable", false, "192.168.10.99"}}) {
    SCOPED_TRACE(c.what);
    prefer_everything();
    // Assigned in both cases, so the second runs with the failure of the first switched off again.
    vault().tcp_fails = c.tcp_fails;
    set_prop_val(get_first_instance(target, "TargetPortal"), "TargetIPAddress", "%s", c.address);
    sim->clear_journal();
    EXPECT_EQ(act(kTarget0 + "/Login"), 1u);
    EXPECT_EQ(last_code(), 237u);
    EXPECT_EQ(status().second, "Login command failed. Please check vexo2d.log file for more information.");
    EXPECT_EQ(tries().size(), 1u);
    EXPECT_EQ(fw_iscsi().persistent_count, 0u);
  }
}

TEST_F(Login, DigestsTheTargetRefusesFallBackToNone) {
  prefer_everything();
  // Only the header digest is refused. The first two tries both ask for it and fail; the third,
  // {1, 0, 1}, drops it and works, so CHAP and the data digest are kept and {1, 0, 0} is never
  // sent.
  vault().header_digest = vexo::sim::Policy::Refused;
  ASSERT_EQ(act(kTarget0 + "/Login"), 0u) << status().second;
  EXPECT_EQ(tries(), (std::vector<Combination>{{1, 1, 1}, {1, 1, 0}, {1, 0, 1}}));
  EXPECT_EQ(get(kTarget0 + "/Session0/Connection0/ConnectionNegotiatedLoginOptions/HeaderDigest"), "None");
  EXPECT_EQ(get(kTarget0 + "/Session0/Connection0/ConnectionNegotiatedLoginOptions/DataDigest"), "CRC32C");
  EXPECT_EQ(get(kTarget0 + "/Session0/Connection0/ConnectionNegotiatedLoginOptions/AuthenticationMethod"),
            "One-Way CHAP");
  EXPECT_EQ(fw_iscsi().persistent_count, 1u) << "the entry of the try that worked stays";
}

TEST_F(Login, SuccessLeavesAPersistentSessionWithItsConnection) {
  set_prop_val(auth, "CHAPParam", "Required");
  ASSERT_EQ(act(kTarget0 + "/Login"), 0u) << status().second;
  EXPECT_EQ(get(kTarget0 + "/Session0/SessionStatus"), "Open");
  EXPECT_EQ(get(kTarget0 + "/Session0/Persistent"), "True");
  // The qualifier is shown as four hexadecimal digits, while the action's argument and the saved
  // line use decimal.
  EXPECT_EQ(get(kTarget0 + "/Session0/ISIDQualifier"), "0000");
  EXPECT_EQ(get(kTarget0 + "/Session0/SessionTSIH"), "17");
  EXPECT_EQ(get(kTarget0 + "/Session0/Connection0/DestinationIPAddress"), kVaultAddress);
  EXPECT_EQ(get(kTarget0 + "/Session0/Connection0/RedirectedDestinationPort"), "N/A");
  EXPECT_EQ(count(17), 1u) << "the target's ETO goes into the new session";

  // The fourth argument is the qualifier, and null leaves the ones before it out. 42 is 0x2a, so
  // the property reads "002a", the ISID ends in the same four digits, and the saved line has 42
  // after the port.
  ASSERT_EQ(act(kTarget0 + "/Login", {nullptr, nullptr, nullptr, "42"}), 0u) << status().second;
  EXPECT_EQ(get(kTarget0 + "/Session1/ISIDQualifier"), "002a");
  EXPECT_EQ(get(kTarget0 + "/Session1/ISID"), "40000137002a");
  const std::string lines = saved("savetgt.txt");
  EXPECT_NE(lines.find(std::string(kVault) + "," + kVaultAddress + ",3260,42,"), std::string::npos) << lines;
}

// A Login naming the qualifier of a session that stands open is refused
// before anything is sent: the open session, its firmware entry and its
// saved line stay as they are, whether a login would have worked or not.
TEST_F(Login, TheQualifierOfAnOpenSessionIsRefusedAndNothingIsSent) {
  set_prop_val(auth, "CHAPParam", "Preferred");
  ASSERT_EQ(act(kTarget0 + "/Login"), 0u) << status().second;  // a target's first session takes a new qualifier
  ASSERT_EQ(act(kTarget0 + "/Login", {nullptr, nullptr, nullptr, "5"}), 0u) << status().second;
  const std::string lines = saved("savetgt.txt");
  // Taken before the refused logins, so that the checks compare with the state of two open
  // sessions and not with fixed numbers.
  const u32 entries = fw_iscsi().persistent_count, sessions = fw_iscsi().session_count;
  // One secret would let a login through and the other would not. The same refusal for both shows
  // that the qualifier is checked before authentication comes into play.
  for (const char* secret : {"vaultsecret12", "notthesecret"}) {
    SCOPED_TRACE(secret);
    set_prop_val(auth, "TargetSecret", "%s", secret);
    sim->clear_journal();
    EXPECT_EQ(act(kTarget0 + "/Login", {nullptr, nullptr, nullptr, "5"}), 1u);
    EXPECT_EQ(last_code(), 71u);
    EXPECT_EQ(status().second,
              "A session already exists with the given ISID Qualifier. Please provide a different ISID Qualifier.");
    // The sum is zero only if no login was sent, no entry made and none removed.
    EXPECT_EQ(count(23) + count(27) + count(28), 0u);
    EXPECT_EQ(get(kTarget0 + "/Session1/SessionStatus"), "Open");
    EXPECT_EQ(get(kTarget0 + "/Session1/ISIDQualifier"), "0005");
    EXPECT_FALSE(exists(kTarget0 + "/Session2"));
    EXPECT_EQ(saved("savetgt.txt"), lines);
    EXPECT_EQ(fw_iscsi().persistent_count, entries);
    EXPECT_EQ(fw_iscsi().session_count, sessions);
  }
  // A qualifier text with characters after the number (a saved line's, which
  // the action's rule never saw): the range status, not the taken number's.
  sim->clear_journal();
  // Arguments that are not given are empty strings here, so the array starts zeroed and only the
  // qualifier's slot is filled. Calling do_Login directly skips the parameter check that act would
  // go through.
  char params[6][256] = {};
  std::snprintf(params[3], sizeof params[3], "5x");
  EXPECT_EQ(do_Login(target, internal_get_node(target, "Login", NODE_ACTION), params), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{8, "ISIDQualifier: Value out of range. Valid range is from 0 to 65535"}));
  EXPECT_EQ(count(23) + count(27) + count(28), 0u);
  EXPECT_EQ(get(kTarget0 + "/Session1/SessionStatus"), "Open");
  EXPECT_EQ(saved("savetgt.txt"), lines);
}

// A login re-using a closed session's qualifier whose first try fails: the
// session's persistent entry and saved line go when CHAP may be dropped and
// the target answered; they stay when CHAP is required or the target was not
// reached.
TEST_F(Login, AFailedFirstTryOfAReusedSessionDropsItsEntryOnlyWhenChapMayBeDropped) {
  const struct {
    const char* chap_param;
    bool unreachable;
    bool entry_goes;
    u32 code;
  } cases[] = {
      {"Preferred", false, true, 25},
      {"Discouraged", false, true, 25},
      {"Required", false, false, 25},
      {"Preferred", true, false, 237},
  };
  // The text of the session's saved line up to its qualifier, 0, which tells it from lines with
  // another qualifier or none.
  const std::string line = std::string(kVault) + "," + kVaultAddress + ",3260,0,";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chap_param) + (c.unreachable ? " unreachable" : ""));
    // A persistent session with qualifier 0 that the firmware has closed since.
    set_prop_val(auth, "CHAPParam", "Required");
    set_prop_val(auth, "TargetSecret", "vaultsecret12");
    // An unreachable case moves the target to address 99. It has to be back at 21 before the
    // preparing login, which must succeed.
    vault().address[3] = 21;
    ASSERT_EQ(act(kTarget0 + "/Login"), 0u) << status().second;
    // Changing the state in the firmware's table is enough: the next read of SessionStatus picks
    // it up, and the session then counts as closed, so its qualifier may be used again.
    fw_iscsi().sessions[0].state = 0x20;
    ASSERT_EQ(get(kTarget0 + "/Session0/SessionStatus"), "Closed");
    ASSERT_NE(saved("savetgt.txt").find(line), std::string::npos);

    set_prop_val(auth, "CHAPParam", "%s", c.chap_param);
    set_prop_val(auth, "TargetSecret", "notthesecret");
    // The simulated target moves away while the configured portal keeps its address, so the saved
    // line searched for below still has the same text.
    if (c.unreachable) vault().address[3] = 99;
    sim->clear_journal();
    EXPECT_EQ(act(kTarget0 + "/Login", {nullptr, nullptr, nullptr, "0"}), 1u);
    EXPECT_EQ(last_code(), c.code);
    const std::vector<target_params> sent = logins();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].isid_qualifier, 0) << "the first try re-uses the session's qualifier";
    // The first try makes no entry because the session's own is still there; each retry makes one.
    // A login that ends after one try therefore makes none.
    EXPECT_EQ(count(27), sent.size() - 1) << "and its entry";
    bool entry = false;
    // Looks for qualifier 0 and not at the number of entries, since only the re-used session's
    // entry is in question.
    for (u32 k = 0; k < fw_iscsi().persistent_count; ++k) entry = entry || fw_iscsi().persistent[k].isid_qualifier == 0;
    EXPECT_EQ(entry, !c.entry_goes);
    EXPECT_EQ(saved("savetgt.txt").find(line) != std::string::npos, !c.entry_goes);
    EXPECT_TRUE(exists(kTarget0 + "/Session0")) << "the closed session stays";

    // Each case needs its preparing login to produce Session0 with qualifier 0 again, so the node,
    // both firmware tables and the saved file are emptied.
    vexo::iscsi::delete_session(get_first_instance(target, "Session"));
    fw_iscsi().session_count = 0;
    fw_iscsi().persistent_count = 0;
    std::filesystem::remove(root.path("/scratch/Quorix/savetgt.txt"));
  }
}

TEST_F(Login, AFailedTimeOutKeepsItsNoticeAndTheRestOfTheLogin) {
  set_prop_val(auth, "CHAPParam", "Required");
  // Makes the command that gives the new session its time-out fail. The login still returns 0 and
  // goes on to make the session persistent, and the failure shows only as the last status, 58.
  sim->fail_command(6, 17, 1, 0);
  ASSERT_EQ(act(kTarget0 + "/Login"), 0u);
  EXPECT_EQ(last_code(), 58u);
  EXPECT_EQ(get(kTarget0 + "/Session0/Persistent"), "True");
}

// Memory that runs out: the login's own records end it with status 16 before
// anything is sent, and a failure anywhere else in a login ends it cleanly.
TEST_F(Login, AllocationFailuresEndTheLoginCleanly) {
  set_prop_val(auth, "CHAPParam", "Required");
  // The argument is how many allocations still succeed before one fails, so 0 hits the very next
  // one; -1 turns the failure off. It is turned off right after each call so that the checks run
  // with memory available.
  vexo::fail_allocation_after(0);  // the request, the first block a login takes
  EXPECT_EQ(act(kTarget0 + "/Login"), 1u);
  vexo::fail_allocation_after(-1);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{16, "Memory allocation failed. Please check for low memory conditions."}));
  EXPECT_TRUE(sim->commands().empty());

  login_options values = *get_default_login_options();
  // The login above already left status 16. Clearing it makes sure the 16 checked below comes from
  // this call.
  vexo_set_last_status(0, "");
  vexo::fail_allocation_after(0);  // the persistent-target record
  EXPECT_EQ(make_session_persistent(target, kVaultAddress, "3260", 7, &values, "False", "iqn.vd", 0), 1u);
  vexo::fail_allocation_after(-1);
  EXPECT_EQ(last_code(), 16u);
  EXPECT_EQ(count(27), 0u);

  // Moves the failing allocation one step further each round, so the login is cut off at a
  // different point each time. A round whose k lies beyond the login's last allocation simply
  // succeeds, which is why both results are accepted; a success must then have its session and
  // connection.
  for (int k = 0; k < 160; ++k) {
    SCOPED_TRACE(k);
    vexo::fail_allocation_after(k);
    const u32 r = act(kTarget0 + "/Login");
    vexo::fail_allocation_after(-1);
    EXPECT_TRUE(r == 0 || r == 1) << r;
    if (r == 0) {
      EXPECT_TRUE(exists(kTarget0 + "/Session0/Connection0"));
    }
    while (hm_node* s = get_first_instance(target, "Session")) vexo::iscsi::delete_session(s);
    // Together with the deleted sessions this puts the target back to its state before a login, so
    // that no round builds on the leftovers of another.
    purge_nodes_within(target, "LUN");
    fw_iscsi().session_count = 0;
    fw_iscsi().persistent_count = 0;
  }
  // A normal login after all the rounds shows that none of the failures damaged the target or the
  // lists it hangs in.
  ASSERT_EQ(act(kTarget0 + "/Login"), 0u) << status().second;
  EXPECT_EQ(get(kTarget0 + "/Session0/SessionStatus"), "Open");
}

TEST_F(Login, RefusedBeforeAnythingIsSent) {
  // The first two arguments name the portal. One the target does not have gets the same status as
  // a target with no portals, and the journal stays without a login across both.
  EXPECT_EQ(act(kTarget0 + "/Login", {"192.168.10.77", "3260"}), 1u);
  EXPECT_EQ(last_code(), 29u) << "no such portal";
  purge_nodes_within(target, "TargetPortal");
  EXPECT_EQ(act(kTarget0 + "/Login"), 1u);
  EXPECT_EQ(last_code(), 29u) << "no portal at all";
  EXPECT_TRUE(logins().empty());
}

}  // namespace
}  // namespace vexo::test

// CHAP on the initiator, a SendTargets portal and a target: every check of
// ConfigureCHAP with its status and message, the values kept in the owner's
// saved line, DeleteCHAP, and secrets that never reach the log.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/iscsi/chap.h"
#include "backend/iscsi/iscsi_backend_fixture.h"

namespace vexo::test {
namespace {

// Runs ConfigureCHAP and DeleteCHAP against simulated firmware and judges them by their return
// value, the status left behind, the properties read back and the saved text files. The table test
// calls the action function directly with hand-built parameter slots, while the other tests go
// through a path and the fixture's act. Portal and target paths name instance 0, so a test has to
// add the portal or target before it configures CHAP there. The last tests also inspect the
// firmware's persistent entries, the command journal and the log.
const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kInitiatorAuth = kLhba + "/InitiatorLoginOptions/Authentication";
const std::string kPortalAuth = kLhba + "/Discovery/SendTargetPortal0/SendTargetPortalLoginOptions/Authentication";
const std::string kTargetAuth = kLhba + "/Target0/TargetLoginOptions/Authentication";

class Chap : public IscsiBackendTest {
 protected:
  // Hands back the action's result alone. A warning also returns 0, so a test that cares about it
  // has to read the status code separately.
  u32 configure(const std::string& group, std::initializer_list<const char*> params) {
    return act(group + "/ConfigureCHAP", params);
  }
};

// The result and the status code are separate expectations: ignored initiator values give result 0
// with code 137, whereas a refused value gives result 1 with its own code.
struct ChapCase {
  const char* what;
  // A nullptr leaves its slot marked absent, and so does a list shorter than six. With five
  // entries, the level in slot 5 is absent.
  std::vector<const char*> params;  // method, initiator name and secret, target name and secret, level
  u32 result;
  u32 code;
  const char* message;
};

// The digit counts leave out the "0x" prefix, so this string is 26 characters long. These strings
// live at namespace scope because the table keeps their c_str() pointers.
const std::string k24 = "0x" + std::string(24, 'a');
const std::string k23 = "0x" + std::string(23, 'a');
const std::string k25 = "0x" + std::string(25, 'a');
const std::string k32 = "0x" + std::string(32, 'F');
const std::string k33 = "0x" + std::string(33, 'F');
// It has 24 digits, an allowed and even count, so the bad last digit is the one thing left to
// refuse.
const std::string kG = "0x" + std::string(23, 'a') + "g";

TEST_F(Chap, ConfigureChecksEveryValue) {
  // The rows also fix the order of the checks. 23 and 33 hex digits are odd as well as out of
  // range, yet the range message is expected; 25 is within 24 to 32, so the odd count is what gets
  // reported. The secret with the line feed is 13 characters long, a valid length, so its refusal
  // comes from the character itself.
  const ChapCase cases[] = {
      {"one-way, text secret of 12", {"One-Way CHAP", nullptr, nullptr, "tname", "TwelveChars1"}, 0, 0, ""},
      {"text of 16", {"One-Way CHAP", nullptr, nullptr, "tname", "SixteenCharsAbcd"}, 0, 0, ""},
      {"text of 11", {"One-Way CHAP", nullptr, nullptr, "tname", "ElevenChars"}, 1, 8,
       "TargetSecret: Number of characters should be from 12 to 16."},
      {"text of 17", {"One-Way CHAP", nullptr, nullptr, "tname", "SeventeenCharsAbc"}, 1, 8,
       "TargetSecret: Number of characters should be from 12 to 16."},
      {"hex of 24 digits", {"One-Way CHAP", nullptr, nullptr, "tname", k24.c_str()}, 0, 0, ""},
      {"hex of 32 digits", {"One-Way CHAP", nullptr, nullptr, "tname", k32.c_str()}, 0, 0, ""},
      {"hex of 23 digits", {"One-Way CHAP", nullptr, nullptr, "tname", k23.c_str()}, 1, 8,
       "TargetSecret: Number of characters should be from 24 to 32."},
      {"hex of 33 digits", {"One-Way CHAP", nullptr, nullptr, "tname", k33.c_str()}, 1, 8,
       "TargetSecret: Number of characters should be from 24 to 32."},
      {"hex of 25 digits", {"One-Way CHAP", nullptr, nullptr, "tname", k25.c_str()}, 1, 6,
       "Invalid value. Odd number of characters are not allowed."},
      {"a 'g' digit", {"One-Way CHAP", nullptr, nullptr, "tname", kG.c_str()}, 1, 6,
       "Invalid value. The valid values are 0-9, a-f and A-F."},
      {"mutual without initiator name", {"Mutual CHAP", nullptr, "InitSecret12", "tname", "TargSecret12"}, 1, 138,
       "InitiatorCHAPName and InitiatorSecret are required in case of Mutual CHAP authentication method. Either "
       "InitiatorCHAPName and InitiatorSecret are not provided or invalid values are given to them. Please provide "
       "valid values for InitiatorCHAPName and InitiatorSecret."},
      {"mutual, short initiator secret", {"Mutual CHAP", "iname", "Short", "tname", "TargSecret12"}, 1, 8,
       "InitiatorSecret: Number of characters should be from 12 to 16."},
      {"equal secrets", {"Mutual CHAP", "iname", "SameSecret12", "tname", "SameSecret12"}, 1, 38,
       "Initiator CHAP secret is same as target CHAP secret. Please set a different initiator CHAP secret from the "
       "target CHAP secret."},
      {"one-way with initiator values", {"One-Way CHAP", "iname", "InitSecret12", "tname", "TargSecret12"}, 0, 137,
       "InitiatorCHAPName and InitiatorSecret are not required in case of One way CHAP authentication method. "
       "Ignoring the values."},
      {"a comma in a name", {"One-Way CHAP", nullptr, nullptr, "t,name", "TargSecret12"}, 1, 6,
       "Invalid value. A comma, a carriage return, a line feed or another control character is not allowed."},
      {"a line feed in a secret", {"One-Way CHAP", nullptr, nullptr, "tname", "TargSecret\n12"}, 1, 6,
       "Invalid value. A comma, a carriage return, a line feed or another control character is not allowed."},
  };
  // The rows share one tree, so accepted values stay for the rows after them. The 11-character
  // secret, for example, is refused while the 16-character one of the row before is stored.
  for (const ChapCase& c : cases) {
    // A code left by the row before must not be taken for this row's, as accepted rows expect code
    // 0 and an empty message.
    vexo::set_status(vexo::Status::Ok);
    const std::vector<std::string> before = {get(kInitiatorAuth + "/TargetSecret")};
    char slots[6][256];
    for (auto& s : slots) {
      std::memset(s, 0, sizeof s);
      // The marker goes in the first byte, and the copy below overwrites it for a parameter that
      // is given.
      s[0] = VEXO_PARAM_ABSENT;
    }
    for (size_t k = 0; k < c.params.size(); ++k)
      if (c.params[k]) std::snprintf(slots[k], 256, "%s", c.params[k]);
    hm_node* auth = internal_get_node(internal_get_node(lhba(), "InitiatorLoginOptions", NODE_GROUP),
                                      "Authentication", NODE_GROUP);
    EXPECT_EQ(do_ConfigureCHAP(auth, nullptr, slots), c.result) << c.what;
    EXPECT_EQ(status(), (std::pair<u32, std::string>{c.code, c.message})) << c.what;
    // The warning row returns 0 and is rightly left out here, since its target values are
    // accepted.
    if (c.result) {
      EXPECT_EQ(get(kInitiatorAuth + "/TargetSecret"), before[0]) << c.what << ": nothing stored";
    }
  }
}

TEST_F(Chap, InitiatorValuesGoToItsLineAndDeleteClearsThem) {
  ASSERT_EQ(configure(kInitiatorAuth, {"Mutual CHAP", "host1", "InitSecret12", "tgt1", "TargSecret12", "Required"}),
            0u)
      << status().second;
  const std::string key = "Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0";
  const std::string lines = saved("intr_logopts.txt");
  // The comma after the level closes that field, so a longer value would not match. Fields after
  // it are left unchecked.
  EXPECT_NE(lines.find(key + ",Yes,Yes,None,None,Mutual CHAP,host1,InitSecret12,tgt1,TargSecret12,Required,"),
            std::string::npos)
      << lines;
  EXPECT_EQ(get(kInitiatorAuth + "/AuthenticationMethod"), "Mutual CHAP");
  ASSERT_EQ(act(kInitiatorAuth + "/DeleteCHAP"), 0u);
  // The third None is the method, and the five commas after it enclose four empty fields: both
  // names and both secrets.
  EXPECT_NE(saved("intr_logopts.txt").find(key + ",Yes,Yes,None,None,None,,,,,Prohibited,"), std::string::npos);
  EXPECT_EQ(get(kInitiatorAuth + "/CHAPParam"), "Prohibited");
}

TEST_F(Chap, OneWayWithoutLevelStoresProhibitedAndClearsInitiatorValues) {
  // Mutual CHAP comes first to fill the initiator name, so that the empty name at the end shows it
  // was cleared and not merely never set.
  ASSERT_EQ(configure(kInitiatorAuth, {"Mutual CHAP", "host1", "InitSecret12", "tgt1", "TargSecret12"}), 0u);
  ASSERT_EQ(configure(kInitiatorAuth, {"One-Way CHAP", "host1", "InitSecret34", "tgt1", "TargSecret12"}), 0u);
  EXPECT_EQ(last_code(), 137u);
  EXPECT_EQ(get(kInitiatorAuth + "/CHAPParam"), "Prohibited");
  EXPECT_EQ(get(kInitiatorAuth + "/InitiatorCHAPName"), "");
}

TEST_F(Chap, PortalAndTargetKeepTheirOwnLines) {
  ASSERT_EQ(act(kLhba + "/Discovery/AddSendTargetPortal", {"192.168.10.30", "3260"}), 0u) << status().second;
  ASSERT_EQ(configure(kPortalAuth, {"One-Way CHAP", nullptr, nullptr, "stp1", "PortalSecret1"}), 0u)
      << status().second;
  EXPECT_NE(saved("savestp.txt").find(",192.168.10.30,3260,"), std::string::npos);
  // Three commas after the method mean two empty fields, the initiator name and secret, which
  // one-way CHAP does not use.
  EXPECT_NE(saved("savestp.txt").find(",One-Way CHAP,,,stp1,PortalSecret1,Prohibited,"), std::string::npos)
      << saved("savestp.txt");
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  ASSERT_EQ(configure(kTargetAuth, {"One-Way CHAP", nullptr, nullptr, "disk", "TargetSecret1"}), 0u)
      << status().second;
  // The match stops after the secret because a target's line has another field, such as Static,
  // before the level; a portal's line has the level right there.
  EXPECT_NE(saved("savetgt.txt").find(",One-Way CHAP,,,disk,TargetSecret1,"), std::string::npos)
      << saved("savetgt.txt");
}

TEST_F(Chap, InitiatorValuesWithoutALineWriteTheLine) {
  // With the file emptied there is no line to update, so ConfigureCHAP has to write a whole one.
  root.write("/scratch/Quorix/intr_logopts.txt", "");
  ASSERT_EQ(configure(kInitiatorAuth, {"One-Way CHAP", nullptr, nullptr, "tgt1", "TargSecret12"}), 0u)
      << status().second;
  // Comparing the whole file also proves that there is one line, ended by a line feed.
  EXPECT_EQ(saved("intr_logopts.txt"),
            "Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0,Yes,Yes,None,None,One-Way CHAP,,,tgt1,TargSecret12,Prohibited,"
            "Prohibited,Prohibited\n");
}

// A target's closed session is remade with the new values; when the firmware
// refuses the new entry, the old one is put back, so the persistent login
// the session stood for is not lost.
TEST_F(Chap, AFailedRemakeOfAClosedSessionPutsTheOldEntryBack) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  ASSERT_EQ(fw_iscsi().persistent_count, 1u);
  fw_iscsi().sessions[0].state = 0x20;  // the firmware closed it
  sim->fail_command(6, 27, 1, 0, 1);    // the next persistent entry only
  // Drops the commands sent by AddTarget, so that the entries counted below come from
  // ConfigureCHAP.
  sim->clear_journal();
  // The action still succeeds although the firmware refuses the new entry, because the values
  // themselves are stored.
  ASSERT_EQ(configure(kTargetAuth, {"One-Way CHAP", nullptr, nullptr, "disk", "TargetSecret1"}), 0u)
      << status().second;
  // These pointers reach into the journal's own payloads, so the journal must not be cleared while
  // they are in use.
  std::vector<const login_connection_options*> entries;
  for (const auto* e : sim->commands())
    if (e->subsystem() == 6 && e->opcode() == 27)
      entries.push_back(reinterpret_cast<const login_connection_options*>(
          e->payload.data() + offsetof(target_params, options) + offsetof(login_options, connection)));
  ASSERT_EQ(entries.size(), 2u) << "the new entry, then the old one";
  EXPECT_EQ(entries[0]->chap, 1u);
  // The length is given as 13, the size of "TargetSecret1", so the comparison does not depend on a
  // terminating NUL in the field.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entries[0]->target_chap_secret), 13), "TargetSecret1");
  ASSERT_EQ(fw_iscsi().persistent_count, 1u) << "the persistent login is kept";
  const login_connection_options& kept = fw_iscsi().persistent[0].options.connection;
  EXPECT_EQ(kept.chap, 0u) << "with the values it logged in with";
  EXPECT_EQ(kept.target_chap_secret_length, 0u);
  // From here the property and the firmware differ on purpose: the property has the new secret,
  // the kept entry has none.
  EXPECT_EQ(get(kTargetAuth + "/TargetSecret"), "TargetSecret1") << "the new values wait for the next login";
  const std::string lines = saved("savetgt.txt");
  EXPECT_NE(lines.find(":disk0,192.168.10.20,3260,0,iqn.vd,Yes,Yes,None,None,None,,,,,"), std::string::npos)
      << "the session line holds what the firmware's entry holds\n" << lines;
}

// A closed session remade with the new values: its session line holds them
// too, once, as the firmware's new entry does.
TEST_F(Chap, ARemadeClosedSessionsLineHoldsTheNewValues) {
  ASSERT_EQ(act(kLhba + "/AddTarget", {"iqn.2026-01.net.sim:disk0", "192.168.10.20"}), 0u) << status().second;
  // No command is made to fail this time, so the remake goes through and the new entry stays.
  fw_iscsi().sessions[0].state = 0x20;
  ASSERT_EQ(configure(kTargetAuth, {"One-Way CHAP", nullptr, nullptr, "disk", "TargetSecret1", "Preferred"}), 0u)
      << status().second;
  ASSERT_EQ(fw_iscsi().persistent_count, 1u);
  EXPECT_EQ(fw_iscsi().persistent[0].options.connection.chap, 1u);
  const std::string lines = saved("savetgt.txt");
  const std::string session = ":disk0,192.168.10.20,3260,0,";
  const size_t at = lines.find(session);
  ASSERT_NE(at, std::string::npos) << lines;
  // Searching again from one past the first match finds any second line for the same session.
  EXPECT_EQ(lines.find(session, at + 1), std::string::npos) << "one line per persistent login\n" << lines;
  // Cuts from the match to the line feed, leaving out the start of the line before ":disk0".
  const std::string line = lines.substr(at, lines.find('\n', at) - at);
  EXPECT_EQ(line, session + "iqn.vd,Yes,Yes,None,None,One-Way CHAP,,,disk,TargetSecret1,Static,Preferred,Prohibited,"
                            "Prohibited,True");
}

TEST_F(Chap, SecretsNeverReachTheLog) {
  // Raised before the secrets are passed in, so that the configuring itself is logged at this
  // level.
  vexo_debug_level = 6;
  ASSERT_EQ(configure(kInitiatorAuth, {"Mutual CHAP", "host1", "InitSecret12", "tgt1", "TargSecret12"}), 0u);
  ASSERT_EQ(act(kLhba + "/Discovery/AddSendTargetPortal", {"192.168.10.30", "3260"}), 0u);
  // The level is a global, so it is put back for the tests that run later in the same process.
  vexo_debug_level = 0;
  const std::string log = root.read("/tmp/vexo2d.log");
  for (const char* secret : {"InitSecret12", "TargSecret12"}) EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

}  // namespace
}  // namespace vexo::test

// SendTargets discovery on the simulated network: the targets of the target
// server become discovered Targets with their portals and saved lines, the
// discovery session is logged out, a long list follows on a Tarquel, and a
// peer cannot forge a saved line through a target name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/discovery.h"
#include "backend/iscsi/iscsi_backend_fixture.h"
#include "backend/iscsi/sendtargets_answer.h"
#include "sim/iscsi/discovery_state.h"
#include "sim/iscsi/target_state.h"
#include "transport/records/iscsi_sendtargets_records.h"

namespace vexo::test {
namespace {

const std::string kLhba = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0";
const std::string kDiscovery = kLhba + "/Discovery";
const std::string kPortal0 = kDiscovery + "/SendTargetPortal0";

std::vector<std::string> target_names(hm_node* lhba) {
  std::vector<std::string> names;
  vexo::adapter::for_each_instance(lhba, "Target", [&](hm_node* t) {
    char v[256];
    internal_get_property(t, "TargetISCSIName", v);
    names.push_back(v);
    return true;
  });
  return names;
}

class Discovery : public IscsiBackendTest {
 protected:
  vexo::sim::DiscoveryState& server() { return vexo::sim::discovery_state(controller(), 0); }
  u32 add_portal(const char* address = "192.168.10.30") {
    return act(kDiscovery + "/AddSendTargetPortal", {address, "3260"});
  }
  u32 count(u8 subsystem, u8 opcode) const {
    u32 n = 0;
    for (const auto* e : sim->commands()) n += e->subsystem() == subsystem && e->opcode() == opcode;
    return n;
  }
};

const std::vector<std::string> kThree = {"iqn.2026-01.net.sim:disk0", "iqn.2026-01.net.sim:vault",
                                         "iqn.2026-01.net.sim:tape0"};

TEST_F(Discovery, DiscoverTargetsMakesTheServersTargetsAndLogsOut) {
  ASSERT_EQ(add_portal(), 0u) << status().second;
  ASSERT_EQ(act(kPortal0 + "/DiscoverTargets"), 0u) << status().second;
  EXPECT_EQ(target_names(lhba()), kThree);
  EXPECT_EQ(get(kLhba + "/Target0/TargetType"), "Discovered");
  EXPECT_EQ(get(kLhba + "/Target2/TargetPortal0/TargetIPAddress"), "192.168.10.22");
  EXPECT_EQ(get(kLhba + "/Target2/TargetPortal0/PortalGroupTag"), "1");
  EXPECT_EQ(server().open_session, 0u) << "the discovery session is logged out";
  const std::string lines = saved("savetgt.txt");
  EXPECT_NE(lines.find(",iqn.2026-01.net.sim:tape0,192.168.10.22,3260,"), std::string::npos) << lines;

  // Again: nothing new, no portal or line twice.
  ASSERT_EQ(act(kPortal0 + "/DiscoverTargets"), 0u) << status().second;
  EXPECT_EQ(target_names(lhba()), kThree);
  EXPECT_FALSE(exists(kLhba + "/Target0/TargetPortal1"));
  EXPECT_EQ(saved("savetgt.txt"), lines);
}

// A named target is asked for by its name in lower case; a name outside the
// iSCSI name characters is refused before anything is sent.
TEST_F(Discovery, OneNamedTarget) {
  ASSERT_EQ(add_portal(), 0u);
  sim->clear_journal();
  ASSERT_EQ(act(kPortal0 + "/DiscoverTargets", {"IQN.2026-01.Net.Sim:Vault"}), 0u) << status().second;
  EXPECT_EQ(target_names(lhba()), std::vector<std::string>{"iqn.2026-01.net.sim:vault"});
  std::string asked;
  for (const auto* e : sim->commands()) {
    if (e->subsystem() != 6 || e->opcode() != 33 || e->payload.size() < sizeof(sendtargets_request)) continue;
    sendtargets_request r;
    std::memcpy(&r, e->payload.data(), sizeof r);
    asked.assign(r.text, strnlen(r.text, sizeof r.text));
  }
  EXPECT_EQ(asked, "SendTargets=iqn.2026-01.net.sim:vault");

  for (const char* name : {"iqn bad name", "iqn.2026-01.net.sim:disk_9", "iqn.2026-01.net.sim:a,b"}) {
    sim->clear_journal();
    EXPECT_EQ(act(kPortal0 + "/DiscoverTargets", {name}), 1u) << name;
    EXPECT_EQ(status(), (std::pair<u32, std::string>{30, "Invalid iSCSI name. Please use valid iSCSI name as per RFC "
                                                         "3722."}))
        << name;
    EXPECT_EQ(count(6, 23) + count(6, 33), 0u) << name;
  }
}

// On sw3 an answer that says more targets remain is all the discovery gets:
// its targets are made and the discovery succeeds, alone and in a refresh.
TEST_F(Discovery, APartialAnswerOnSw3IsTheDiscoverysAnswer) {
  server().part_size = 2;
  ASSERT_EQ(add_portal(), 0u);
  EXPECT_EQ(act(kPortal0 + "/DiscoverTargets"), 0u) << status().first << " " << status().second;
  EXPECT_EQ(target_names(lhba()), std::vector<std::string>(kThree.begin(), kThree.begin() + 2));
  EXPECT_EQ(count(6, 34), 0u) << "no continuation on sw3";
  EXPECT_EQ(server().open_session, 0u);
  EXPECT_EQ(act(kDiscovery + "/RefreshAvailableTargets"), 0u) << status().first << " " << status().second;
}

TEST_F(Discovery, RefreshAfterOneTargetIsNoLongerListed) {
  ASSERT_EQ(add_portal(), 0u);
  ASSERT_EQ(act(kDiscovery + "/RefreshAvailableTargets"), 0u) << status().second;
  EXPECT_EQ(target_names(lhba()), kThree);
  server().count = 2;  // tape0 is gone from the server
  ASSERT_EQ(act(kDiscovery + "/RefreshAvailableTargets"), 0u) << status().second;
  // Discovered targets are kept by their saved lines; none is made twice.
  EXPECT_EQ(target_names(lhba()), kThree);
  EXPECT_FALSE(exists(kLhba + "/Target3"));
}

TEST_F(Discovery, RefreshCountsTheFailedPortals) {
  ASSERT_EQ(add_portal(), 0u);
  ASSERT_EQ(add_portal("192.168.10.99"), 0u);  // nobody answers there
  EXPECT_EQ(act(kDiscovery + "/RefreshAvailableTargets"), 1u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{79, "1 out of 2 SendTargetsPortals are failed to discover targets."}));
  EXPECT_EQ(target_names(lhba()), kThree) << "the other portal's targets came";
}

// A saved session line of a target the tree lacks brings the target back and
// logs in to it (a target without sessions takes a fresh qualifier, whatever
// the line held); a target already in the tree gets at most its missing
// portal, and no second login.
TEST_F(Discovery, RefreshLogsInThroughASavedSessionLineOfANewTargetOnly) {
  const std::string initiator = get(kLhba + "/InitiatoriSCSIName/InitiatoriSCSIName");
  ASSERT_FALSE(initiator.empty());
  const std::string disk = "iqn.2026-01.net.sim:disk0";
  root.write("/scratch/Quorix/savetgt.txt", "Stoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0," + disk +
                                                ",192.168.10.20,3260,7," + initiator +
                                                ",Yes,Yes,None,None,None,,,,,Static,Prohibited,Prohibited,Prohibited,"
                                                "True\n");
  auto logins_to = [&](const std::string& name) {
    u32 n = 0;
    for (const auto* e : sim->commands()) {
      if (e->subsystem() != 6 || e->opcode() != 23 || e->payload.size() < sizeof(target_params)) continue;
      target_params request;
      std::memcpy(&request, e->payload.data(), sizeof request);
      n += name == std::string(request.target_name, strnlen(request.target_name, sizeof request.target_name));
    }
    return n;
  };
  ASSERT_EQ(act(kDiscovery + "/RefreshAvailableTargets"), 0u) << status().second;
  EXPECT_EQ(target_names(lhba()), std::vector<std::string>{disk});
  EXPECT_EQ(get(kLhba + "/Target0/TargetType"), "Static");
  EXPECT_EQ(logins_to(disk), 1u);
  EXPECT_EQ(get(kLhba + "/Target0/Session0/SessionStatus"), "Open");
  EXPECT_EQ(get(kLhba + "/Target0/Session0/SessionInitiatorName"), initiator);

  sim->clear_journal();
  ASSERT_EQ(act(kDiscovery + "/RefreshAvailableTargets"), 0u) << status().second;
  EXPECT_EQ(logins_to(disk), 0u) << "the target is in the tree: no login";
  EXPECT_FALSE(exists(kLhba + "/Target0/TargetPortal1"));
  EXPECT_FALSE(exists(kLhba + "/Target0/Session1"));
}

// A discovery login the server refuses: one try per CHAP alternative, each
// with the next discovery qualifier, and the last try's failure decides the
// status; nothing is sent after the logins.
TEST_F(Discovery, ARefusedDiscoveryLoginTriesEachChapAlternative) {
  using vexo::sim::Policy;
  const struct {
    const char* what;
    Policy chap;            // the server's
    Policy header_digest;   // the server's
    u32 code;
    const char* message;
  } cases[] = {
      {"authentication on both", Policy::Required, Policy::Optional, 25,
       "Authentication failure. Please make sure your initiator is properly enabled for authentication at the "
       "target."},
      {"a digest on the last", Policy::Optional, Policy::Required, 243,
       "Failed to login due to mismatch in CRC Configuration."},
  };
  ASSERT_EQ(add_portal(), 0u) << status().second;
  ASSERT_EQ(act(kPortal0 + "/SendTargetPortalLoginOptions/Authentication/ConfigureCHAP",
                {"One-Way CHAP", nullptr, nullptr, "server", "notthesecret", "Preferred"}),
            0u)
      << status().second;
  std::snprintf(server().policy.chap_secret, sizeof server().policy.chap_secret, "%s", "serversecret");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server().policy.chap = c.chap;
    server().policy.header_digest = c.header_digest;
    sim->clear_journal();
    EXPECT_EQ(act(kPortal0 + "/DiscoverTargets"), 1u);
    EXPECT_EQ(status(), (std::pair<u32, std::string>{c.code, c.message}));
    std::vector<target_params> tries;
    for (const auto* e : sim->commands()) {
      if (e->subsystem() != 6 || e->opcode() != 23) continue;
      tries.emplace_back();
      std::memcpy(&tries.back(), e->payload.data(), sizeof(target_params));
    }
    ASSERT_EQ(tries.size(), 2u);
    EXPECT_EQ(tries[0].options.connection.chap, 1u);
    EXPECT_EQ(tries[1].options.connection.chap, 0u);
    EXPECT_EQ(tries[1].isid_qualifier, static_cast<u16>(tries[0].isid_qualifier + 1));
    for (const target_params& t : tries) EXPECT_EQ(t.flags & 0x11u, 0x11u);
    EXPECT_EQ(count(6, 33) + count(6, 24), 0u);
    EXPECT_TRUE(target_names(lhba()).empty());
  }
}

TEST_F(Discovery, UnsavedPortalSendsNothing) {
  ASSERT_EQ(add_portal(), 0u);
  root.write("/scratch/Quorix/savestp.txt", "");
  const u32 logins = count(6, 23);
  EXPECT_EQ(act(kPortal0 + "/DiscoverTargets"), 1u);
  EXPECT_EQ(count(6, 23), logins);
  EXPECT_EQ(count(6, 33), 0u);
}

TEST_F(Discovery, FailedSendTargetsStillLogsOutAndKeepsItsOwnStatus) {
  ASSERT_EQ(add_portal(), 0u);
  sim->fail_command(6, 33, 1, 5);
  EXPECT_EQ(act(kPortal0 + "/DiscoverTargets"), 131u);
  EXPECT_EQ(status(), (std::pair<u32, std::string>{131, "Unable to discover targets for the sendtargetportal."}));
  EXPECT_EQ(server().open_session, 0u);
}

// A forged answer: one target whose name holds a line feed and a saved line
// after it, then a good one.
TEST_F(Discovery, PeerCannotForgeASavedLineThroughATargetName) {
  ASSERT_EQ(add_portal(), 0u);
  std::vector<u8> answer(4 + 2 * 260, 0);
  const u32 two = 2;
  std::memcpy(answer.data(), &two, 4);
  auto put = [&](size_t at, const char* name, u8 last) {
    const u32 one = 1;
    std::memcpy(answer.data() + at, &one, 4);
    std::memcpy(answer.data() + at + 4, name, std::strlen(name));
    answer[at + 228 + 3] = 1;
    const u8 address[4] = {192, 168, 10, last};
    std::memcpy(answer.data() + at + 232, address, 4);
    const u16 port = 3260;
    std::memcpy(answer.data() + at + 252, &port, 2);
  };
  put(4, "iqn.2026-01.net.sim:evil\nStoneweaver0,iSCSIPhysicalHBA0,LogicalHBA0,x", 40);
  put(264, "iqn.2026-01.net.sim:good", 41);
  std::memcpy(server().forged, answer.data(), answer.size());
  server().forged_length = static_cast<u32>(answer.size());
  ASSERT_EQ(act(kPortal0 + "/DiscoverTargets"), 0u) << status().second;
  EXPECT_EQ(target_names(lhba()), std::vector<std::string>{"iqn.2026-01.net.sim:good"});
  EXPECT_EQ(saved("savetgt.txt").find("evil"), std::string::npos);
}

TEST_F(Discovery, ARestartBringsBackThePortalAndTheDiscoveredTargets) {
  ASSERT_EQ(add_portal(), 0u);
  ASSERT_EQ(act(kPortal0 + "/DiscoverTargets"), 0u) << status().second;
  const std::string portals = saved("savestp.txt"), targets = saved("savetgt.txt");
  VEXO_exit();
  start(fixture());
  EXPECT_EQ(get(kPortal0 + "/IPAddress"), "192.168.10.30");
  EXPECT_EQ(saved("savestp.txt"), portals);
  ASSERT_EQ(act(kDiscovery + "/RefreshAvailableTargets"), 0u) << status().second;
  EXPECT_EQ(target_names(lhba()).size(), 3u);
  EXPECT_EQ(saved("savetgt.txt"), targets) << "no line twice";
}

// A dump taken after discovery restores into a fresh start on a fresh host:
// the first DiscoverTargets line makes all three targets again, and the lines
// of the other two reach the targets it made without a second discovery.
TEST_F(Discovery, ADumpOfDiscoveredTargetsRestoresWithOneDiscovery) {
  ASSERT_EQ(add_portal(), 0u);
  ASSERT_EQ(act(kPortal0 + "/DiscoverTargets"), 0u) << status().second;
  ASSERT_EQ(set(kLhba + "/Target2/ETO", "90"), 0u) << status().second;
  const std::string dump = dump_writable(), targets = saved("savetgt.txt");
  VEXO_exit();
  std::filesystem::remove_all(root.path("/scratch/Quorix"));
  std::filesystem::create_directories(root.path("/scratch/Quorix"));
  start(fixture());
  EXPECT_EQ(restore(dump), 0u) << status().second;
  EXPECT_EQ(target_names(lhba()), kThree);
  EXPECT_EQ(get(kLhba + "/Target2/ETO"), "90");
  EXPECT_EQ(count(6, 33), 1u) << "one SendTargets exchange";
  EXPECT_EQ(saved("savetgt.txt"), targets) << "no line twice";
  EXPECT_EQ(dump_writable(), dump);
}

class TarquelDiscovery : public Discovery {
 protected:
  std::string_view fixture() const override { return "tarquel-iscsi"; }
};

TEST_F(TarquelDiscovery, ALongListFollowsThroughTheContinuation) {
  server().part_size = 2;
  ASSERT_EQ(add_portal(), 0u) << status().second;
  ASSERT_EQ(act(kPortal0 + "/DiscoverTargets"), 0u) << status().second;
  EXPECT_EQ(count(6, 34), 1u);
  EXPECT_EQ(target_names(lhba()), kThree);
}

// The parser alone, over answers whose lengths come from the wire.
struct AnswerCase {
  const char* what;
  std::vector<u32> address_counts;  // one record each
  u32 claimed;                      // the count the answer gives
  size_t cut;                       // bytes of the buffer (0: whole)
  u32 cap;
  size_t expect_targets;
};

TEST(SendTargetsAnswer, RecordsStayInsideTheBuffer) {
  const AnswerCase cases[] = {
      {"no address: one entry's room", {0, 1}, 2, 0, 1000, 2},
      {"two addresses", {2, 1}, 2, 0, 1000, 2},
      {"count above the records: zeroed records", {1}, 50, 0, 1000, 50},
      {"a record cut by the end", {1, 1}, 2, 4 + 260 + 100, 1000, 1},
      {"a huge address count", {0xFFFFFFFFu}, 1, 0, 1000, 0},
      {"the cap", {1, 1, 1}, 3, 0, 2, 2},
      {"shorter than the count", {}, 1, 2, 1000, 0},
  };
  for (const AnswerCase& c : cases) {
    std::vector<u8> buffer(kSendTargetsBufferSize, 0);
    std::memcpy(buffer.data(), &c.claimed, 4);
    size_t at = 4;
    for (u32 n : c.address_counts) {
      std::memcpy(buffer.data() + at, &n, 4);
      std::memset(buffer.data() + at + 4, 'a', 223);  // a name filling its field
      at += 228 + 32 * (n == 0 ? 1 : std::min<u32>(n, 4));
    }
    const size_t size = c.cut ? c.cut : buffer.size();
    const vexo::iscsi::SendTargetsAnswer a = vexo::iscsi::parse_sendtargets_answer({buffer.data(), size}, c.cap);
    EXPECT_EQ(a.targets.size(), c.expect_targets) << c.what;
    for (size_t k = 0; k < a.targets.size() && k < c.address_counts.size(); ++k)
      EXPECT_EQ(a.targets[k].name.size(), 223u) << c.what;
  }
  std::vector<u8> unterminated(4 + 260, 'x');
  const u32 one = 1, none = 0;
  std::memcpy(unterminated.data(), &one, 4);
  std::memcpy(unterminated.data() + 4, &none, 4);
  const auto a = vexo::iscsi::parse_sendtargets_answer(unterminated, 10);
  ASSERT_EQ(a.targets.size(), 1u);
  EXPECT_EQ(a.targets[0].name.size(), 224u) << "a name without NUL ends with its field";
  EXPECT_TRUE(a.targets[0].portals.empty());
}

// A server's target whose name holds characters outside the iSCSI name
// rules, yet nothing a saved line cannot hold, is made like any other.
TEST_F(Discovery, AServersTargetNamedBeyondTheIscsiNameCharactersIsMade) {
  std::snprintf(server().targets[2].name, sizeof server().targets[2].name, "%s", "iqn.2026-01.net.sim:tape_0");
  ASSERT_EQ(add_portal(), 0u);
  ASSERT_EQ(act(kPortal0 + "/DiscoverTargets"), 0u) << status().second;
  EXPECT_EQ(target_names(lhba()), (std::vector<std::string>{kThree[0], kThree[1], "iqn.2026-01.net.sim:tape_0"}));
  EXPECT_NE(saved("savetgt.txt").find(",iqn.2026-01.net.sim:tape_0,192.168.10.22,3260,"), std::string::npos);
}

}  // namespace
}  // namespace vexo::test

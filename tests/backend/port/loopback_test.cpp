// Loopback modes and the network loopback test against the simulated adapter:
// the bytes on the wire, the result properties from the scripted counts, and
// each refusal with its status.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/port/diag_handlers.h"
#include "port_fixture.h"
#include "sim/port/diag_firmware.h"
#include "transport/records/diag_records.h"

namespace vexo::test {
namespace {

// Runs the three loopback actions of the Diagnostics group through the library and checks them
// from both ends. A test scripts the simulated adapter first, with counts and a status in
// dfw().loopback or a mode and refusals in dport(p), then calls enter, test or leave with text
// parameters. It then compares the journal's commands, the port's mode, the status pair and the
// seven result properties. The network test succeeds only for the mode that enter has set on the
// port, so the order is enter, test, leave.
const std::string kDiag = "Stoneweaver0/Diagnostics";

// A missing group or action makes run return 99, so the checks for 0 and 1 can't pass by accident
// when a path is wrong.
class Loopback : public PortTest {
 protected:
  // Both accessors return references to the simulator's own state, so an assignment through them
  // changes what the adapter answers to the next command.
  vexo::sim::DiagFirmware& dfw() { return vexo::sim::diag_firmware(controller()); }
  vexo::sim::DiagPort& dport(size_t p) { return vexo::sim::diag_port(controller(), p); }
  u32 enter(const char* s, const char* d, const char* type) { return run(kDiag, "EnterLoopBackMode", {s, d, type}); }
  u32 leave(const char* s, const char* d) { return run(kDiag, "ExitLoopBackMode", {s, d}); }
  // The slots go in the order pattern, byte count, loops, the two ports, type. Both ports stay at
  // "0", so a test that uses this helper must enter its mode on port 0.
  u32 test(const char* loops, const char* type = "MacLoopBack", const char* pattern = "1122334455667788",
           const char* bytes = "1500") {
    return run(kDiag, "NetworkLoopBackTest", {pattern, bytes, loops, "0", "0", type});
  }
};

TEST_F(Loopback, EnterTestAndExitWithTheScriptedCounts) {
  start("sw3");
  // Initialization talks to the adapter too; clearing here lets the sizes below count only what
  // enter sends.
  sim->clear_journal();
  ASSERT_EQ(enter("0", "0", "MacLoopBack"), 0u) << status().second;
  EXPECT_EQ(dport(0).mode, LOOPBACK_MAC);
  ASSERT_EQ(sent(11, 20).size(), 1u);
  ASSERT_EQ(sent(11, 19).size(), 1u);
  // The last byte is 1 on entry, while leave sends LOOPBACK_NONE with 0 in the same place.
  EXPECT_EQ(sent(11, 19)[0]->payload, (std::vector<u8>{0, 0, LOOPBACK_MAC, 1}));

  // With 100 loops asked, 98 sent gives 100 - 98 = 2 send errors and 97 received gives 100 - 97 =
  // 3 receive errors, which leaves 100 - 5 = 95 complete. The scripted 10 cycles are then shared
  // out in proportion, rounding down.
  dfw().loopback.frames_sent = 98;
  dfw().loopback.frames_received = 97;
  dfw().loopback.cycles = 10;
  ASSERT_EQ(test("100"), 0u) << status().second;
  ASSERT_EQ(sent(11, 18).size(), 1u);
  const auto* request = sent(11, 18)[0];
  EXPECT_EQ(request->timeout(), 11u);
  loopback_test r{};
  // The size must match before the copy, or memcpy would read past the end of a shorter payload.
  ASSERT_EQ(request->payload.size(), sizeof r);
  std::memcpy(&r, request->payload.data(), sizeof r);
  // The record serves the request and the answer alike, hence the double field names; the journal
  // holds the request, so the first halves apply. The unary plus makes a temporary of each field,
  // because EXPECT_EQ takes references and should not bind one to a field of a wire record.
  EXPECT_EQ(+r.type_or_status, LOOPBACK_MAC);
  EXPECT_EQ(+r.loop_count_or_sent, 100u);
  EXPECT_EQ(+r.pattern_or_received, 0x1122334455667788ull);
  EXPECT_EQ(+r.source_port_or_cycles, 0u);
  EXPECT_EQ(+r.destination_port, 0u);
  EXPECT_EQ(+r.byte_count, 1500u);
  // S 2, R 3, C 95; (95 x 10) / 100 = 9, (5 x 10) / 100 = 0.
  EXPECT_EQ(diagnostics_results(), "10 9 0 2 3 3 95 ");

  ASSERT_EQ(leave("0", "0"), 0u) << status().second;
  EXPECT_EQ(dport(0).mode, LOOPBACK_NONE);
  // The journal still holds the command from enter, so the one from leave is the last entry.
  EXPECT_EQ(sent(11, 19).back()->payload, (std::vector<u8>{0, 0, LOOPBACK_NONE, 0}));
}

// Frame counts beyond the loops asked are cut to the loop count; no cycle count reads as 1.
TEST_F(Loopback, FirmwareCountsAreBoundedByTheLoopCount) {
  start("sw3");
  ASSERT_EQ(enter("0", "0", "MacLoopBack"), 0u);
  // Both counts exceed 50 and are cut to it, so there are no errors and 50 complete. The cycle
  // count of 0 becomes 1, and (50 x 1) / 50 = 1 complete cycle.
  dfw().loopback.frames_sent = 500;
  dfw().loopback.frames_received = 0xFFFFFFFFll;
  dfw().loopback.cycles = 0;
  ASSERT_EQ(test("50"), 0u) << status().second;
  EXPECT_EQ(diagnostics_results(), "1 1 0 0 0 0 50 ");
}

// Each row is refused by the library itself: neither the set command nor the test command reaches
// the adapter. The code and the whole text must match.
TEST_F(Loopback, RefusalsAndTheirStatuses) {
  struct Case {
    const char* what;
    const char* action;
    std::vector<const char*> params;
    u32 code;
    const char* text;
    bool set_sent;  // a set-loopback-mode command went out
  };
  // Ports 0 and 1 have a function on this adapter, 2 and 3 have none. The frame length row uses
  // 4057, one above the limit, on a port with no mode set, so its 167 shows that the length is
  // refused before the firmware could object to the mode.
  const Case cases[] = {
      {"two-port on one port", "EnterLoopBackMode", {"1", "1", "TwoPortLoopBack"}, 68,
       "Source port number and destination port number should be different for two port loopback.", false},
      {"MAC across two ports", "EnterLoopBackMode", {"0", "1", "MacLoopBack"}, 67,
       "Source port number and destination port number should be same for MAC loopback, PHY loopback and one port "
       "loopback.",
       false},
      {"no mode to leave", "ExitLoopBackMode", {"1", "1"}, 171, "No LoopBack Mode is set on this port.", false},
      {"no function on the source port", "EnterLoopBackMode", {"2", "2", "MacLoopBack"}, 231,
       "There is no PhysicalHBA for the given SourcePortNumber.", false},
      {"no function on the destination port", "EnterLoopBackMode", {"1", "3", "TwoPortLoopBack"}, 231,
       "There is no PhysicalHBA for the given DestinationPortNumber.", false},
      {"no function on the destination port (exit)", "ExitLoopBackMode", {"1", "3"}, 231,
       "There is no PhysicalHBA for thie given DestinationPortNumber.", false},
      {"PHY loopback the controller lacks", "EnterLoopBackMode", {"1", "1", "PhyLoopBack"}, 168,
       "PhyLoopBack is not supported on this controller.", false},
      {"mode already set", "EnterLoopBackMode", {"0", "0", "OnePortLoopBack"}, 172,
       "The specified LoopBack mode is already set.", false},
      {"pattern not hexadecimal", "NetworkLoopBackTest", {"A5G5", "1500", "1", "0", "0", "OnePortLoopBack"}, 78,
       "Invalid pattern value. Please provide a valid hexadecimal value.", false},
      {"MAC loopback frame too long", "NetworkLoopBackTest", {"A5A5", "4057", "1", "1", "1", "MacLoopBack"}, 167,
       "Maximum ByteCount supported for MACLoopBack is 4056.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start("sw3");
    // The mode is written straight into the simulator, without a command. The "mode already set"
    // row needs it on port 0; the row that leaves a mode uses port 1, which has none.
    dport(0).mode = LOOPBACK_ONE_PORT;
    sim->clear_journal();
    EXPECT_EQ(run(kDiag, c.action, c.params), 1u);
    EXPECT_EQ(status(), std::make_pair(c.code, std::string(c.text)));
    EXPECT_EQ(!sent(11, 19).empty(), c.set_sent);
    EXPECT_TRUE(sent(11, 18).empty());
    // Every turn of the loop starts the library again, so every turn has to end it as well.
    VEXO_exit();
  }
}

TEST_F(Loopback, FirmwareRefusalsKeepTheirStatus) {
  start("sw3");
  // The scripted refusals 84 and 83 have statuses of their own, 154 and 153; the 7 further down
  // ends in 232.
  dport(1).refuse_set = 84;
  EXPECT_EQ(enter("1", "1", "MacLoopBack"), 1u);
  EXPECT_EQ(status().first, 154u);
  EXPECT_NE(status().second.find("already in loopback state"), std::string::npos);
  dport(1).refuse_set = 83;
  EXPECT_EQ(enter("1", "1", "MacLoopBack"), 1u);
  EXPECT_EQ(status().first, 153u);
  dport(1).refuse_set = 7;
  EXPECT_EQ(enter("1", "1", "MacLoopBack"), 1u);
  EXPECT_EQ(status().first, 232u);
  // The set refusal of 7 is still in place, yet the status is now 234 and not 232: the mode is
  // read first, and a failed read ends the action before the set.
  dport(1).refuse_get = 7;
  EXPECT_EQ(enter("1", "1", "MacLoopBack"), 1u);
  EXPECT_EQ(status().first, 234u);
}

// A test that the firmware answers with a failure status fails with its text and
// leaves the results; a refused command clears them.
TEST_F(Loopback, TestAnswersAndFailures) {
  const std::pair<u32, u32> answers[] = {{1, 248}, {2, 249}, {3, 250}, {4, 251}, {5, 52}, {9, 62}};
  start("sw3");
  ASSERT_EQ(enter("0", "0", "MacLoopBack"), 0u);
  // This good run gives results that can be recognised later, (8 x 4) / 8 = 4 complete cycles and
  // 8 complete loops. Without it the loop below could not tell kept results from cleared ones.
  dfw().loopback.cycles = 4;
  ASSERT_EQ(test("8"), 0u);
  for (const auto& [answer, code] : answers) {
    dfw().loopback.status = answer;
    EXPECT_EQ(test("8"), 1u) << answer;
    EXPECT_EQ(status().first, code) << answer;
    EXPECT_EQ(diagnostics_results(), "4 4 0 0 0 0 8 ") << answer;
  }
  // The scripted failure has to go, so that the next refusal can come only from the mismatch of
  // modes.
  dfw().loopback.status = 0;
  // A type other than the mode entered: the firmware refuses, the results go to 0.
  EXPECT_EQ(test("8", "OnePortLoopBack"), 1u);
  EXPECT_EQ(status(), std::make_pair(155u, std::string("This loopback mode is not set. Please set loopback mode "
                                                       "using EnterLoopBackMode command before running this test.")));
  EXPECT_EQ(diagnostics_results(), "0 0 0 0 0 0 0 ");
}

TEST_F(Loopback, ControllerWithoutLoopbackRefusesAllThree) {
  load("sw3");
  // Support is switched off between load and VEXO_init because the library learns of it while it
  // initializes; start would do both at once.
  vexo::sim::diag_port(controller(), 0).loopback_supported = false;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(cached(kDiag, "IsLoopbackSupported"), "False");
  sim->clear_journal();
  EXPECT_EQ(enter("0", "0", "MacLoopBack"), 1u);
  EXPECT_EQ(status(), std::make_pair(324u, std::string("Loopback test is not supported on specific adapter")));
  EXPECT_EQ(leave("0", "0"), 1u);
  EXPECT_EQ(status().first, 324u);
  EXPECT_EQ(test("1"), 1u);
  EXPECT_EQ(status().first, 324u);
  // Covers all three actions: none of them sends even a query.
  EXPECT_TRUE(sim->commands().empty());
}

// Port numbers go in through the handler as text: a sign or trailing characters
// are refused, and a pattern beyond 64 bits is out of range.
TEST_F(Loopback, NumbersAndPatternsAsText) {
  start("sw3");
  // The handlers are called directly here, with the block of six 256-byte slots that
  // VEXO_do_action would otherwise be given.
  char params[6][256] = {};
  hm_node* diag = node(kDiag);
  std::strcpy(params[0], "1x");
  std::strcpy(params[1], "1");
  std::strcpy(params[2], "MacLoopBack");
  EXPECT_EQ(do_EnterLoopBackMode(diag, nullptr, params), 1u);
  EXPECT_EQ(status(), std::make_pair(6u, std::string("SourcePortNumber: Invalid Value.")));
  // A hexadecimal port number is accepted: the complaint moves on to the destination, which shows
  // that "0x1" passed as the source.
  std::strcpy(params[0], "0x1");
  std::strcpy(params[1], "-1");
  EXPECT_EQ(do_EnterLoopBackMode(diag, nullptr, params), 1u);
  EXPECT_EQ(status(), std::make_pair(6u, std::string("DestinationPortNumber: Invalid Value.")));
  // Seventeen hexadecimal digits starting with 1 need 65 bits, one more than the pattern field
  // holds. The array hides the fixture's test() for the rest of this body.
  char test[6][256] = {"1FFFFFFFFFFFFFFFF", "1500", "1", "0", "0", "MacLoopBack"};
  EXPECT_EQ(do_NetworkLoopBackTest(diag, nullptr, test), 1u);
  EXPECT_EQ(status(), std::make_pair(7u, std::string("Value out of range.")));
  // A sign counts as a character that is not hexadecimal, so the status is 78 and not the 7 for a
  // value out of range.
  std::strcpy(test[0], "-5");
  EXPECT_EQ(do_NetworkLoopBackTest(diag, nullptr, test), 1u);
  EXPECT_EQ(status().first, 78u);
}

// Velkor asks no controller attributes for PHY loopback.
TEST_F(Loopback, VelkorEntersPhyLoopbackWithoutAttributes) {
  start("velkor");
  sim->clear_journal();
  // The sw3 adapter refuses this very call with 168.
  ASSERT_EQ(enter("1", "1", "PhyLoopBack"), 0u) << status().second;
  EXPECT_EQ(dport(1).mode, LOOPBACK_PHY);
  EXPECT_TRUE(sent(1, 32).empty());
}

// The client detach takes every port out of its loopback mode.
TEST_F(Loopback, ClientDetachLeavesEveryMode) {
  start("sw3");
  ASSERT_EQ(enter("0", "0", "MacLoopBack"), 0u);
  // Two ports in two different modes, so the detach has to find and reset each of them.
  ASSERT_EQ(enter("1", "1", "OnePortLoopBack"), 0u);
  // The argument is the number of clients that remain; the modes are left only when it reaches 0.
  backend_client_exit(1);
  EXPECT_EQ(dport(0).mode, LOOPBACK_MAC);  // another client still holds the library
  backend_client_exit(0);
  EXPECT_EQ(dport(0).mode, LOOPBACK_NONE);
  EXPECT_EQ(dport(1).mode, LOOPBACK_NONE);
}

}  // namespace
}  // namespace vexo::test

// The 10GBASE-T diagnostics of a port: self test and cable test from given
// answers, counter clearing and its support flag.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "port_fixture.h"
#include "sim/port/diag_firmware.h"
#include "transport/records/diag_records.h"

namespace vexo::test {
namespace {

// Tests set the answers of the simulated diagnostics in dfw(), run an action on a port's BaseT10G
// group, and then compare three things: the request the firmware received, the values the group
// holds afterwards, and the status left by a refusal.
class BaseTDiag : public PortTest {
 protected:
  vexo::sim::DiagFirmware& dfw() { return vexo::sim::diag_firmware(controller()); }
  std::string baset(int p) { return port(p, "BaseT10G"); }
};

TEST_F(BaseTDiag, SelfTestSendsThePairsAndShowsTheResult) {
  // A null parameter stands for one the caller left out. The pairs A to D are sent as 0 to 3, so
  // PairA and PairD become 0 and 3. In the second row PairB would be 1, but 0 is sent.
  struct Case {
    std::vector<const char*> params;
    u32 type, source, target;
  };
  const Case cases[] = {
      {{"CrossTalk", "PairA", "PairD"}, 5, 0, 3},
      {{"NonLinear", "PairC", "PairB"}, 2, 2, 0},  // the target pair counts for CrossTalk only
      {{"Noise", "PairB", nullptr}, 1, 1, 0},
  };
  start("baset");
  dfw().self_test_result = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params[0]);
    EXPECT_EQ(run(baset(1), "SelfTest", c.params), 0u) << status().second;
    const baset_self_test& r = dfw().last_self_test;
    // In the request this field carries the port number, here 1; the answer uses it for the
    // result. The unary plus hands gtest a plain integer copy of the field.
    EXPECT_EQ(+r.port_or_result, 1);
    EXPECT_EQ(+r.test_type, c.type);
    EXPECT_EQ(+r.source_pair, c.source);
    EXPECT_EQ(+r.target_pair, c.target);
  }
  EXPECT_EQ(cached(baset(1), "SelfTestResult"), "4");
}

TEST_F(BaseTDiag, SelfTestFailures) {
  start("baset");
  // With an empty journal, the check on command 18/9 below proves that a missing target pair is
  // refused before anything is sent. The second run has valid parameters and fails in the
  // firmware, which gives a status of its own.
  sim->clear_journal();
  EXPECT_EQ(run(baset(0), "SelfTest", {"CrossTalk", "PairA", nullptr}), 1u);
  EXPECT_EQ(status(), std::make_pair(216u, std::string("TargetCable should be given when TestType is CrossTalk.")));
  EXPECT_TRUE(sent(18, 9).empty());
  sim->fail_command(18, 9, 2, 0xFF);
  EXPECT_EQ(run(baset(0), "SelfTest", {"Noise", "PairA", nullptr}), 1u);
  EXPECT_EQ(status(), std::make_pair(217u, std::string("Failed to run 10BaseT SelfTest. Please check vexo2d.log file "
                                                       "for more information.")));
}

TEST_F(BaseTDiag, TdrSetsPairsAndOnlyTheEstimatedLengths) {
  start("baset");
  // All four lengths start at 33, so a length that the test run leaves alone can be told from one
  // it sets.
  for (const char* pair : {"A", "B", "C", "D"})
    ASSERT_EQ(set_prop_val(node(baset(0)), (std::string("Pair") + pair + "LengthEstimation").c_str(), "33"), 0u);
  // One hex digit for each pair, lowest first: 0x1201 gives A = 1, B = 0, C = 2, D = 1. Only B and
  // C take a new length, ten times the raw value: 6 becomes 60 and 7 becomes 70. A and D, with
  // result 1, keep their 33.
  dfw().tdr_results = 0x1201;
  dfw().tdr_lengths[0] = 5;
  dfw().tdr_lengths[1] = 6;
  dfw().tdr_lengths[2] = 7;
  dfw().tdr_lengths[3] = 8;
  dfw().tdr_nvp = 68;
  sim->clear_journal();
  ASSERT_EQ(run(baset(0), "RunTDR", {}), 0u) << status().second;
  ASSERT_EQ(sent(18, 11).size(), 1u);
  EXPECT_EQ(sent(18, 11)[0]->payload.size(), 24u);
  const std::pair<const char*, const char*> expected[] = {
      {"PairAResult", "1"},           {"PairBResult", "0"},           {"PairCResult", "2"},
      {"PairDResult", "1"},           {"PairALengthEstimation", "33"}, {"PairBLengthEstimation", "60"},
      {"PairCLengthEstimation", "70"}, {"PairDLengthEstimation", "33"}, {"NVPUsed", "68"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(cached(baset(0), name), value) << name;
  sim->fail_command(18, 11, 2, 0xFF);
  EXPECT_EQ(run(baset(0), "RunTDR", {}), 1u);
  EXPECT_EQ(status(), std::make_pair(218u, std::string("Failed to run RunTDR test. Please check vexo2d.log file for "
                                                       "more information.")));
}

TEST_F(BaseTDiag, CountersClearOnTarquelOnly) {
  start("sw3");
  EXPECT_EQ(cached(port(0, "BaseT10G"), "IsClearCountersSupported"), "N/A");
  EXPECT_EQ(run(port(0, "BaseT10G"), "ClearCounters", {}), 1u);
  EXPECT_EQ(status(), std::make_pair(325u, std::string("ClearCounters test is not supported on specific adapter")));
  VEXO_exit();

  load("tarquel");
  // The ports are changed between load and VEXO_init, because the support flag is expected to be
  // right as soon as the library has started. Port 1 lacks version 1 of the command and so reports
  // False.
  vexo::sim::make_baset_port(pfw(0));
  vexo::sim::make_baset_port(pfw(1));
  pfw(1).baset_v1_supported = false;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(cached(port(0, "BaseT10G"), "IsClearCountersSupported"), "True");
  EXPECT_EQ(cached(port(1, "BaseT10G"), "IsClearCountersSupported"), "False");
  sim->clear_journal();
  EXPECT_EQ(run(port(0, "BaseT10G"), "ClearCounters", {}), 0u) << status().second;
  ASSERT_EQ(sent(18, 8).size(), 1u);
  const auto* request = sent(18, 8)[0];
  EXPECT_EQ(request->version(), 1);
  u32 words[2] = {};
  std::memcpy(words, request->payload.data(), sizeof words);
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], kBaseTClearCounters);
  EXPECT_EQ(pfw(0).baset[1], 0u);
  // A port whose flag is False is refused with the same status as the adapter that shows N/A.
  EXPECT_EQ(run(port(1, "BaseT10G"), "ClearCounters", {}), 1u);
  EXPECT_EQ(status().first, 325u);
}

}  // namespace
}  // namespace vexo::test

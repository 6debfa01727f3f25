// The host-to-adapter-memory DMA test against the simulated echo: what goes
// on the wire, the counts and timing of the result properties (the clock is
// the test's), and the loops the echo spoils.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/clock.h"
#include "port_fixture.h"
#include "sim/port/diag_firmware.h"
#include "transport/records/diag_records.h"

namespace vexo::test {
namespace {

const std::string kDiag = "Stoneweaver0/Diagnostics";

// The test's clock: the first reading is `start`, every later one `start` plus `step`.
struct ScriptedClock {
  static inline timeval start{1000, 0};
  static inline long long step_us = 0;
  static inline int readings = 0;
  static timeval read() {
    const long long us = start.tv_usec + (readings++ ? step_us : 0);
    return timeval{static_cast<time_t>(start.tv_sec + us / 1000000), static_cast<suseconds_t>(us % 1000000)};
  }
};

class DmaTest : public PortTest {
 protected:
  void SetUp() override {
    ScriptedClock::readings = 0;
    ScriptedClock::step_us = 0;
    vexo::host::set_time_of_day(ScriptedClock::read);
  }
  void TearDown() override {
    vexo::host::set_time_of_day(nullptr);
    PortTest::TearDown();
  }
  vexo::sim::DmaScript& echo() { return vexo::sim::diag_firmware(controller()).dma; }
  u32 dma(const char* bytes, const char* loops, const char* pattern = "1122334455667788") {
    return run(kDiag, "HostToDDRDMATest", {pattern, bytes, loops});
  }
};

TEST_F(DmaTest, RecordCarriesThePatternLeastSignificantByteFirst) {
  start("sw3");
  sim->clear_journal();
  ASSERT_EQ(dma("100", "2"), 0u) << status().second;
  ASSERT_EQ(sent(11, 17).size(), 2u);
  ddr_dma_test r{};
  ASSERT_EQ(sent(11, 17)[1]->payload.size(), sizeof r);
  std::memcpy(&r, sent(11, 17)[1]->payload.data(), sizeof r);
  EXPECT_EQ(+r.pattern, 0x1122334455667788ull);
  EXPECT_EQ(+r.byte_count, 96u);  // rounded down to a multiple of 8
  EXPECT_EQ(+r.result, 0u);
  const u8 eight[] = {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11};
  for (size_t i = 0; i < 96; ++i) ASSERT_EQ(r.sent[i], eight[i % 8]) << i;
  EXPECT_EQ(r.sent[96], 0);
  // The second request goes out fresh: nothing of the first echo is in it.
  for (size_t i = 0; i < sizeof r.received; ++i) ASSERT_EQ(r.received[i], 0) << i;
  EXPECT_EQ(diagnostics_results(), "0 0 0 0 0 0 2 ");
}

TEST_F(DmaTest, CountsAndTimingOfTheSpoiledLoops) {
  struct Case {
    const char* what;
    int vexo::sim::DmaScript::*knob;
    long long elapsed_us;
    const char* loops;
    const char* results;
  };
  const Case cases[] = {
      // 25.9 ms over 10 loops, one send error: 25, (25 x 9) / 10, (1 x 25) / 10.
      {"send error", &vexo::sim::DmaScript::send_error_loop, 25900, "10", "25 22 2 1 0 0 9 "},
      {"echo corrupted on loop 3", &vexo::sim::DmaScript::corrupt_loop, 10000, "10", "10 9 1 0 1 1 9 "},
      // A loop the adapter answers without writing back compares nothing it received.
      {"loop skipped", &vexo::sim::DmaScript::skip_loop, 10000, "10", "10 9 1 0 1 1 9 "},
      // 1000 s over 3000 loops: the products pass 32 bits.
      {"long run", &vexo::sim::DmaScript::send_error_loop, 1000000000, "3000", "1000000 999666 333 1 0 0 2999 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start("sw3");
    ScriptedClock::readings = 0;
    ScriptedClock::step_us = c.elapsed_us;
    echo().*(c.knob) = 3;
    echo().corrupt_byte = 17;
    EXPECT_EQ(dma("1024", c.loops), 0u) << status().second;
    EXPECT_EQ(diagnostics_results(), c.results);
    VEXO_exit();
  }
}

// A loop with a send error whose echo is also wrong counts among both errors;
// the completed count stops at 0 rather than going negative.
TEST_F(DmaTest, LoopWithBothErrorsCompletesNothing) {
  start("sw3");
  ScriptedClock::step_us = 8000;
  echo().send_error_loop = 0;
  echo().corrupt_loop = 0;
  EXPECT_EQ(dma("64", "1"), 0u) << status().second;
  EXPECT_EQ(diagnostics_results(), "8 0 16 1 1 1 0 ");
}

TEST_F(DmaTest, FailedCommandClearsTheResults) {
  start("sw3");
  ASSERT_EQ(dma("64", "3"), 0u);
  echo().loops = 0;
  echo().fail_loop = 1;
  sim->clear_journal();
  EXPECT_EQ(dma("64", "3"), 1u);
  EXPECT_EQ(status(), std::make_pair(63u, std::string("Failed to perform DDR DMA test. Application internal error "
                                                      "occurred. Please check vexo2d.log file for more information.")));
  EXPECT_EQ(sent(11, 17).size(), 2u);  // the test stops at the failed loop
  EXPECT_EQ(diagnostics_results(), "0 0 0 0 0 0 0 ");
}

TEST_F(DmaTest, RefusedBeforeAnyCommand) {
  start("velkor");
  sim->clear_journal();
  EXPECT_EQ(dma("64", "1"), 1u);
  EXPECT_EQ(status(), std::make_pair(259u, std::string("This operation is not supported on this controller.")));
  VEXO_exit();
  start("sw3");
  sim->clear_journal();
  EXPECT_EQ(dma("64", "1", "A5-5"), 1u);
  EXPECT_EQ(status().first, 78u);
  EXPECT_TRUE(sent(11, 17).empty());
}

}  // namespace
}  // namespace vexo::test

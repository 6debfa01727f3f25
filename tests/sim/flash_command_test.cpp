// The simulated flash command: one handler for writes and erases, told apart
// by the operation word, each kept in the flash store and nowhere else.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/adapter/firmware.h"
#include "sim/maintenance/logs_state.h"
#include "sim/maintenance/maintenance_firmware.h"
#include "sim/simulator.h"
#include "support/test_root.h"
#include "transport/driver_records.h"
#include "transport/records/maintenance_records.h"

namespace vexo::test {
namespace {

class SimFlashCommand : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim::load_fixture(sim, "sw3")); }
  // Runs the installed 1/7 handler on payload; the firmware status.
  u8 run(std::vector<u8>& payload) {
    sim::Controller& c = sim.controllers()[0];
    sim::Command cmd{c, c.functions[0], false, 7, 1, 0, 0, 0, 0, 0, payload};
    handler(cmd);
    return cmd.status;
  }
  TestRoot root;
  sim::Simulator sim{root.dir()};
  sim::Handler handler = sim::maintenance_command(1, 7);
};

TEST_F(SimFlashCommand, TheOperationWordTellsAWriteFromAnErase) {
  ASSERT_TRUE(handler);
  sim::MaintenanceFirmware& m = sim::maintenance(sim.controllers()[0]);

  std::vector<u8> write(sizeof(flash_write_header) + 8, 0xAB);
  const flash_write_header h{kFlashOpWriteLast, 3, 8, 0};
  std::memcpy(write.data(), &h, sizeof h);
  EXPECT_EQ(run(write), 0);
  ASSERT_EQ(m.writes.size(), 1u);
  EXPECT_EQ(m.components.at(3), std::vector<u8>(8, 0xAB));
  EXPECT_TRUE(m.erased_regions.empty());

  std::vector<u8> erase(sizeof(erase_rom_request), 0);
  const erase_rom_request e{kFlashOpErase, kRegionPortDiscovery, {}};
  std::memcpy(erase.data(), &e, sizeof e);
  m.erase_status = 44;
  EXPECT_EQ(run(erase), 44);
  EXPECT_EQ(m.erased_regions, std::vector<u32>{kRegionPortDiscovery});
  EXPECT_EQ(m.writes.size(), 1u) << "an erase was taken for a write";
}

TEST_F(SimFlashCommand, ShortAndUnknownRequestsAreRefused) {
  sim::MaintenanceFirmware& m = sim::maintenance(sim.controllers()[0]);
  const std::vector<std::vector<u8>> refused = {
      {},                    // no operation word
      {3, 0, 0, 0, 15, 0},   // an erase shorter than its record
      std::vector<u8>(sizeof(flash_write_header), 9),  // operation 9
  };
  for (std::vector<u8> payload : refused) EXPECT_EQ(run(payload), 3) << payload.size();
  EXPECT_TRUE(m.erased_regions.empty());
  EXPECT_TRUE(m.writes.empty());
}

}  // namespace
}  // namespace vexo::test

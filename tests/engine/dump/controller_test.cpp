// Dump and restore of a controller the library discovered on the simulated
// adapter: the restore into a freshly started library gives the same dump.
#include <gtest/gtest.h>

#include <string>

#include "dump_fixture.h"
#include "sim/adapter/fixtures.h"

namespace vexo::test::dump {
namespace {

class ControllerDumpTest : public ::testing::Test {
 protected:
  void SetUp() override { start(); }
  void TearDown() override {
    while (vexo_client_count > 0) VEXO_exit();
  }
  // A host with the simulator's default adapter, as at power-on.
  void start() {
    ASSERT_EQ(vexo::sim::install_fixture(vexo::sim::kDefaultFixture, root_.dir()), 0);
    ASSERT_EQ(VEXO_init(), 0u);
  }

  TestRoot root_;
};

TEST_F(ControllerDumpTest, RestoreIntoAFreshStartGivesTheSameDump) {
  const std::string before = dump(PROP_WRITABLE);
  for (const char* line : {"PROPERTY|ROOT/Stoneweaver0/AdvancedMode|", "PROPERTY|ROOT/Stoneweaver0/iSCSIPhysicalHBA1/",
                           "PROPERTY|ROOT/Stoneweaver0/NICPhysicalHBA1/"})
    EXPECT_NE(before.find(line), std::string::npos) << line << " in\n" << before;

  VEXO_exit();
  start();
  // "N/A" (FFVName on this adapter) is no value to restore: passed over.
  EXPECT_EQ(restore(before), 0u);
  EXPECT_EQ(dump(PROP_WRITABLE), before);
}

}  // namespace
}  // namespace vexo::test::dump

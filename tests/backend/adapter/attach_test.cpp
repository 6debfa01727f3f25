// Client attach and detach of a management program.
#include <cstring>

#include "adapter_fixture.h"
#include "transport/glob.h"

namespace vexo::test {
namespace {

using Attach = AdapterTest;

// The argument is the client count. With a second client the empty journal shows that not a single
// request went out.
TEST_F(Attach, LaterClientsChangeNothing) {
  start("sw3");
  sim->clear_journal();
  EXPECT_EQ(backend_client_init(2), 0u);
  EXPECT_TRUE(sim->journal().empty());
}

TEST_F(Attach, UnchangedAdaptersRefreshInterfaceNamesWithoutRebuild) {
  start("sw3");
  // The wrong name is planted in the tree directly. Its return to vmnic1 under an unchanged
  // generation shows that names are read again on the existing nodes.
  set_prop_val(node("Stoneweaver0/NICPhysicalHBA1"), "IfName", "stale");
  const u32 generation = vexo::tree_generation;
  EXPECT_EQ(backend_client_init(1), 0u);
  EXPECT_EQ(vexo::tree_generation, generation);
  EXPECT_EQ(get("Stoneweaver0/NICPhysicalHBA1/IfName"), "vmnic1");
}

TEST_F(Attach, RemovedIscsiFunctionRebuildsOnce) {
  start("sw3");
  // The change has to be followed by sync() before the attach. A generation exactly one higher
  // rules out a second rebuild.
  controller().functions[1].present = false;
  sim->sync();
  const u32 generation = vexo::tree_generation;
  EXPECT_EQ(backend_client_init(1), 0u);
  EXPECT_EQ(vexo::tree_generation, generation + 1);
  EXPECT_TRUE(exists("Stoneweaver0/iSCSIPhysicalHBA0"));
  EXPECT_FALSE(exists("Stoneweaver0/iSCSIPhysicalHBA1"));
}

TEST_F(Attach, NoFunctionsAtAllFailsWithStatus18) {
  start("sw3");
  controller().functions.clear();
  sim->sync();
  EXPECT_EQ(backend_client_init(1), 1u);
  EXPECT_EQ(status(), std::make_pair(18u, std::string("System has no controller.")));
}

TEST_F(Attach, FirmwareThatAnswersDifferentlyEachTimeRebuildsOnlyOnce) {
  start("sw3");
  // The usual handler is kept and called after the serial number is changed, so the answers differ
  // in nothing else. With SHIFTING1, SHIFTING2 and so on, no two fetches agree, and the attach
  // must give up with 1 after one rebuild.
  int fetches = 0;
  const vexo::sim::Handler attributes = vexo::sim::adapter_command(1, 32);
  sim->on(1, 32, [&](vexo::sim::Command& c) {
    c.controller.serial = "SHIFTING" + std::to_string(++fetches);
    attributes(c);
  });
  const u32 generation = vexo::tree_generation;
  EXPECT_EQ(backend_client_init(1), 1u);
  EXPECT_EQ(vexo::tree_generation, generation + 1);
}

// The argument is the number of clients left: at 1 the descriptors stay open, at 0 they close.
// Attaching three times must still end with two descriptors, so a repeated attach opens nothing
// twice.
TEST_F(Attach, DetachOfTheLastClientClosesTheNodesAndAttachReopensThem) {
  start("sw3");
  backend_client_exit(1);
  EXPECT_GT(sim->open_descriptors(), 0u);
  backend_client_exit(0);
  EXPECT_EQ(sim->open_descriptors(), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(backend_client_init(1), 0u);
  EXPECT_EQ(sim->open_descriptors(), 2u);  // the two iSCSI nodes; the NIC node only during a request
  EXPECT_EQ(get("Stoneweaver0/FirmwareVersionOnFlash"), "10.6.99.0");
}

}  // namespace
}  // namespace vexo::test

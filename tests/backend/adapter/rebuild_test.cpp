// A changed set of NIC functions rebuilds the tree inside the NIC-path request
// that notices it; that request fails with 1 and nothing touches the old tree.
#include "adapter_fixture.h"
#include "transport/backend_hooks.h"
#include "transport/glob.h"

namespace vexo::test {
namespace {

using Rebuild = AdapterTest;

TEST_F(Rebuild, UnchangedFunctionsRebuildNothing) {
  start("sw3");
  const u32 generation = vexo::tree_generation;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(get("Stoneweaver0/ControllerStatus"), "Alive");
  EXPECT_EQ(vexo::tree_generation, generation);
}

TEST_F(Rebuild, AddedNicFunctionRebuildsTheTreeAndFailsTheRequest) {
  start("sw3");
  const u32 generation = vexo::tree_generation;
  sim->add_function(0, vexo::sim::FunctionKind::Nic);
  u32 r = 0;
  get("Stoneweaver0/ControllerStatus", &r);  // the NIC path notices the change
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(vexo::tree_generation, generation + 1);
  EXPECT_EQ(vexo_glob.nic_valid_hba, 3);
  EXPECT_TRUE(exists("Stoneweaver0/NICPhysicalHBA2"));
  EXPECT_EQ(get("VEXOServiceVersion"), "1.0.99.0");
  EXPECT_EQ(get("Stoneweaver0/ControllerStatus"), "Alive");  // the next request goes through
  EXPECT_EQ(vexo::tree_generation, generation + 1);
}

TEST_F(Rebuild, ChangeDuringTheRebuildsOwnStartUpIsDeferred) {
  start("sw3");
  bool armed = true;
  const vexo::sim::Handler attributes = vexo::sim::adapter_command(1, 32);
  sim->on(1, 32, [&](vexo::sim::Command& c) {
    // One more NIC function appears while the rebuilt tree is being built.
    if (armed && c.nic_path && vexo::transport::build_in_progress()) {
      armed = false;
      sim->add_function(0, vexo::sim::FunctionKind::Nic);
    }
    attributes(c);
  });
  const u32 generation = vexo::tree_generation;
  sim->add_function(0, vexo::sim::FunctionKind::Nic);
  u32 r = 0;
  get("Stoneweaver0/ControllerStatus", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_FALSE(armed);
  EXPECT_EQ(vexo::tree_generation, generation + 1) << "the tree under construction was not torn down";
  EXPECT_TRUE(exists("Stoneweaver0/NICPhysicalHBA2"));
  EXPECT_FALSE(exists("Stoneweaver0/NICPhysicalHBA3"));
  get("Stoneweaver0/ControllerStatus", &r);  // the deferred change rebuilds now
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(vexo::tree_generation, generation + 2);
  EXPECT_TRUE(exists("Stoneweaver0/NICPhysicalHBA3"));
  EXPECT_EQ(get("Stoneweaver0/ControllerStatus"), "Alive");
}

// A rebuild whose build fails leaves no tree: every call fails with 1 until an
// attach builds it again.
TEST_F(Rebuild, FailedRebuildFailsEveryCallUntilABuildSucceeds) {
  bool tree_lost = false;
  for (i32 after = 0; after < 40 && !tree_lost; ++after) {
    start("sw3");
    sim->add_function(0, vexo::sim::FunctionKind::Nic);
    vexo::fail_allocation_after(after);
    u32 r = 0;
    get("Stoneweaver0/ControllerStatus", &r);
    vexo::fail_allocation_after(-1);
    EXPECT_EQ(r, 1u);
    tree_lost = !vexo::tree_built();
    if (!tree_lost) VEXO_exit();
  }
  ASSERT_TRUE(tree_lost);
  u32 tag = 0;
  EXPECT_EQ(VEXO_get_node_tag(0, "Stoneweaver0", &tag, NODE_GROUP), 1u);
  u32 r = 0;
  get("VEXOServiceVersion", &r);
  EXPECT_EQ(r, 1u);
  EXPECT_EQ(backend_client_init(1), 0u);  // builds again
  EXPECT_TRUE(exists("Stoneweaver0/NICPhysicalHBA2"));
  EXPECT_EQ(get("Stoneweaver0/ControllerStatus"), "Alive");
}

}  // namespace
}  // namespace vexo::test

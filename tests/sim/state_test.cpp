// Typed firmware state of the simulated controllers, ports and functions: each
// area's struct starts from its defaults, stays with its owner and never
// shares bytes with another area's.
#include <gtest/gtest.h>

#include <string>

#include "sim/adapter/firmware.h"
#include "sim/simulator.h"
#include "support/test_root.h"

namespace vexo::test {
namespace {

// Two areas' states, with non-zero defaults so a zero-filled slot shows.
struct Counters {
  int seen = 7;
  std::string last = "none";
};
struct Flags {
  bool refuse = true;
};

class SimState : public ::testing::Test {
 protected:
  TestRoot root;
  sim::Simulator sim{root.dir()};
};

TEST_F(SimState, EachTypeHasItsOwnStateWithItsDefaults) {
  sim::Controller& c = sim.add_controller({sim::Asic::Sw3, "", 2, 1, 1, -1});
  EXPECT_EQ(c.states.find<Counters>(), nullptr);
  EXPECT_EQ(c.state<Counters>().seen, 7);
  EXPECT_EQ(c.state<Counters>().last, "none");
  c.state<Counters>().seen = 9;
  EXPECT_TRUE(c.state<Flags>().refuse) << "another area's state was given the first one's bytes";
  c.state<Flags>().refuse = false;
  EXPECT_EQ(c.state<Counters>().seen, 9);
  EXPECT_EQ(&c.state<Counters>(), c.states.find<Counters>());
  c.states.reset<Counters>();
  EXPECT_EQ(c.state<Counters>().seen, 7);
  EXPECT_FALSE(c.state<Flags>().refuse);
}

TEST_F(SimState, StateStaysWithItsControllerPortAndFunction) {
  sim.add_controller({sim::Asic::Sw3, "", 2, 1, 2, -1});
  sim.add_controller({sim::Asic::Sw3, "", 2, 1, 1, -1});
  sim::Controller& a = sim.controllers()[0];
  sim::Controller& b = sim.controllers()[1];
  sim::firmware(a).firmware_status = 2;
  EXPECT_EQ(b.state<sim::AdapterFirmware>().firmware_status, 0);
  EXPECT_EQ(&sim::firmware(a), &a.state<sim::AdapterFirmware>());

  a.port(1).state<Counters>().seen = 1;
  EXPECT_EQ(a.port(0).state<Counters>().seen, 7);
  EXPECT_EQ(b.port(1).state<Counters>().seen, 7);
  EXPECT_EQ(a.state<Counters>().seen, 7) << "port state landed on the controller";

  // Removing a function moves the ones after it: their state moves with them.
  a.functions[1].state<Counters>().last = "second";
  a.functions[2].state<Counters>().last = "third";
  sim.remove_function(0, 1);
  ASSERT_EQ(a.functions.size(), 2u);
  EXPECT_EQ(a.functions[1].state<Counters>().last, "third");
  EXPECT_EQ(a.functions[0].state<Counters>().last, "none");
  EXPECT_EQ(a.port(1).state<Counters>().seen, 1);
}

TEST_F(SimState, ACopiedControllerHasItsOwnState) {
  sim::Controller& a = sim.add_controller({sim::Asic::Sw3, "", 2, 1, 1, -1});
  a.state<Counters>().seen = 3;
  a.port(0).state<Flags>().refuse = false;
  sim::Controller copy = a;
  EXPECT_EQ(copy.state<Counters>().seen, 3);
  EXPECT_FALSE(copy.port(0).state<Flags>().refuse);
  copy.state<Counters>().seen = 4;
  EXPECT_EQ(a.state<Counters>().seen, 3);
}

// A type one store holds is no state of another; assigning a store drops
// the states the source does not hold.
TEST_F(SimState, AStoreHoldsOnlyTheTypesUsedOnIt) {
  sim::StateStore used, unused;
  used.get<Flags>().refuse = false;
  EXPECT_EQ(unused.find<Flags>(), nullptr);
  unused.reset<Flags>();
  EXPECT_TRUE(unused.get<Flags>().refuse);
  EXPECT_FALSE(used.get<Flags>().refuse) << "stores share a state";

  sim::StateStore target;
  target.get<Counters>().seen = 1;
  target = used;
  EXPECT_EQ(target.find<Counters>(), nullptr);
  ASSERT_NE(target.find<Flags>(), nullptr);
  EXPECT_FALSE(target.find<Flags>()->refuse);
  used.reset<Flags>();
  EXPECT_FALSE(target.find<Flags>()->refuse) << "the copy follows its source";
}

}  // namespace
}  // namespace vexo::test

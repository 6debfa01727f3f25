// A fresh host root with a simulated adapter behind the driver seam, and the
// transport's tables reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "sim/simulator.h"
#include "support/test_root.h"
#include "transport/device_nodes.h"
#include "transport/glob.h"

namespace vexo::test {

// Code of the last status the library stored.
inline u32 last_status() {
  u32 code = 0;
  char message[600];
  vexo_get_last_status(&code, message);
  return code;
}

inline void reset_transport_tables() {
  os_put_port_instances(vexo_glob.iscsi_oshandle, kMaxFunctions);
  os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
  std::memset(&vexo_glob, 0, sizeof vexo_glob);
  for (int i = 0; i < kMaxFunctions; ++i) vexo_glob.iscsi_oshandle[i] = vexo_glob.nic_oshandle[i] = -1;
}

class TransportTest : public ::testing::Test {
 protected:
  TransportTest() { reset_transport_tables(); }
  ~TransportTest() override { reset_transport_tables(); }

  // Opens the nodes and counts the functions as the start-up does.
  void start() {
    vexo_glob.iscsi_valid_hba = os_get_port_instances(vexo_glob.iscsi_oshandle, kMaxFunctions);
    vexo_glob.nic_valid_hba = os_get_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
    os_put_nic_port_instances(vexo_glob.nic_oshandle, kMaxFunctions);
  }
  const sim::JournalEntry& last_command() {
    auto c = sim.commands();
    EXPECT_FALSE(c.empty());
    static sim::JournalEntry none;
    return c.empty() ? none : *c.back();
  }

  TestRoot root;
  sim::Simulator sim;
};

}  // namespace vexo::test

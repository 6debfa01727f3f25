// Simulated vNIC state of one PCI function: whether the firmware knows the
// vNIC commands, the switch's name for the function and its status.
//   vexo::sim::vnics(sim.controllers()[0].functions[2]).name = "web";
#pragma once

#include <string>

#include "sim/simulator.h"

namespace vexo::sim {

struct VnicFirmware {
  bool supported = true;  // false: both commands answer "unknown command"
  bool named = false;
  std::string name;       // copied into the 88-byte field; a longer one fills it unterminated
  u32 outer_vlan = 0;
  u32 min_bandwidth = 0;
  u32 max_bandwidth = 0;
};

inline VnicFirmware& vnics(Function& f) { return f.state<VnicFirmware>(); }

// vNIC function name (1/120) and status (1/64).
void register_vnic_commands(Simulator& sim);

}  // namespace vexo::sim

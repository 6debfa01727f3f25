// The speed settings a simulated port keeps: set port speed (subsystem 1,
// opcode 57, header version 1) stores them, the link speed query (134)
// answers them. A code in `refused` is answered status 3 (the library's 229).
//
//   vexo::sim::port_speed(sim.controllers()[0], 0).refused = {14};
#pragma once

#include <set>

#include "sim/simulator.h"

namespace vexo::sim {

struct PortSpeedFirmware {
  u16 code = 0;  // Default
  u16 dac_cable_length = 0;
  std::set<u16> refused;
};

PortSpeedFirmware& port_speed(Controller& controller, size_t port);

void register_port_speed_commands(Simulator& sim);

}  // namespace vexo::sim

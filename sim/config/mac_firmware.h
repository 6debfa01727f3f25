// Simulated MAC state of one PCI function: the factory address is the
// function's own (Function::mac); the current and the semi-volatile address
// start as that and change when the library sets them, as does the boot VLAN
// of the OEM configuration.
//   vexo::sim::macs(sim.controllers()[0].functions[2]).volatile_mac
#pragma once

#include <array>
#include <optional>

#include "sim/simulator.h"

namespace vexo::sim {

struct MacFirmware {
  std::optional<std::array<u8, 6>> current;        // none: the factory address
  std::optional<std::array<u8, 6>> volatile_mac;   // none: the factory address
  u16 vlan_id = 0;
  u8 vlan_priority = 0;
};

inline MacFirmware& macs(Function& f) { return f.state<MacFirmware>(); }

// MAC query (1/1), MAC list (1/147) and OEM configuration (21/4).
void register_mac_commands(Simulator& sim);

}  // namespace vexo::sim

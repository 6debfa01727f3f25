// Simulated NC-SI state of one controller: the attributes the firmware
// reports (support, handshake, the static set) and the dynamic set, which the
// library may change. Supported by default, with a successful handshake.
//   vexo::sim::ncsi(sim.controllers()[0]).attributes.ncsi_state = 0;
#pragma once

#include <vector>

#include "sim/simulator.h"
#include "transport/records/ncsi_records.h"

namespace vexo::sim {

struct NcsiFirmware {
  bool loaded = false;  // the defaults are in
  ncsi_attributes attributes{};
  std::vector<ncsi_dynamic_config> writes;  // every accepted set
};

// The controller's NC-SI state, with its defaults on first use.
NcsiFirmware& ncsi(Controller& controller);

// Get NC-SI attributes (1/86) and set NC-SI attributes (1/87).
void register_ncsi_commands(Simulator& sim);

}  // namespace vexo::sim

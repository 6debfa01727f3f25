// The personality a simulated controller is configured to run after its next
// boot, answered by the configured-personality command (subsystem 1, opcode
// 114): the text in the payload, its length in the answer's actual length.
//
//   vexo::sim::personality(sim.controllers()[0]).configured = "FCoE";
#pragma once

#include <string>

#include "sim/simulator.h"

namespace vexo::sim {

struct PersonalityFirmware {
  std::string configured = "iSCSI";
};

PersonalityFirmware& personality(Controller& controller);

void register_personality_commands(Simulator& sim);

}  // namespace vexo::sim

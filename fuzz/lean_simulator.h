// A simulator that one fuzzing process keeps for hours: its journal records
// no payload bytes, and what it recorded of one input (the driver requests
// and the host tools run) is dropped before the next, so the process stays
// the size of one input however long it runs.
#pragma once

#include "sim/simulator.h"

namespace vexo::fuzz {

inline void keep_no_payloads(vexo::sim::Simulator& sim) { sim.keep_payloads(false); }

inline void forget_input(vexo::sim::Simulator& sim) {
  sim.clear_journal();
  sim.tools().clear();
}

}  // namespace vexo::fuzz

#include "transport/glob.h"

namespace {

// Zero but the descriptor tables: a slot that was never opened is closed (-1),
// so no close ever reaches descriptor 0.
constexpr vexo_glob_state initial_glob() {
  vexo_glob_state g{};
  for (int i = 0; i < kMaxFunctions; ++i) {
    g.nic_oshandle[i] = -1;
    g.iscsi_oshandle[i] = -1;
  }
  return g;
}

}  // namespace

extern "C" {
vexo_glob_state vexo_glob = initial_glob();
}

// The initiator name record of an iSCSI function: read 6/6, written 6/7.
#include <cstring>

#include "sim/iscsi/iscsi_state.h"

namespace vexo::sim {
namespace {

// Keeps the initiator name record of a function as one block of bytes: a write replaces it whole
// and the next read returns it unchanged. A payload shorter than the record is refused before the
// state is touched.
constexpr u8 kMalformed = 3;

void read_names(Command& c) {
  if (c.payload.size() < sizeof(initiator_name_params)) {
    c.status = kMalformed;
    return;
  }
  std::memcpy(c.payload.data(), &iscsi_state(c).initiator, sizeof(initiator_name_params));
}

void write_names(Command& c) {
  if (c.payload.size() < sizeof(initiator_name_params)) {
    c.status = kMalformed;
    return;
  }
  std::memcpy(&iscsi_state(c).initiator, c.payload.data(), sizeof(initiator_name_params));
}

}  // namespace

void register_initiator_commands(Simulator& sim) {
  sim.on(6, 6, read_names);
  sim.on(6, 7, write_names);
}

}  // namespace vexo::sim

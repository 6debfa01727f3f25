// Firmware answers to the vNIC name and status commands
// (transport/records/vnic_records.h).
#include <algorithm>
#include <cstring>

#include "sim/config/record_io.h"
#include "sim/config/vnic_firmware.h"
#include "transport/records/vnic_records.h"

namespace vexo::sim {
namespace {

// Answers the two vNIC queries from the function's state. Both handlers check the payload length
// first, then whether the commands are supported, so a short payload gets status 3 even where they
// are not. They then clear the record, fill it and copy it back over the request.
bool unknown_here(Command& c, const VnicFirmware& v) {
  if (v.supported) return false;
  c.status = 2;
  c.additional_status = 30;
  return true;
}

void vnic_name(Command& c) {
  vnic_function_name r;
  const VnicFirmware& v = vnics(c.function);
  if (!take(c, r) || unknown_here(c, v)) return;
  r = {};
  r.named = v.named ? 1 : 0;
  // The cleared record supplies the terminating null for a name shorter than the field.
  std::memcpy(r.name, v.name.data(), std::min(v.name.size(), sizeof r.name));
  std::memcpy(c.payload.data(), &r, sizeof r);
}

void vnic_stats(Command& c) {
  vnic_function_stats r;
  const VnicFirmware& v = vnics(c.function);
  if (!take(c, r) || unknown_here(c, v)) return;
  r = {};
  r.outer_vlan = v.outer_vlan;
  r.min_bandwidth = v.min_bandwidth;
  r.max_bandwidth = v.max_bandwidth;
  std::memcpy(c.payload.data(), &r, sizeof r);
}

}  // namespace

void register_vnic_commands(Simulator& sim) {
  sim.on(1, 120, vnic_name);
  sim.on(1, 64, vnic_stats);
}

}  // namespace vexo::sim

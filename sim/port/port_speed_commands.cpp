// Set port speed and the link speed query of the simulated firmware.
#include <algorithm>
#include <cstring>

#include "sim/port/port_speed.h"
#include "transport/records/port_records.h"

namespace vexo::sim {
namespace {

// The pointer returned views the payload itself, so what a handler writes through it is the
// answer. A payload shorter than the record gets status 3 and null.
template <typename Record>
Record* record_of(Command& c) {
  if (c.payload.size() < sizeof(Record)) {
    c.status = 3;
    return nullptr;
  }
  return reinterpret_cast<Record*>(c.payload.data());
}

// All checks come before the first write, so a refused request leaves the stored speed and cable
// length as they were.
void set_speed(Command& c) {
  if (c.version != 1) {
    c.status = 66;
    return;
  }
  const auto* r = record_of<set_port_speed_record>(c);
  if (!r || r->phy_port >= c.controller.ports) {
    // A null record already has its status from record_of; only the bad port still needs one.
    if (r) c.status = 3;
    return;
  }
  PortSpeedFirmware& s = port_speed(c.controller, r->phy_port);
  const u16 code = r->mac_speed;  // a copy: the packed field is not aligned
  if (s.refused.count(code)) {
    c.status = 3;
    return;
  }
  s.code = code;
  s.dac_cable_length = r->dac_cable_length;
}

void link_speed(Command& c) {
  auto* r = record_of<link_speed_record>(c);
  if (!r) return;
  // Taken before the record is cleared below, which would also wipe the link number.
  const u8 link = r->head.link & 63;
  if (link >= c.controller.ports) {
    c.status = 3;
    return;
  }
  const PortSpeedFirmware& s = port_speed(c.controller, link);
  *r = link_speed_record{};
  r->head.speed_code = s.code;
  r->dac_cable_length = s.dac_cable_length;
}

}  // namespace

PortSpeedFirmware& port_speed(Controller& controller, size_t port) {
  return controller.port(static_cast<u8>(port)).state<PortSpeedFirmware>();
}

void register_port_speed_commands(Simulator& sim) {
  sim.on(1, 57, set_speed);
  sim.on(1, 134, link_speed);
}

}  // namespace vexo::sim

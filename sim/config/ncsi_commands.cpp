// Firmware answers to the NC-SI commands (transport/records/ncsi_records.h).
#include <cstring>

#include "sim/config/ncsi_firmware.h"
#include "sim/config/record_io.h"

namespace vexo::sim {
namespace {

// Static set: no port swap, wake-on-LAN on port 0, VLAN 0, the MAC addresses
// 02:5e:0c:00:00:0<port>; the dynamic set starts as a copy of it.
void fill(NcsiFirmware& n) {
  n.loaded = true;
  ncsi_attributes& a = n.attributes;
  a.ncsi_state = 1;
  a.ncsi_handshake_status = 0;
  const u8 mac0[6] = {0x02, 0x5e, 0x0c, 0, 0, 0}, mac1[6] = {0x02, 0x5e, 0x0c, 0, 0, 1};
  std::memcpy(a.port0_mac, mac0, 6);
  std::memcpy(a.port1_mac, mac1, 6);
  a.enable_port0_wol = 1;
  std::memcpy(a.dynamic.port0_mac, mac0, 6);
  std::memcpy(a.dynamic.port1_mac, mac1, 6);
  a.dynamic.port0_wol = 1;
}

void get_ncsi(Command& c) {
  ncsi_attributes r;
  if (!take(c, r)) return;
  std::memcpy(c.payload.data(), &ncsi(c.controller).attributes, sizeof r);
}

void set_ncsi(Command& c) {
  ncsi_dynamic_config r;
  if (!take(c, r)) return;
  NcsiFirmware& n = ncsi(c.controller);
  n.attributes.dynamic = r;
  n.writes.push_back(r);
}

}  // namespace

NcsiFirmware& ncsi(Controller& controller) {
  NcsiFirmware& n = controller.state<NcsiFirmware>();
  if (!n.loaded) fill(n);
  return n;
}

void register_ncsi_commands(Simulator& sim) {
  sim.on(1, 86, get_ncsi);
  sim.on(1, 87, set_ncsi);
}

}  // namespace vexo::sim

// A Tarquel layout with multichannel on every port: the port descriptors of
// the active and saved configuration carry the type, and each NIC function
// a share of the link.
#include <algorithm>
#include <cstring>

#include "sim/config/profile_firmware.h"

namespace vexo::sim {

// Edits the active and saved layouts in place, giving each port descriptor the multichannel type
// and each NIC descriptor the same bandwidth pair and VLAN 100. The switch below is separate state
// for Sw3 controllers: opcode 165 stores a type in it and opcode 84 reports whether one ever
// changed.
void make_multichannel(ProfileFirmware& p, u8 mc_type, u32 bw_min, u32 bw_max) {
  using namespace vexo::profile;
  for (DescriptorList* list : {&p.active, &p.saved}) {
    for (DescriptorBytes& d : *list) {
      if (d[0] == DESC_PORT) d[offsetof(sli4_resc_desc_port, mc_type)] = mc_type;
      if (d[0] != DESC_NIC) continue;
      std::memcpy(d.data() + offsetof(sli4_resc_desc_nic, bw_min), &bw_min, sizeof bw_min);
      std::memcpy(d.data() + offsetof(sli4_resc_desc_nic, bw_max), &bw_max, sizeof bw_max);
      const u16 vlan = 100;
      std::memcpy(d.data() + offsetof(sli4_resc_desc_nic, vlan_id), &vlan, sizeof vlan);
    }
  }
}

MultichannelSwitch& multichannel_switch(Controller& controller) { return controller.state<MultichannelSwitch>(); }

// True means the command is fully answered and the caller must stop; false leaves it untouched for
// the normal handler.
bool answer_multichannel_switch(Command& c) {
  using namespace vexo::profile;
  if (c.controller.asic != Asic::Sw3) return false;
  MultichannelSwitch& m = multichannel_switch(c.controller);
  if (c.opcode == 84 && c.payload.size() >= sizeof(get_reset_params)) {
    std::fill(c.payload.begin(), c.payload.end(), 0);
    c.payload[0] = m.changed ? 1 : 0;
    return true;
  }
  const size_t at = sizeof(set_profile_config_header);
  // Only the first descriptor decides, and it must be a full-size port descriptor.
  if (c.opcode != 165 || c.payload.size() < at + kDescriptorBytes || c.payload[at] != DESC_PORT) return false;
  const u8 mc = c.payload[at + offsetof(sli4_resc_desc_port, mc_type)];
  // Compared before the new type is stored. The flag sticks: going from 0 to 1 and back to 0 still
  // reports a change.
  m.changed = m.changed || mc != m.mc_type;
  m.mc_type = mc;
  profiles(c.controller).profile_writes.emplace_back(c.payload.begin(), c.payload.end());
  return true;
}

}  // namespace vexo::sim

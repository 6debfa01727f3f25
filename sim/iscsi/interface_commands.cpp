// Interface commands of an iSCSI function (firmware subsystem 2).
#include <cstring>

#include "sim/iscsi/command_record.h"
#include "sim/iscsi/iscsi_state.h"

namespace vexo::sim {
namespace {

// Answers the VLAN, DHCP, address, gateway and listing commands of an iSCSI function. Each handler
// views the payload as its record through record_of(), which sets the status of a short one, and
// then reads or changes the function's IscsiFunctionState. iscsi_state() finds that state by the
// function's position in its controller, which also yields the interface id that several requests
// must name. Records lie in the payload itself, so answers overwrite the request and needed fields
// are read out first.
constexpr u8 kMalformed = 3;
constexpr u32 kReleaseTimeout = 20;

using iscsi_area::record_of;

bool zero(const u8* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (bytes[i]) return false;
  return true;
}

void set_vlan(Command& c) {
  auto* r = record_of<vlan_params>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  if (r->interface_id != s.interface_id) {
    c.status = kMalformed;
    return;
  }
  s.vlan_priority = r->vlan_priority & 0xFFFF;
}

void config_dhcp(Command& c) {
  auto* r = record_of<dhcp_config_params>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  if (r->interface_id != s.interface_id || (r->ip_type != kIpTypeV4Dhcp && r->ip_type != kIpTypeV6Auto)) {
    c.status = kMalformed;
    return;
  }
  // IPv4 DHCP takes effect at once: the prepared lease becomes the current address and mask. For
  // IPv6 only the flag is set.
  if (r->ip_type == kIpTypeV4Dhcp) {
    s.dhcp = true;
    std::memcpy(s.address, s.dhcp_address, 4);
    std::memcpy(s.mask, s.dhcp_mask, 4);
    s.address_set = true;
  } else {
    s.ipv6_auto = true;
  }
}

void release_dhcp(Command& c) {
  auto* r = record_of<dhcp_release_params>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  // The command's timeout must be exactly kReleaseTimeout; any other value is refused like a wrong
  // interface id.
  if (c.timeout != kReleaseTimeout || r->interface_id != s.interface_id) {
    c.status = kMalformed;
    return;
  }
  if (r->ip_type == kIpTypeV4Dhcp) {
    // The address is cleared only if DHCP was on, so releasing with DHCP off keeps a static
    // address.
    if (s.dhcp) {
      std::memset(s.address, 0, 4);
      std::memset(s.mask, 0, 4);
      s.address_set = false;
    }
    s.dhcp = false;
  } else if (r->ip_type == kIpTypeV6Auto) {
    s.ipv6_auto = false;
  } else {
    c.status = kMalformed;
  }
}

void modify_ip_entry(Command& c) {
  auto* r = record_of<ip_record_params>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  if (r->count != 1 || r->interface_id != s.interface_id || r->entry.size != sizeof(ip_address)) {
    c.status = kMalformed;
    return;
  }
  // A test can preset the entry status of the next request. It is used once, and a non-zero value
  // leaves the addresses unchanged while the command status stays as it was.
  r->entry_status = s.next_entry_status;
  s.next_entry_status = 0;
  if (r->entry_status != 0) return;
  const ip_address& e = r->entry;
  if (e.ip_type == kIpTypeV4) {
    if (r->action == kIpActionAdd) {
      std::memcpy(s.address, e.address, 4);
      std::memcpy(s.mask, e.mask, 4);
      s.address_set = true;
    } else if (std::memcmp(s.address, e.address, 4) == 0) {
      std::memset(s.address, 0, 4);
      std::memset(s.mask, 0, 4);
      s.address_set = false;
    }
    return;
  }
  if (e.ip_type != kIpTypeV6Routable && e.ip_type != kIpTypeV6LinkLocal) {
    c.status = kMalformed;
    return;
  }
  if (r->action == kIpActionDelete) {
    // Resetting an entry sets its ip_type to 0, which marks the slot as free for a later add.
    for (Ipv6Entry& v : s.ipv6)
      if (v.ip_type == e.ip_type && std::memcmp(v.address, e.address, 16) == 0) v = Ipv6Entry{};
    return;
  }
  for (Ipv6Entry& v : s.ipv6) {
    // The first free slot is taken; reaching the end of the loop means that all are in use.
    if (v.ip_type) continue;
    v.ip_type = e.ip_type;
    std::memcpy(v.address, e.address, 16);
    return;
  }
  r->entry_status = 11;  // no room
}

void get_gateway(Command& c) {
  auto* r = record_of<gateway_get_params>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  u32 type = 0;
  // The wanted type is the first four bytes of the request and must be read before the answer
  // clears them.
  std::memcpy(&type, r, sizeof type);
  std::memset(r, 0, sizeof *r);
  r->size = sizeof(gateway_get_params);
  r->ip_type = static_cast<u8>(type);
  if (type == kIpTypeV4) std::memcpy(r->address, s.gateway, 4);
  else if (type == kIpTypeV6) std::memcpy(r->address, s.gateway6, 16);
  else c.status = kMalformed;
}

void set_gateway(Command& c) {
  auto* r = record_of<gateway_set_params>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  const bool add = r->action == kIpActionAdd;
  const bool v4 = r->ip_type == kIpTypeV4;
  // An IPv4 delete must carry size 0; an add of either type and an IPv6 delete must carry 24.
  const u16 size = add || !v4 ? 24 : 0;
  if ((!add && r->action != kIpActionDelete) || (!v4 && r->ip_type != kIpTypeV6) || r->size != size) {
    c.status = kMalformed;
    return;
  }
  u8* held = v4 ? s.gateway : s.gateway6;
  const size_t n = v4 ? 4 : 16;
  if (add) std::memcpy(held, r->address, n);
  else if (std::memcmp(held, r->address, n) == 0) std::memset(held, 0, n);
}

void all_interface_ids(Command& c) {
  auto* r = record_of<all_if_id>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  std::memset(r, 0, sizeof *r);
  r->count = s.interface_count;
  // With an interface count of 0 the list stays empty and the id is left at zero.
  if (s.interface_count) r->ids[0] = s.interface_id;
}

void interface_info(Command& c) {
  auto* r = record_of<if_info_params>(c);
  if (!r) return;
  IscsiFunctionState& s = iscsi_state(c);
  // This field means the address type in the request and the VLAN in the answer, so it is saved
  // before the record is cleared.
  const u32 wanted = r->type_or_vlan;
  if (r->interface_id != s.interface_id) {
    c.status = kMalformed;
    return;
  }
  std::memset(r, 0, sizeof *r);
  r->interface_id = s.interface_id;
  r->type_or_vlan = s.vlan_priority;
  r->dhcp_state = s.dhcp ? 1 : 0;
  u32 n = 0;
  // Appends one address and counts it in n, which becomes address_count at the end. IPv6 entries
  // pass no mask.
  auto add = [&](u8 type, const u8* address, size_t bytes, const u8* mask) {
    ip_address& e = r->addresses[n++];
    e.size = sizeof e;
    e.ip_type = type;
    std::memcpy(e.address, address, bytes);
    if (mask) std::memcpy(e.mask, mask, 4);
  };
  if (wanted == kIpTypeV4) {
    // An address that is set but all zero is left out, as if there were none.
    if (s.address_set && !zero(s.address, 4)) add(kIpTypeV4, s.address, 4, s.mask);
  } else {
    // Any type other than IPv4 is answered as IPv6, where the state word carries the stored bits
    // plus 0x400 while automatic configuration is on.
    r->dhcp_state = s.ipv6_config_states | (s.ipv6_auto ? 0x400u : 0u);
    for (const Ipv6Entry& v : s.ipv6)
      if (v.ip_type) add(v.ip_type, v.address, 16, nullptr);
  }
  r->address_count = n;
}

}  // namespace

IscsiFunctionState& iscsi_state(Controller& controller, size_t position) {
  // at() throws for a position past the last function.
  Function& f = controller.functions.at(position);
  if (IscsiFunctionState* held = f.states.find<IscsiFunctionState>()) return *held;
  IscsiFunctionState& s = f.state<IscsiFunctionState>();
  // The id is given once, at creation: position 2 gets 0x4002.
  s.interface_id = 0x4000 + static_cast<u32>(position);  // one id per function
  return s;
}

// Finds the function by its address, not its contents. If it is not in the list the result is the
// list's size, which iscsi_state() then rejects through at().
size_t function_position(const Command& c) {
  const auto& fs = c.controller.functions;
  size_t position = 0;
  while (position < fs.size() && &fs[position] != &c.function) ++position;
  return position;
}

IscsiFunctionState& iscsi_state(Command& c) { return iscsi_state(c.controller, function_position(c)); }

void register_iscsi_interface_commands(Simulator& sim) {
  sim.on(2, 14, set_vlan);
  sim.on(2, 17, config_dhcp);
  sim.on(2, 18, release_dhcp);
  sim.on(2, 21, modify_ip_entry);
  sim.on(2, 22, get_gateway);
  sim.on(2, 23, set_gateway);
  sim.on(2, 24, all_interface_ids);
  sim.on(2, 25, interface_info);
}

}  // namespace vexo::sim

// LLDP of a port: what the port sends (LocalConfiguration, with the switches
// of the optional TLVs), what the link partner sent (PeerConfiguration) and
// the LLDP counters. The partner's texts are outside input: bounded, never a
// format.
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "backend/port/lldp_text.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"
#include "transport/commands.h"
#include "transport/records/dcb_records.h"

using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

// The six switches of LocalConfiguration: byte of the record and its bit.
struct Switch {
  const char* property;
  size_t byte;
  u8 bit;
};
// TxState and RxState share byte 0 and are told apart by their bit, so a change to one must keep
// the other. With byte 0 at 3 both are on; clearing the bit of TxState leaves 2, which is RxState
// alone. The remaining switches have a byte each.
constexpr Switch kSwitches[] = {
    {"TxState", 0, 1},
    {"RxState", 0, 2},
    {"PortDescriptionTLV", 1, 1},
    {"SystemNameTLV", 2, 1},
    {"SystemDescriptionTLV", 3, 1},
    {"SystemCapabilitiesTLV", 4, 1},
};

const Switch* switch_named(std::string_view name) {
  for (const Switch& s : kSwitches)
    if (same_text(name, s.property)) return &s;
  return nullptr;
}

// A string_view promises no closing NUL, so its length goes along as the precision. The text is
// passed as an argument, and a percent sign from the partner is printed as it is.
u32 write_text(hm_node* g, const char* property, std::string_view text) {
  return set_prop_val(g, property, "%.*s", static_cast<int>(text.size()), text.data());
}

// The LLDP read of a view; nothing is sent for a port without path (the
// answer stays zero). 0, the command's status, or 1 after a rebuild (rebuilt set).
Sent read_lldp(const PortAddress& a, u32 view, lldp_params& answer) {
  lldp_params_request request{};
  request.view = view;
  Sent sent{0, false};
  if (a.path == VEXO_PROTO_ISCSI || a.path == VEXO_PROTO_NIC) {
    sent = send(ioctl_get_lldp_params, a, request);
    if (sent.rebuilt || sent.status != 0) return sent;
  }
  // The command writes its answer over the request, so the bytes are copied out as the answer
  // record. The assert keeps that copy within both records.
  static_assert(sizeof request == sizeof answer);
  std::memcpy(&answer, &request, sizeof answer);
  return sent;
}

// Writes one answer into the group. The switches are written for the local view only, the other
// texts and the TTL for both views. Failures are gathered with |=, so one property that cannot be
// written does not stop the rest.
u32 decode(hm_node* group, const lldp_params& r, bool local) {
  u32 w = 0;
  if (local) {
    const u8* bytes = reinterpret_cast<const u8*>(&r);
    for (const Switch& s : kSwitches)
      w |= set_prop_val(group, s.property, "%s", enabled_disabled(bytes[s.byte] & s.bit));
  }
  pdebug(kBackend, 5, "%s:chassis id subtype = %u\n", "get_lldp_props", static_cast<u32>(r.chassis_id_subtype));
  w |= write_text(group, "ChassisType", chassis_type_name(r.chassis_id_subtype));
  w |= write_text(group, "PortType", port_type_name(r.port_id_subtype));
  w |= write_text(group, "SystemCapabilities", capability_name(r.system_capabilities));
  const std::string_view chassis = peer_text(r.chassis_id);
  pdebug(kBackend, 5, "%s:chassis id = %.*s\n", "get_lldp_props", static_cast<int>(chassis.size()), chassis.data());
  w |= write_text(group, "ChassisId", chassis);
  w |= write_text(group, "PortId", peer_text(r.port_id));
  w |= write_text(group, "PortDescription", peer_text(r.port_description));
  w |= write_text(group, "SystemName", peer_text(r.system_name));
  w |= write_text(group, "SystemDescription", peer_text(r.system_description));
  w |= set_prop_val(group, "TTL", "%d", static_cast<i32>(r.ttl));
  return w;
}

// Changes one switch by read, modify and write: the set command carries the whole switch block, so
// the current one is fetched first and a single bit is altered. The tree is updated last, once the
// firmware has accepted the change.
u32 set_switch(hm_node* property, const char* value) {
  hm_node* group = property->parent;
  const PortAddress a = address_of(property);
  // A port without path has no firmware to keep the switch.
  if (a.path != VEXO_PROTO_ISCSI && a.path != VEXO_PROTO_NIC) return fail(Status::LldpSetFailed);
  char now[256] = {};
  if (internal_get_property(group, property->name, now) != 0) return 1;
  if (same_text(now, value)) {
    pdebug(kBackend, 5, "In %s, The property is already set with this value.\n", "handle_LLDP_properties");
    return 0;
  }
  lldp_params local{};
  Sent sent = read_lldp(a, 0, local);
  // After a rebuild, group and property may belong to the old tree, so nothing more is done with
  // them.
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    pdebug(kBackend, 5, "In %s, ioctl_get_lldp_params failed.\n", "handle_LLDP_properties");
    set_status(Status::LldpGetFailed);
    return sent.status;
  }
  lldp_set_record set{};
  // View 0, read above, is the port's own configuration; its leading bytes are the switches in the
  // layout kSwitches describes.
  std::memcpy(set.switches, &local, kLldpSwitches);
  if (const Switch* s = switch_named(name_of(property))) {
    if (same_text(value, "Enabled")) {
      set.switches[s->byte] = static_cast<u8>(set.switches[s->byte] | s->bit);
    } else {
      set.switches[s->byte] = static_cast<u8>(set.switches[s->byte] & ~s->bit);
    }
  }
  sent = send(ioctl_set_lldp_params, a, set);
  if (const u32 r =
          checked(sent, Status::LldpSetFailed, "In %s, ioctl_set_lldp_params failed.\n", "handle_LLDP_properties"))
    return r;
  set_prop_val(group, property->name, "%.255s", value);
  return 0;
}

}  // namespace

extern "C" {

// The group must sit under an LLDP node, which sits under a port group that has a parent itself;
// anything else is refused with 1. LocalConfiguration selects view 0, any other group name the
// partner's view 1.
u32 get_lldp_props(u32 index, u32 port, u32 domain, hm_node* group) {
  hm_node* lldp = group ? group->parent : nullptr;
  hm_node* port_group = lldp ? lldp->parent : nullptr;
  if (!group || !named(lldp, "LLDP") || !port_group || !port_group->parent) return 1;
  const bool local = named(group, "LocalConfiguration");
  pdebug(kBackend, 5, "%s:record size = %zu\n", "get_lldp_props", sizeof(lldp_params));
  const PortAddress a = port_address(index, port, domain, static_cast<u32>(get_sw_instance(port_group)));
  lldp_params r{};
  const Sent sent = read_lldp(a, local ? 0 : 1, r);
  // This r is the failure code and hides the record of the same name; after the if, r is the
  // record again.
  if (const u32 r = checked(sent, Status::LldpGetFailed, "In %s, ioctl_get_lldp_params failed.\n", "get_lldp_props"))
    return r;
  return decode(group, r, local);
}

// A GET refreshes the entire group from the firmware and then answers from the tree, so reading
// one property updates its neighbours too. A SET goes to set_switch, and other operations return 0
// with nothing done.
u32 handle_LLDP_properties(hm_node* property, char* buffer, u32 op) {
  hm_node* group = property->parent;
  if (!ancestor(group, 3)) return 1;
  if (op == PROP_OP_GET) {
    if (vm_flag) return refuse_on_vf(buffer);
    const PortAddress a = address_of(property);
    const Sent call = vexo::adapter::send_call([&] { return get_lldp_props(a.index(), a.port, a.domain, group); });
    if (call.rebuilt) return 1;
    const u32 r = call.status;
    if (r != 0) {
      pdebug(kBackend, 3, "In %s, get_lldp_props failed.\n", "handle_LLDP_properties");
      return r;
    }
    return answer(property, buffer);
  }
  if (op == PROP_OP_SET) return set_switch(property, buffer);
  return 0;
}

// The statistics can only be read: other operations return 0 without doing anything. One command
// fetches the five counters, and they are written to the group together before the requested one
// is answered.
u32 handle_lldp_stats_props(hm_node* property, char* buffer, u32 op) {
  if (op != PROP_OP_GET) return 0;
  if (vm_flag) return refuse_on_vf(buffer);
  hm_node* group = property->parent;
  lldp_stats r{};
  const Sent sent = send(ioctl_get_lldp_stats, address_of(property), r);
  if (const u32 failure = checked(sent, Status::LldpStatsFailed, "ioctl_get_lldp_stats failed.\n", nullptr))
    return failure;
  u32 w = set_prop_val(group, "TxPacketCount", "%d", static_cast<i32>(r.tx_packet_count));
  w |= set_prop_val(group, "RxPacketCount", "%d", static_cast<i32>(r.rx_packet_count));
  w |= set_prop_val(group, "UnrecognizedTLVs", "%d", static_cast<i32>(r.unrecognized_tlvs));
  w |= set_prop_val(group, "NumPacketsDropped", "%d", static_cast<i32>(r.num_packets_dropped));
  w |= set_prop_val(group, "OrganizationalTLVCount", "%d", static_cast<i32>(r.organizational_tlv_count));
  if (w != 0) return w;
  return answer(property, buffer);
}

}  // extern "C"

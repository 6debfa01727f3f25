// DCBX protocol state of a port: the MIB counters and sequence numbers, the
// DCBX mode and the DCBX state.
#include <array>
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"
#include "transport/commands.h"
#include "transport/records/dcb_records.h"
#include "transport/records/port_records.h"

using vexo::adapter::child_group;
using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

// The position is the mode's code in both directions: "Auto-CEE" is read and written as 2.
// Reordering the names would change what is sent to the adapter.
constexpr std::array<const char*, 4> kModes = {"CEE", "CIN", "Auto-CEE", "Auto-IEEE"};

// The twelve MIB values in one form, whichever record they came from.
struct Mib {
  // The order matters, because mib_of fills these members by position.
  u32 operating_version, max_version, sequence, ack, peer_sequence, peer_ack, app, pg, pfc, tx, rx, dropped;
};
template <typename Record>
Mib mib_of(const Record& r) {
  // Values are matched to members by position, not by name. Since the members are all u32,
  // swapping two lines would still compile and would store counters under the wrong properties.
  return {r.operating_version,
          r.max_version,
          r.sequence_number,
          r.ack_number,
          r.peer_sequence_number,
          r.peer_ack_number,
          r.app_feature_sequence_number,
          r.pg_feature_sequence_number,
          r.pfc_feature_sequence_number,
          r.tx_packet_count,
          r.rx_packet_count,
          r.num_packets_dropped};
}

// Values are shown as signed numbers, so a counter of 4294967295 reads "-1".
u32 put(hm_node* g, const char* name, u32 value) { return set_prop_val(g, name, "%d", static_cast<i32>(value)); }

// Shared by both property groups. One read fetches the whole MIB record through get_port_vars,
// which rewrites the twelve properties, and then answers the one that was asked for.
u32 port_vars_handler(hm_node* property, char* buffer, u32 op, const char* handler) {
  if (op != PROP_OP_GET) return 0;
  if (vm_flag) return refuse_on_vf(buffer);
  // The three steps up are the property's group, the DCBX group and the port.
  hm_node* port = ancestor(property, 3);
  if (!port) return 1;
  const PortAddress a = address_of(property);
  const Sent call = vexo::adapter::send_call([&] { return get_port_vars(a.index(), a.port, a.domain, port); });
  if (call.rebuilt) return 1;
  const u32 r = call.status;
  if (r != 0) {
    pdebug(kBackend, 3, "In %s, get_port_vars failed.\n", handler);
    return r;
  }
  return answer(property, buffer);
}

}  // namespace

extern "C" {

// Needs a port group with a controller above it and both DCBX subgroups below it; if one is absent
// it returns 1 before sending a command. A failed command returns the nonzero result of checked,
// and a failed property write returns 1.
u32 get_port_vars(u32 index, u32 port, u32 domain, hm_node* port_group) {
  hm_node* controller = port_group ? port_group->parent : nullptr;
  hm_node* dcbx = child_group(port_group, "DCBX");
  hm_node* vars = child_group(dcbx, "DCBXPortVars");
  hm_node* stats = child_group(dcbx, "DCBXStatistics");
  if (!controller || !vars || !stats) return 1;
  const u32 sw = get_sw_type(controller);
  if (sw == SW_TYPE_LOOKUP_FAILED) return 1;
  const PortAddress a = port_address(index, port, domain, static_cast<u32>(get_sw_instance(port_group)));
  Mib m{};
  Sent sent{};
  // This controller type has its own command and record layout. mib_of brings both layouts to one
  // form, so the writes below need no second case.
  if (sw == SW_TYPE_VELKOR) {
    velkor_dcbx_mib r{};
    sent = send(ioctl_velkor_get_dcbx_mib_params, a, r);
    m = mib_of(r);
  } else {
    dcbx_mib r{};
    sent = send(ioctl_get_dcbx_mib_params, a, r);
    m = mib_of(r);
  }
  // The record was copied into m before the status was known. Nothing may be written to the
  // properties until this check has passed.
  if (const u32 r = checked(sent, Status::DcbxMibFailed, "ioctl_get_dcbx_mib_params failed.\n", nullptr)) return r;
  // The write results are collected, so a property that cannot be written does not keep the
  // remaining ones from being updated.
  u32 w = put(vars, "OperatingVersion", m.operating_version);
  w |= put(vars, "MaxVersion", m.max_version);
  w |= put(vars, "SequenceNumber", m.sequence);
  w |= put(vars, "AckNumber", m.ack);
  w |= put(vars, "PeerSequenceNumber", m.peer_sequence);
  w |= put(vars, "PeerAckNumber", m.peer_ack);
  w |= put(vars, "AppFeatureSequenceNumber", m.app);
  w |= put(vars, "PGFeatureSequenceNumber", m.pg);
  w |= put(vars, "PFCFeatureSequenceNumber", m.pfc);
  w |= put(stats, "TxPacketCount", m.tx);
  w |= put(stats, "RxPacketCount", m.rx);
  w |= put(stats, "NumPacketsDropped", m.dropped);
  return w ? 1 : 0;
}

u32 handle_dcbx_port_vars(hm_node* property, char* buffer, u32 op) {
  return port_vars_handler(property, buffer, op, "handle_dcbx_port_vars");
}

u32 handle_dcbx_stats_props(hm_node* property, char* buffer, u32 op) {
  return port_vars_handler(property, buffer, op, "handle_dcbx_stats_props");
}

// A read translates the adapter's code into a name, and a write looks the name up again in kModes.
// Both need the full chain of group, DCBX, port and controller above the property.
u32 handle_DCBXMode(hm_node* property, char* buffer, u32 op) {
  hm_node* vars = property->parent;
  if (!ancestor(vars, 3)) return 1;
  if (op == PROP_OP_GET) {
    if (vm_flag) return refuse_on_vf(buffer);
    dcbx_mode_record r{};
    const Sent sent = send(ioctl_get_dcbx_mode, address_of(property), r);
    if (const u32 failure = checked(sent, Status::DcbxModeGetFailed, nullptr, nullptr)) return failure;
    // A code of 4 or more has no name. The stored text is then left alone, and that is what the
    // read answers.
    if (r.answer_mode < kModes.size()) set_prop_val(vars, "DCBXMode", "%s", kModes[r.answer_mode]);
    return answer(property, buffer);
  }
  if (op != PROP_OP_SET) return 0;
  char now[256] = {};
  if (internal_get_property(vars, "DCBXMode", now) != 0) return 1;
  // An unchanged mode returns here, so neither a command nor the reboot notice follows.
  if (same_text(now, buffer)) return 0;
  dcbx_mode_record r{};
  // Each name is sent as the code a read answers for it.
  size_t code = 0;
  while (code < kModes.size() && !same_text(buffer, kModes[code])) ++code;
  // The search ran past the last name, so the text matches no mode and nothing is sent.
  if (code == kModes.size()) return fail(Status::InvalidValueTitleCase);
  r.set_mode = static_cast<u8>(code);
  const Sent sent = send(ioctl_set_dcbx_mode, address_of(property), r);
  if (const u32 failure = checked(sent, Status::DcbxModeSetFailed, nullptr, nullptr)) return failure;
  // The precision limits the text to 255 characters, which with the terminator fills the 256 bytes
  // used for property values here.
  set_prop_val(vars, "DCBXMode", "%.255s", buffer);
  // The write succeeded, so the result stays 0; the status tells the user about the reboot.
  set_status(Status::DcbxModeReboot);
  return 0;
}

// The state is not decoded here: VEXO_get_feature_vars and VEXO_set_feature_vars do the work for
// reads and writes. This handler supplies the address, stops after a rebuild and passes their
// nonzero results on.
u32 handle_DCBXState(hm_node* property, char* buffer, u32 op) {
  hm_node* vars = property->parent;
  hm_node* controller = ancestor(vars, 3);
  if (!controller) return 1;
  const PortAddress a = address_of(property);
  if (op == PROP_OP_GET) {
    if (vm_flag) return refuse_on_vf(buffer);
    // Controllers other than this type are first asked for their function capabilities, because a
    // capability bit can hide the state. A hidden state is answered as "N/A" without reading the
    // feature variables.
    if (get_sw_type(controller) != SW_TYPE_VELKOR) {
      fw_config_record config{};
      const Sent sent = send(ioctl_get_fw_config, a, config);
      if (sent.rebuilt) return 1;
      const bool hidden = config.function_caps & kFunctionCapsHideDcbxState;
      pdebug(kBackend, 5, "%s:function_caps bit 6 = %d\n", "handle_DCBXState", hidden ? 1 : 0);
      if (hidden) {
        set_prop_val(vars, "DCBXState", "N/A");
        return answer(property, buffer);
      }
    }
    const Sent call = vexo::adapter::send_call(
        [&] { return VEXO_get_feature_vars(a.index(), a.port, a.domain, vars, static_cast<u32>(a.controller)); });
    if (call.rebuilt) return 1;
    const u32 r = call.status;
    if (r != 0) {
      pdebug(kBackend, 3, "%s:VEXO_get_feature_vars failed with status %u.\n", "handle_DCBXState", r);
      return r;
    }
    return answer(property, buffer);
  }
  if (op != PROP_OP_SET) return 0;
  const Sent call = vexo::adapter::send_call([&] {
    return VEXO_set_feature_vars(a.index(), a.port, a.domain, property, buffer, static_cast<u32>(a.controller));
  });
  if (call.rebuilt) return 1;
  const u32 r = call.status;
  if (r != 0) {
    pdebug(kBackend, 3, "%s:VEXO_set_feature_vars failed with status %u.\n", "handle_DCBXState", r);
    return r;
  }
  // The property changes only after the set has succeeded, so a failed write leaves the earlier
  // state in place.
  set_prop_val(vars, "DCBXState", "%.255s", buffer);
  return 0;
}

}  // extern "C"

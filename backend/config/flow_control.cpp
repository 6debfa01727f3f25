// TX and RX flow control of a physical port: read through the generation-3
// query or the management command, written through the management command
// with the NPAR flag of the configured multichannel type, and sent again
// after SaveProfile has written a new type.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/nic_attribute_handlers.h"
#include "backend/port/port_common.h"
#include "transport/commands.h"
#include "transport/records/nic_attribute_records.h"

using vexo::Status;
using vexo::adapter::child_group;
using vexo::adapter::CommandResult;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;
using vexo::adapter::send_call;

namespace {

bool without_flow_control(u32 type) { return type == SW_TYPE_SW2 || type == SW_TYPE_VELKOR; }

// Commands of a port group: its function, domain 0, its PortNumber, its path.
vexo::port::PortAddress flow_address(hm_node* port_group) {
  vexo::port::PortAddress a = vexo::port::address_of(port_group);
  a.domain = 0;
  return a;
}

u8 pause_of(bool tx, bool rx) { return static_cast<u8>((tx ? 1 : 0) | ((rx ? 1 : 0) << 4)); }

// The management write of both directions: 11 in the operation bits for an
// NPAR port, 8 otherwise.
CommandResult send_flow_control(hm_node* port_group, bool tx, bool rx, std::string_view mc_type) {
  const vexo::port::PortAddress a = flow_address(port_group);
  mgmt_flow_control r{};
  r.pause = pause_of(tx, rx);
  const u8 operation = same_text(mc_type, "NPAR") ? kFlowControlWriteNpar : kFlowControlWrite;
  r.operation = static_cast<u8>((r.operation & ~kFlowControlOperationBits) | operation);
  r.link = static_cast<u8>((r.link & ~kFlowControlLinkBits) | (a.port & kFlowControlLinkBits));
  pdebug(kBackend, 5, "%s:pause = 0x%x operation = %d port = %d\n", "send_flow_control", r.pause, r.operation,
         r.link);
  return vexo::adapter::send(a, ioctl_mgmt_flow_control, &r);
}

// Reads both directions from the firmware into the cached values: 0, or 1
// after a failed command (its status stays) or a rebuilt tree.
u32 fetch_flow_control(hm_node* port_group, u32 type) {
  const vexo::port::PortAddress a = flow_address(port_group);
  if (type == SW_TYPE_SW3) {
    common_flow_control r{};
    const CommandResult got = vexo::adapter::send(a, ioctl_common_get_flow_control, &r);
    if (!got.ok()) return 1;
    return VEXO_update_flow_control_props(port_group, r.tx_flow_control, r.rx_flow_control);
  }
  mgmt_flow_control r{};
  r.operation = kFlowControlRead;
  r.link = a.port & kFlowControlLinkBits;
  const CommandResult got = vexo::adapter::send(a, ioctl_mgmt_flow_control, &r);
  if (!got.ok()) return 1;
  return VEXO_update_flow_control_props(port_group, r.pause & 0xF, r.pause >> 4);
}

// MCType of the configured profile's port group of that name; false when it
// is missing or its read fails (or rebuilt the tree).
bool configured_mc_type(hm_node* controller, const char* port_name, char type[256]) {
  hm_node* configured = child_group(child_group(controller, "ProfileManagement"), "ConfiguredProfile");
  hm_node* port = child_group(configured, port_name);
  if (!port) return false;
  return send_call([&] { return read_prop(port, "MCType", type); }).ok();
}

// Reads a flow-control property of the port through its handler.
bool direction_enabled(hm_node* port_group, const char* name, bool& enabled) {
  char value[256] = {};
  if (!send_call([&] { return read_prop(port_group, name, value); }).ok()) return false;
  enabled = same_text(value, "Enabled");
  return true;
}

}  // namespace

extern "C" {

u32 VEXO_update_flow_control_props(hm_node* port_group, u32 tx, u32 rx) {
  return set_prop_val(port_group, "TxFlowControl", "%s", tx == 1 ? "Enabled" : "Disabled") |
         set_prop_val(port_group, "RxFlowControl", "%s", rx == 1 ? "Enabled" : "Disabled");
}

u32 VEXO_reset_flow_control_properties(hm_node* port_group, const char* mc_type) {
  bool tx = false, rx = false;
  if (!port_group || !direction_enabled(port_group, "TxFlowControl", tx) ||
      !direction_enabled(port_group, "RxFlowControl", rx))
    return 1;
  const CommandResult sent = send_flow_control(port_group, tx, rx, mc_type ? mc_type : "");
  return sent.rebuilt ? 1 : sent.status;
}

u32 handle_flow_control_properties(hm_node* property, char* buffer, u32 op) {
  hm_node* port = property ? property->parent : nullptr;
  hm_node* controller = port ? port->parent : nullptr;
  if (!controller || !buffer) return 1;
  if (vm_flag) {
    // A write would go out with "N/A" in place of the value (a disable): refuse it.
    if (op == PROP_OP_SET) return vexo::fail(Status::VirtualFunctionUnsupported);
    std::snprintf(buffer, 256, "%s", "N/A");
  }
  const u32 type = get_sw_type(controller);
  if (without_flow_control(type)) {
    set_prop_val(port, "TxFlowControl", "%s", "N/A");
    set_prop_val(port, "RxFlowControl", "%s", "N/A");
    if (op != PROP_OP_SET) vexo::adapter::answer_cached(property, buffer);
    return 0;
  }
  if (op != PROP_OP_SET) {
    if (fetch_flow_control(port, type) != 0) return 1;
    vexo::adapter::answer_cached(property, buffer);
    return 0;
  }
  if (type == SW_TYPE_SW3) {
    // Generation 3 takes no write; writing back the value it has (a restore
    // does) changes nothing.
    if (fetch_flow_control(port, type) == 0 && same_text(vexo::final_target(property)->u.prop->val, buffer)) return 0;
    return vexo::fail(Status::Ipv6Unsupported);
  }
  char mc_type[256] = {};
  if (!configured_mc_type(controller, "Port0", mc_type)) return 1;
  const bool tx_written = same_text(property->name, "TxFlowControl");
  bool other = false;
  if (!direction_enabled(port, tx_written ? "RxFlowControl" : "TxFlowControl", other)) return 1;
  const bool wanted = same_text(buffer, "Enabled");
  const CommandResult sent = send_flow_control(port, tx_written ? wanted : other, tx_written ? other : wanted, mc_type);
  return sent.rebuilt ? 1 : sent.status;
}

}  // extern "C"

// How the IPv6 address of an iSCSI function's interface was configured:
// automatic assignment, DHCP or static, from the configuration states of the
// interface's IPv6 information.
#include <cstdio>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/nic_attribute_handlers.h"
#include "backend/iscsi/interface.h"
#include "backend/port/port_common.h"
#include "transport/commands.h"

using vexo::Status;
using vexo::adapter::answer_cached;
using vexo::adapter::CommandResult;
using vexo::adapter::FirmwareBuffer;

namespace {

constexpr u32 kNoIpv6Here = vexo::status_code(Status::FwMapped327);
constexpr u16 kStaticBit = 1u << 8;
constexpr u16 kDhcpBit = 1u << 9;
constexpr u16 kAutoBit = 1u << 10;

// The configuration states: the u16 at byte 12 of the IPv6 answer.
u16 config_states(const if_info_params& info) { return static_cast<u16>(info.dhcp_state & 0xFFFF); }

// No bit set: the interface has no IPv6 configuration now (automatic
// assignment switched off, say), so no earlier state stands.
const char* state_text(u16 states) {
  if (states & kAutoBit) return "AutoAssign";
  if (states & kDhcpBit) return "DHCP";
  if (states & kStaticBit) return "Static";
  return "N/A";
}

// What one fetch came to: the result, and whether the cached value may
// answer (not after a failed first allocation nor in a rebuilt tree).
struct Fetched {
  u32 result;
  bool answers;
};

// Fetches the state into the property's cached value.
Fetched fetch_state(hm_node* property, hm_node* function) {
  const i32 index = function_index_of(function);
  if (index < 0) return {1, true};
  const vexo::adapter::CommandAddress a =
      vexo::iscsi::iscsi_address(static_cast<u32>(index), 0, static_cast<u8>(get_phba_port_number(function)));
  FirmwareBuffer<all_if_id> ids;
  if (!ids) return {vexo::fail(Status::MemoryAllocationFailed), false};
  const CommandResult listed = vexo::adapter::send(a, ioctl_get_all_if_id, ids.get(), sizeof(all_if_id));
  if (listed.rebuilt) return {1, false};
  if (listed.status != 0) return {vexo::fail(Status::InterfaceIdsFailed), true};
  FirmwareBuffer<if_info_params> info;
  if (!info) {
    pdebug(kBackend, 3, "%s:****Failed to allocate Memory****\n", "handle_IPv6State");
    return {vexo::fail(Status::MemoryAllocationFailed), true};
  }
  info->interface_id = ids->ids[0];
  info->type_or_vlan = kIpTypeV6;
  const CommandResult got = vexo::adapter::send(a, ioctl_get_if_info_params_v1, info.get(), sizeof(if_info_params));
  if (got.rebuilt) return {1, false};
  if (got.status == kNoIpv6Here) {
    SET_CACHE_PROP_VAL(property, "%s", "N/A");
    return {1, true};
  }
  if (got.status != 0) return {vexo::fail(Status::InterfaceInfoFailed), true};
  SET_CACHE_PROP_VAL(property, "%s", state_text(config_states(*info)));
  return {0, true};
}

}  // namespace

extern "C" {

u32 handle_IPv6State(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  // IPv6Configuration, TCPIPConfiguration, Network, the iSCSI function.
  hm_node* function = vexo::port::ancestor(property->parent, 3);
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_SW2 || type == SW_TYPE_SW3) {
    SET_CACHE_PROP_VAL(property, "%s", "N/A");
    answer_cached(property, buffer);
    return 0;
  }
  const Fetched f = fetch_state(property, function);
  if (f.answers) answer_cached(property, buffer);
  return f.result;
}

}  // extern "C"

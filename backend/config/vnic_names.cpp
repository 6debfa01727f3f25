// The vNIC group of NIC functions and of iSCSI functions' NICConfiguration:
// whether the switch named the function as a vNIC, its name, and its outer
// VLAN and bandwidth.
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/nic_function_handlers.h"
#include "backend/config/nic_function_util.h"
#include "transport/commands.h"
#include "transport/records/vnic_records.h"

using vexo::Status;
using vexo::adapter::answer_cached;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

using vexo::nicfn::address_of;
using vexo::nicfn::not_on_virtual_function;

namespace {

// The vNIC group's function (its parent, or three levels up for iSCSI).
struct VnicPlace {
  hm_node* function = nullptr;
  i32 index = -1;
  u32 port = 0;
};

// Climbs `levels` parents from the vNIC group: 1 reaches a NIC function, 3 an iSCSI one. If the
// chain ends early, index stays -1, which the callers test before they send anything.
VnicPlace place_of(hm_node* vnic, int levels) {
  VnicPlace p;
  p.function = vnic;
  for (int i = 0; i < levels && p.function; ++i) p.function = p.function->parent;
  if (!p.function) return p;
  p.index = function_index_of(p.function);
  p.port = static_cast<u32>(get_phba_port_number(p.function));
  return p;
}

// One stats query fills three properties, so whichever is read, the group's values are refreshed
// together and the asked one is then answered from the cache. `enabled_read_must_work` decides
// what a failed vNICEnabled read means: for NIC the whole read fails, for iSCSI the function
// counts as not being a vNIC.
u32 vnic_stats(hm_node* property, char* buffer, int levels, u32 protocol, bool enabled_read_must_work) {
  hm_node* vnic = property->parent;
  const VnicPlace p = place_of(vnic, levels);
  if (p.index < 0) return 1;
  char enabled[256] = {};
  const bool read = read_prop(vnic, "vNICEnabled", enabled) == 0;
  if (!read && enabled_read_must_work) return 1;
  if (!read || !same_text(enabled, "True")) {
    // Blanking the three values keeps figures from an earlier vNIC state from being answered as
    // current.
    for (const char* name : {"OuterVLANID", "MinBandwidth", "MaxBandwidth"}) set_prop_val(vnic, name, "%s", "");
  } else if (get_vnic_stats(static_cast<u32>(p.index), 0, p.port, vnic, protocol) != 0) {
    return 1;
  }
  answer_cached(property, buffer);
  return 0;
}

}  // namespace

extern "C" {

// Asks whether the switch named the function and caches both vNICEnabled and vNICName from the one
// reply.
u32 get_vnic_name(u32 index, u32 domain, u32 port, hm_node* vnic, u32 protocol) {
  vnic_function_name r{};
  const vexo::adapter::CommandResult result =
      vexo::adapter::send(address_of(index, domain, port, protocol), ioctl_get_vnic_function_name, &r);
  if (result.rebuilt) return 1;
  // Firmware that does not know the command is no error: `named` then stays false, and the
  // function is cached as not a vNIC, with an empty name.
  if (result.status != 0 && result.status != vexo::status_code(Status::UnknownCommand))
    return vexo::fail(Status::VnicConfigFailed);
  const bool named = result.status == 0 && r.named == 1;
  // The name field need not hold a NUL: never read past its width.
  const std::string name(named ? vexo::adapter::field_text(r.name) : std::string_view{});
  // vnic_stats tests this value against "True" through same_text, so a compare that minds case
  // there would take a named function for an unnamed one.
  set_prop_val(vnic, "vNICEnabled", "%s", named ? "true" : "False");
  set_prop_val(vnic, "vNICName", "%s", name.c_str());
  return 0;
}

// Any failing status is an error here, the unknown command included, and the three cached values
// then keep what they held.
u32 get_vnic_stats(u32 index, u32 domain, u32 port, hm_node* vnic, u32 protocol) {
  vnic_function_stats r{};
  const vexo::adapter::CommandResult result =
      vexo::adapter::send(address_of(index, domain, port, protocol), ioctl_get_vnic_function_stats, &r);
  if (result.rebuilt) return 1;
  if (result.status != 0) return vexo::fail(Status::VnicStatusFailed);
  set_prop_val(vnic, "OuterVLANID", "%u", r.outer_vlan);
  set_prop_val(vnic, "MinBandwidth", "%u", r.min_bandwidth);
  set_prop_val(vnic, "MaxBandwidth", "%u", r.max_bandwidth);
  return 0;
}

u32 handle_nic_vnic_name_props(hm_node* property, char* buffer, u32) {
  if (vm_flag) return not_on_virtual_function(property, buffer);
  const VnicPlace p = place_of(property->parent, 1);
  hm_node* controller = p.function ? p.function->parent : nullptr;
  if (!controller || p.index < 0) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  // The controller type is settled before the firmware is asked, so this type is refused with its
  // own status and the cache is left untouched.
  if (type == SW_TYPE_VELKOR) return vexo::fail(Status::NotSupportedOnController);
  if (get_vnic_name(static_cast<u32>(p.index), 0, p.port, property->parent, VEXO_PROTO_NIC) != 0) return 1;
  answer_cached(property, buffer);
  return 0;
}

u32 handle_iscsi_vnic_name_props(hm_node* property, char* buffer, u32) {
  const VnicPlace p = place_of(property->parent, 3);
  if (p.index < 0) return 1;
  if (get_vnic_name(static_cast<u32>(p.index), 0, p.port, property->parent, VEXO_PROTO_ISCSI) != 0) return 1;
  answer_cached(property, buffer);
  return 0;
}

u32 handle_nic_vnic_stats(hm_node* property, char* buffer, u32) {
  if (vm_flag) return not_on_virtual_function(property, buffer);
  return vnic_stats(property, buffer, 1, VEXO_PROTO_NIC, true);
}

u32 handle_iscsi_vnic_stats(hm_node* property, char* buffer, u32) {
  return vnic_stats(property, buffer, 3, VEXO_PROTO_ISCSI, false);
}

}  // extern "C"

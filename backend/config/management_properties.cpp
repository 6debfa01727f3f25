// The adapter's multichannel capabilities and management types, the largest
// number of functions per port, whether saved changes wait for a reboot, and
// whether a NIC function carries RoCE.
#include <cstdlib>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command_guard.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/config_handlers.h"
#include "backend/config/config_status.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/profile_access.h"
#include "backend/config/profile_codes.h"
#include "transport/commands.h"

using namespace vexo::profile;
using vexo::adapter::answer_cached;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

namespace {

u32 store(hm_node* property, const char* value, char* buffer) {
  return answer_value(property->parent, property->name, value, buffer);
}

u32 refuse_on_vf(hm_node* property, char* buffer) {
  store(property, "N/A", buffer);
  return fail(ConfigStatus::ConfigNotOnVirtualFunction);
}

// Whether the firmware configuration says the adapter has no multichannel
// management (function_caps bit 6); a failed read says nothing.
bool no_management(const Address& a, bool& rebuilt) {
  fw_config_record r{};
  vexo::adapter::RebuildGuard guard;
  ioctl_get_fw_config(a.index, &r, a.domain, a.port, a.protocol);
  rebuilt = guard.rebuilt();
  return (r.function_caps >> 6) & 1;
}

}  // namespace

extern "C" {

u32 handle_SupportedMCTypes(hm_node* property, char* buffer, u32) {
  hm_node* controller = ancestor(property, 2);
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_SW2 || type == SW_TYPE_VELKOR) return store(property, "N/A", buffer);
  const std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  bool rebuilt = false;
  const bool none = no_management(*a, rebuilt);
  if (rebuilt) return 1;
  if (none) return store(property, "N/A", buffer);
  if (vm_flag) return refuse_on_vf(property, buffer);
  capabilities_record caps{};
  vexo::adapter::RebuildGuard guard;
  const u32 r = ioctl_get_capabilities(a->index, &caps, a->domain, a->port, a->controller);
  if (guard.rebuilt()) return 1;
  if (r != 0) return fail(ConfigStatus::CapabilitiesFailed);
  return store(property, supported_mc_types(caps.capabilities).c_str(), buffer);
}

u32 handle_ChannelManagement_details(hm_node* property, char* buffer, u32) {
  hm_node* group = property->parent;
  hm_node* controller = ancestor(property, 2);
  if (!controller) return 1;
  auto both = [&](const char* text) {
    set_prop_val(group, "CurrentManagementType", "%s", text);
    set_prop_val(group, "ConfiguredManagementType", "%s", text);
    answer_cached(property, buffer);
    return 0u;
  };
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_SW2 || type == SW_TYPE_VELKOR || type == SW_TYPE_TARQUEL) return both("N/A");
  if (vm_flag) return refuse_on_vf(property, buffer);
  char supported[256] = {};
  vexo::adapter::RebuildGuard guard;
  if (read_prop(group, "SupportedMCTypes", supported) != 0 || guard.rebuilt()) return 1;
  if (same_text(supported, "N/A")) return both("N/A");
  const std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  bool rebuilt = false;
  const bool none = no_management(*a, rebuilt);
  if (rebuilt) return 1;
  if (none) return both("N/A");
  const bool current = same_text(property->name, "CurrentManagementType");
  std::optional<ProfileAnswer> answer = read_profile(controller, current ? CONFIG_ACTIVE : CONFIG_SAVED, 0, false);
  if (!answer) return 1;
  walk_resources(answer->view(), [&](const Descriptor& d) {
    sli4_resc_desc_port p{};
    if (d.type == DESC_PORT && d.as(p))
      if (const char* text = management_type_text(p.mc_type)) set_prop_val(group, property->name, "%s", text);
    return true;
  });
  answer_cached(property, buffer);
  return 0;
}

u32 handle_MaxFunctionsPerPort(hm_node* property, char* buffer, u32) {
  if (vm_flag) return refuse_on_vf(property, buffer);
  hm_node* controller = ancestor(property, 2);
  if (!controller) return 1;
  if (legacy_generation(controller)) return store(property, "N/A", buffer);
  std::optional<ProfileAnswer> saved = read_profile(controller, CONFIG_SAVED, 0, false);
  if (!saved) return 1;
  u32 count = 0;
  walk_resources(saved->view(), [&](const Descriptor& d) {
    sli4_resc_desc_port p{};
    if (d.type == DESC_PORT && d.as(p)) count = p.max_pf_count & 0xFFF;
    return true;
  });
  return store(property, std::to_string(count).c_str(), buffer);
}

u32 handle_RebootRequired(hm_node* property, char* buffer, u32) {
  if (vm_flag) return refuse_on_vf(property, buffer);
  hm_node* controller = ancestor(property, 2);
  if (!controller) return 1;
  const std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  get_reset_params r{};
  vexo::adapter::RebuildGuard guard;
  const u32 status = ioctl_get_reset_needed(a->index, &r, 0, 0, a->controller);
  if (guard.rebuilt()) return 1;
  if (status != 0) return fail(ConfigStatus::ResetNeededFailed);
  return store(property, r.change_status ? "Yes" : "No", buffer);
}

u32 handle_IsRoCEEnabled(hm_node* property, char* buffer, u32) {
  hm_node* function = property->parent;
  if (vm_flag) std::snprintf(buffer, 256, "%s", "N/A");
  hm_node* controller = ancestor(property, 2);
  if (!controller) return 1;
  if (legacy_generation(controller)) return store(property, "N/A", buffer);
  set_prop_val(function, property->name, "%s", "False");
  hm_node* pci = vexo::adapter::child_group(function, "PCI");
  char number[256] = {};
  if (!pci || read_prop(pci, "FunctionNumber", number) != 0) return 1;
  const i32 index = get_port_number(function);
  if (index < 0) return 1;
  Address a;
  a.index = static_cast<u32>(index);
  a.port = static_cast<u8>(get_phba_port_number(function));
  a.protocol = VEXO_PROTO_NIC;
  bool rebuilt = false;
  std::optional<ProfileAnswer> active = read_profile_at(a, CONFIG_ACTIVE, 0, false, &rebuilt);
  if (!active) return 1;
  const unsigned long pf = std::strtoul(number, nullptr, 16);
  walk_resources(active->view(), [&](const Descriptor& d) {
    if (d.type != DESC_ROCE || pf_number(d) != pf) return true;
    set_prop_val(function, property->name, "%s", "True");
    return false;
  });
  answer_cached(property, buffer);
  return 0;
}

}  // extern "C"

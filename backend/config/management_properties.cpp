// The adapter's multichannel capabilities and management types, the largest
// number of functions per port, whether saved changes wait for a reboot, and
// whether a NIC function carries RoCE.
#include <cstdlib>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/config_handlers.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/profile_access.h"
#include "backend/config/profile_codes.h"
#include "transport/commands.h"

using namespace vexo::profile;
using vexo::adapter::answer_cached;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

namespace {

// Stores under the property's own name in its parent group and answers the caller with the same
// value, so the cache and the answer agree.
u32 store(hm_node* property, const char* value, char* buffer) {
  return answer_value(property->parent, property->name, value, buffer);
}

// Gives N/A as the value but still returns the failure, so the caller gets both a text and an
// error status.
u32 refuse_on_vf(hm_node* property, char* buffer) {
  store(property, "N/A", buffer);
  return fail(Status::VirtualFunctionUnsupported);
}

// Whether the firmware configuration says the adapter has no multichannel
// management (function_caps bit 6); a failed read says nothing.
bool no_management(const Address& a, bool& rebuilt) {
  // Zeroed first, so that a read which fills nothing leaves bit 6 clear and the function returns
  // false.
  fw_config_record r{};
  rebuilt = send(a, ioctl_get_fw_config, &r).rebuilt;
  // A function_caps of 0x40 gives 1, so no management; 0x3F gives 0.
  return (r.function_caps >> 6) & 1;
}

}  // namespace

extern "C" {

// The cases that end in N/A are settled before the virtual function check, so on such adapters a
// virtual function gets a plain N/A and no error. Only then are the capabilities read and turned
// into text.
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
  const CommandResult r = send(*a, ioctl_get_capabilities, &caps);
  if (r.rebuilt) return 1;
  if (r.status != 0) return fail(Status::CapabilitiesFailed);
  return store(property, supported_mc_types(caps.capabilities).c_str(), buffer);
}

// Serves both CurrentManagementType and ConfiguredManagementType. Reasons for N/A hold for the
// adapter as a whole, so they set both properties; a real value is stored only for the property
// that was asked for.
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
  // SupportedMCTypes is used as a gate: when it reads N/A, no profile is read at all.
  if (!send_call([&] { return read_prop(group, "SupportedMCTypes", supported); }).ok()) return 1;
  if (same_text(supported, "N/A")) return both("N/A");
  const std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  bool rebuilt = false;
  const bool none = no_management(*a, rebuilt);
  if (rebuilt) return 1;
  if (none) return both("N/A");
  // The property's name picks the profile: the active one for the current type, the saved one for
  // the configured type.
  const bool current = same_text(property->name, "CurrentManagementType");
  std::optional<ProfileAnswer> answer = read_profile(controller, current ? CONFIG_ACTIVE : CONFIG_SAVED, 0, false);
  if (!answer) return 1;
  // The walk runs over every descriptor, so with several port descriptors the last one with a
  // known type wins. An unknown type has no text and leaves the property unchanged.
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
  // Remains 0, and is answered as "0", when the saved profile has no port descriptor.
  u32 count = 0;
  walk_resources(saved->view(), [&](const Descriptor& d) {
    sli4_resc_desc_port p{};
    // Only the low 12 bits are the count: 0x1010 gives 16. A later port descriptor replaces the
    // count of an earlier one.
    if (d.type == DESC_PORT && d.as(p)) count = p.max_pf_count & 0xFFF;
    return true;
  });
  return store(property, std::to_string(count).c_str(), buffer);
}

u32 handle_RebootRequired(hm_node* property, char* buffer, u32) {
  if (vm_flag) return refuse_on_vf(property, buffer);
  hm_node* controller = ancestor(property, 2);
  if (!controller) return 1;
  std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  a->domain = a->port = 0;  // the property's own: under no function or port
  get_reset_params r{};
  const CommandResult sent = send(*a, ioctl_get_reset_needed, &r);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return fail(Status::ResetNeededFailed);
  // Any nonzero change_status counts as a pending reboot.
  return store(property, r.change_status ? "Yes" : "No", buffer);
}

u32 handle_IsRoCEEnabled(hm_node* property, char* buffer, u32) {
  hm_node* function = property->parent;
  if (vm_flag) std::snprintf(buffer, 256, "%s", "N/A");
  hm_node* controller = ancestor(property, 2);
  if (!controller) return 1;
  if (legacy_generation(controller)) return store(property, "N/A", buffer);
  // The default is stored before the profile is read, and the walk below only ever changes it to
  // True. A function without a matching RoCE descriptor therefore answers False.
  set_prop_val(function, property->name, "%s", "False");
  hm_node* pci = vexo::adapter::child_group(function, "PCI");
  char number[256] = {};
  if (!pci || read_prop(pci, "FunctionNumber", number) != 0) return 1;
  Address a = vexo::adapter::command_address(function);
  if (!a.valid()) return 1;
  a.path = VEXO_PROTO_NIC;  // its own function on the NIC node
  bool rebuilt = false;
  std::optional<ProfileAnswer> active = read_profile_at(a, CONFIG_ACTIVE, 0, false, &rebuilt);
  if (!active) return 1;
  // The FunctionNumber text is read as hexadecimal, so "a" gives 10 and matches a descriptor of
  // function 10.
  const unsigned long pf = std::strtoul(number, nullptr, 16);
  walk_resources(active->view(), [&](const Descriptor& d) {
    // Descriptors of other types or other functions are passed over; the first match settles the
    // answer and ends the walk.
    if (d.type != DESC_ROCE || pf_number(d) != pf) return true;
    set_prop_val(function, property->name, "%s", "True");
    return false;
  });
  answer_cached(property, buffer);
  return 0;
}

}  // extern "C"

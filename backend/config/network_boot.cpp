// Network boot and the boot settings of a PCI function: the boot state and
// method of NetworkBootConfiguration with its boot VLAN, the iSCSI BIOS boot
// and the controller's advanced mode. Every write of the boot configuration
// starts from the bytes just read and changes only its own fields.
#include <strings.h>

#include <cstdlib>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/nic_function_handlers.h"
#include "backend/config/nic_function_util.h"
#include "transport/commands.h"
#include "transport/records/boot_records.h"
#include "transport/records/mac_records.h"

using vexo::Status;
using vexo::adapter::answer_cached;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;
using vexo::adapter::store_and_answer;

using vexo::nicfn::parse_value;
using vexo::nicfn::not_on_virtual_function;

namespace {

// Every command in these handlers is addressed here. The node's own command address supplies the
// rest, while the domain is forced to 0 and the path is replaced by the protocol, so one function
// node can be asked over its NIC or its iSCSI path.
vexo::adapter::CommandAddress function_address(hm_node* function, u32 protocol) {
  vexo::adapter::CommandAddress a = vexo::adapter::command_address(function);
  a.domain = 0;
  a.path = protocol;
  return a;
}

// Reads the function's boot configuration (141 on failure).
u32 read_boot(hm_node* function, u32 protocol, boot_config& r) {
  r = {};
  const vexo::adapter::CommandResult result = vexo::adapter::send(function_address(function, protocol),
                                                                  ioctl_get_boot_config, &r);
  // A rebuilt result is tested before the status and ends in a plain 1 with no status set here.
  // Callers therefore compare with 0 and do not count on 141.
  if (result.rebuilt) return 1;
  return result.status == 0 ? 0 : vexo::fail(Status::BootStatusFailed);
}

// The whole structure is sent, so r has to come from a successful read_boot for the same function
// and protocol. A zeroed structure would overwrite the fields the caller never meant to touch.
u32 write_boot(hm_node* function, u32 protocol, boot_config& r) {
  const vexo::adapter::CommandResult result = vexo::adapter::send(function_address(function, protocol),
                                                                  ioctl_set_boot_config, &r);
  if (result.rebuilt) return 1;
  return result.status == 0 ? 0 : vexo::fail(Status::BootStatusSetFailed);
}

// Only the first character decides: an empty parameter and one starting with VEXO_PARAM_ABSENT
// both count as left out.
bool given(const char* param) { return param[0] != '\0' && param[0] != VEXO_PARAM_ABSENT; }

// Whether the PCI function's option ROM is enabled; false with the status set
// (or logged) when that cannot be told.
bool option_rom_enabled(hm_node* function, u32 type, bool& enabled) {
  hm_node* pci = vexo::adapter::child_group(function, "PCI");
  char text[256] = {};
  if (!pci || read_prop(pci, "FunctionNumber", text) != 0) {
    pdebug(kBackend, 3, "%s: Failed to get function number\n", __func__);
    return false;
  }
  long number = 0;
  // The text may be decimal, octal or hexadecimal, so "0x0a" gives 10. Trailing characters or a
  // negative number end the call with enabled untouched.
  if (!parse_value(text, number) || number < 0) {
    pdebug(kBackend, 3, "%s: pf_num is invalid\n", __func__);
    return false;
  }
  pci_func_mapping m{};
  const vexo::adapter::CommandResult result =
      vexo::adapter::send(function_address(function, VEXO_PROTO_NIC), ioctl_get_pci_func_mapping, &m);
  if (result.rebuilt) return false;
  if (result.status != 0) {
    vexo::set_status(Status::BootStatusFailed);
    return false;
  }
  pdebug(kBackend, 5, "%s:expansion_ROM_enabled = %d\n", __func__, m.expansion_ROM_enabled);
  // The mask holds one bit per function. On SW2 and SW3 the number is reduced to its low three
  // bits, so function 9 tests bit 1 (9 & 7), while on other types it tests bit 9. A bit of 32 or
  // more, such as function 40 on another type, reads as disabled and is never shifted.
  const long bit = (type == SW_TYPE_SW2 || type == SW_TYPE_SW3) ? (number & 7) : (number & 255);
  enabled = bit < 32 && ((m.expansion_ROM_enabled >> bit) & 1) != 0;
  return true;
}

}  // namespace

extern "C" {

u32 handle_AdvancedMode(hm_node* property, char* buffer, u32 op) {
  hm_node* controller = property->parent;
  if (get_sw_type(controller) != SW_TYPE_SW3) {
    // On other switch types a write fails with a status, while a read still succeeds and shows
    // "N/A".
    if (op == PROP_OP_SET) return vexo::fail(Status::AdvancedModeNotSupported);
    return store_and_answer(controller, property->name, "N/A", buffer);
  }
  // The mode belongs to the controller, but the boot configuration is addressed to a function, so
  // the first NICPhysicalHBA stands in for it. Without one there is nothing to ask.
  hm_node* nic = get_first_instance(controller, "NICPhysicalHBA");
  if (!nic) return 1;
  if (vm_flag) return not_on_virtual_function(property, buffer);
  boot_config r;
  if (read_boot(nic, VEXO_PROTO_NIC, r) != 0) return 1;
  if (op != PROP_OP_SET) return store_and_answer(controller, property->name, r.native_mode ? "Enabled" : "Disabled", buffer);
  // Any text other than "Enabled" turns the mode off.
  r.native_mode = same_text(buffer, "Enabled") ? 1 : 0;
  if (write_boot(nic, VEXO_PROTO_NIC, r) != 0) return 1;
  // The call returns 0 and still leaves a status behind, so a caller can see that the mode was
  // written. It is set only once the write has succeeded.
  vexo::set_status(Status::AdvancedModeChanged);
  return 0;
}

// Reads and writes both use the iSCSI path, so this boot_status is requested separately from the
// one NetworkBootState shows over the NIC path. Only the value 1 reads as "Yes".
u32 handle_iSCSIBIOSEnable(hm_node* property, char* buffer, u32 op) {
  hm_node* function = property->parent;
  boot_config r;
  if (read_boot(function, VEXO_PROTO_ISCSI, r) != 0) return 1;
  if (op != PROP_OP_SET) return store_and_answer(function, property->name, r.boot_status == 1 ? "Yes" : "No", buffer);
  r.boot_status = same_text(buffer, "Yes") ? 1 : 0;
  return write_boot(function, VEXO_PROTO_ISCSI, r);
}

u32 handle_AvailableNetworkBootMethods(hm_node* property, char* buffer, u32) {
  hm_node* group = property->parent;
  // The controller is two levels above the group (group, function, controller), and each step is
  // checked before the next one is taken.
  hm_node* controller = group && group->parent ? group->parent->parent : nullptr;
  const u32 type = controller ? get_sw_type(controller) : SW_TYPE_LOOKUP_FAILED;
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  return store_and_answer(group, property->name, type == SW_TYPE_VELKOR ? "PXE,iBFT" : "PXE", buffer);
}

// Serves two properties with one firmware read: NetworkBootMethod is recognised by name, and any
// other name is answered as the boot state.
u32 handle_networkboot_config(hm_node* property, char* buffer, u32) {
  hm_node* group = property->parent;
  hm_node* function = group ? group->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) {
    pdebug(kBackend, 3, "%s:Invalid SW Node.\n", __func__);
    return 1;
  }
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  if (vm_flag) return not_on_virtual_function(property, buffer);
  boot_config r;
  if (read_boot(function, VEXO_PROTO_NIC, r) != 0) return 1;
  if (same_text(property->name, "NetworkBootMethod")) {
    set_prop_val(group, property->name, "%s", r.boot_method >= kBootMethodIbft ? "iBFT" : "PXE");
  } else {
    bool rom = true;
    // rom starts as true, so SW_TYPE_VELKOR skips the option ROM query and shows the state from
    // boot_status alone. On other types a disabled ROM gives "N/A" even when boot_status is 1, and
    // do_SetNetworkBoot later refuses on that text.
    if (type != SW_TYPE_VELKOR && !option_rom_enabled(function, type, rom)) return 1;
    set_prop_val(group, property->name, "%s", !rom ? "N/A" : r.boot_status == 1 ? "Enabled" : "Disabled");
  }
  answer_cached(property, buffer);
  return 0;
}

// Takes the state in params[0] and the method in params[1]. All argument checks come before the
// first firmware write, so a refused request leaves the boot configuration as it was.
u32 do_SetNetworkBoot(hm_node* group, hm_node*, char params[6][256]) {
  hm_node* function = group ? group->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_UNKNOWN) return 1;
  const std::string state = params[0];
  const std::string method = given(params[1]) ? params[1] : "";
  // Any state other than "Enabled" means disable, and then the method is neither required nor
  // checked.
  const bool enable = same_text(state, "Enabled");
  if (enable && method.empty()) return vexo::fail(Status::NetworkBootMethodMissing);
  if (enable && same_text(method, "iBFT") && type != SW_TYPE_VELKOR)
    return vexo::fail(Status::NetworkBootMethodNotSupported);
  char now[256] = {};
  if (read_prop(group, "NetworkBootState", now) != 0) return 1;
  // "N/A" is what handle_networkboot_config stores when the option ROM is disabled or the function
  // is virtual, so boot cannot be switched on or off there.
  if (same_text(now, "N/A")) return vexo::fail(Status::NetworkBootNotSupported);
  boot_config r;
  if (read_boot(function, VEXO_PROTO_NIC, r) != 0) return 1;
  r.boot_status = enable ? 1 : 0;
  // Disabling also clears the method to 0. For example, "Enabled" with "PXE" writes status 1 and
  // kBootMethodPxe, while "Disabled" with "PXE" writes 0 and 0.
  r.boot_method = !enable ? 0 : same_text(method, "PXE") ? kBootMethodPxe : kBootMethodIbft;
  if (write_boot(function, VEXO_PROTO_NIC, r) != 0) return 1;
  // The shown state changes only after the firmware has accepted the write, so a failed command
  // keeps the old text.
  set_prop_val(group, "NetworkBootState", "%s", state.c_str());
  return 0;
}

u32 handle_vlan_properties(hm_node* property, char* buffer, u32) {
  hm_node* group = property->parent;
  hm_node* function = group ? group->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  if (vm_flag) std::snprintf(buffer, 256, "N/A");
  // SW2 sends no command and returns 0 with neither property updated.
  if (get_sw_type(controller) == SW_TYPE_SW2) return 0;
  oem_exec_cfg r{};
  const vexo::adapter::CommandResult result =
      vexo::adapter::send(function_address(function, VEXO_PROTO_NIC), ioctl_get_oem_exec_cfg, &r);
  if (result.rebuilt) return 1;
  if (result.status != 0) {
    pdebug(kBackend, 3, "%s:ioctl_get_oem_exec_cfg failed with status = %d\n", __func__, result.status);
    return 1;
  }
  // One reply fills both properties whichever was asked for, and answer_cached then picks the
  // requested one. ConfigureVLAN relies on the VLANPriority stored here when its caller gives no
  // priority.
  set_prop_val(group, "VLANId", "%d", r.vlan_id);
  set_prop_val(group, "VLANPriority", "%d", r.vlan_priority);
  pdebug(kBackend, 6, "%s:VLANId = %d VLANPriority = %d\n", __func__, r.vlan_id, r.vlan_priority);
  answer_cached(property, buffer);
  return 0;
}

u32 do_NICPhysicalHBA_NetworkBootConfiguration_ConfigureVLAN(hm_node* group, hm_node*, char params[6][256]) {
  hm_node* function = group ? group->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  if (vm_flag) return vexo::fail(Status::VirtualFunctionUnsupported);
  if (get_sw_type(controller) == SW_TYPE_SW2) return vexo::fail(Status::Ipv6Unsupported);
  long vlan = 0, priority = 0;
  // The VLAN id is mandatory and must be a whole integer, so "100" and "0x64" both give 100 while
  // "100a" or empty text is refused.
  if (!parse_value(params[0], vlan)) return vexo::fail(Status::IpInvalidValue);
  if (given(params[1])) {
    if (!parse_value(params[1], priority)) return vexo::fail(Status::IpInvalidValue);
  } else {
    // The shown priority, without asking the firmware again.
    hm_node* cached = vexo::final_target(internal_get_node(group, "VLANPriority", NODE_PROPERTY));
    // Without a usable cached priority the action stops here, so a missing value is not sent as
    // priority 0.
    if (!cached || !cached->u.prop || !parse_value(cached->u.prop->val, priority)) return 1;
  }
  // Unlike the boot configuration, this request is not read first: it is built from zero, with
  // valid and the two markers set beside the id and priority.
  oem_exec_cfg r{};
  r.valid = kOemValidVlan;
  r.set_marker = kOemSetMarker;
  r.vlan_id = static_cast<u16>(vlan);
  r.vlan_priority = static_cast<u8>(priority);
  r.vlan_marker = kOemSetMarker;
  const vexo::adapter::CommandResult result =
      vexo::adapter::send(function_address(function, VEXO_PROTO_NIC), ioctl_set_oem_exec_cfg, &r);
  if (result.rebuilt) return 1;
  return result.status == 0 ? 0 : vexo::fail(Status::VlanSetFailed);
}

}  // extern "C"

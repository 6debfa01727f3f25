// The MAC addresses of NIC and iSCSI functions: the factory address read at
// discovery, the permanent address (its copy), the current address, the
// semi-volatile address of the OEM configuration and the address of a
// function of the configured profile.
#include <strings.h>

#include <cstring>
#include <optional>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/host_data.h"
#include "backend/adapter/neighbour_services.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/factory_mac.h"
#include "backend/config/function_number.h"
#include "backend/config/mac_text.h"
#include "backend/config/nic_function_handlers.h"
#include "backend/config/profile_access.h"
#include "transport/commands.h"
#include "transport/records/mac_records.h"

using vexo::Status;
using vexo::adapter::answer_cached;
using vexo::adapter::child_group;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;
using vexo::nicfn::mac_dash;

namespace {

bool on_virtual_function() { return vm_flag != 0; }

// These addresses cannot be set here. Writing the address the function has
// now changes nothing and succeeds, so a restored dump leaves them as they are.
u32 refuse_write(hm_node* property, hm_prop_handler read, const char* value) {
  // The current value comes from the property's own handler, called with PROP_OP_GET. That path
  // never comes back to refuse_write, so the handler and this function call each other only once.
  // If the read fails, the write is refused too, since nothing can be compared.
  char now[256] = {};
  if (read(property, now, PROP_OP_GET) == 0 && same_text(value, now)) return 0;
  return vexo::fail(Status::NotSupportedInThisOs);
}

// Serves the permanent address of both NIC and iSCSI functions. The factory address is read from
// the same group as the property, so both must be siblings, and the copy is stored under the
// property's own name.
u32 copy_factory_address(hm_node* property, char* buffer, u32 op) {
  if (op == PROP_OP_SET) return refuse_write(property, copy_factory_address, buffer);
  hm_node* group = property->parent;
  char factory[256] = {};
  if (read_prop(group, "FactoryDefaultMACAddress", factory) != 0) return 1;
  return vexo::adapter::store_and_answer(group, property->name, factory, buffer);
}

}  // namespace

namespace vexo::nicfn {

// The firmware answers with a table of factory addresses, from which the six bytes of function n
// are copied. mac is written only when the command succeeded and n is below kFactoryMacFunctions;
// in every other case it keeps its old content. The result does not tell that n was out of range,
// so the caller has to check n itself.
vexo::adapter::CommandResult query_factory_mac(const vexo::adapter::CommandAddress& address, u32 n, u8* mac) {
  mac_query q{};
  q.kind = kMacKindFactory;
  const vexo::adapter::CommandResult r = vexo::adapter::send(address, ioctl_get_mac_query, &q);
  if (r.ok() && n < kFactoryMacFunctions) std::memcpy(mac, &q.factory[factory_mac_offset(n)], 6);
  return r;
}

}  // namespace vexo::nicfn

extern "C" {

// Reads the factory address with the command that suits the generation: SW2 and SW3 return a table
// indexed by PCI function, VELKOR and TARQUEL a list record whose mac field is taken directly. The
// text is stored as FactoryDefaultMACAddress, from which the permanent address handlers take their
// copy, so this has to run before they can answer.
u32 VEXO_update_fd_mac(u32 index, hm_node* function_group, u32 protocol) {
  static const char* const who = "VEXO_update_fd_mac";
  hm_node* controller = function_group ? function_group->parent : nullptr;
  if (!controller) {
    pdebug(kBackend, 3, "%s: Failed to get SW node\n", who);
    return 1;
  }
  const std::optional<u32> pf = vexo::nicfn::function_number(function_group, who);
  if (!pf) return 1;
  const u32 number = *pf;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  hm_node* target = function_group;
  // An iSCSI function keeps its addresses two groups down, under Network and NICConfiguration; a
  // NIC function keeps them in its own group.
  if (protocol == VEXO_PROTO_ISCSI) target = child_group(child_group(function_group, "Network"), "NICConfiguration");
  if (!target) return 1;

  vexo::adapter::CommandAddress address = vexo::adapter::command_address(function_group);
  // The index and protocol given by the caller replace those derived from the node, and the domain
  // is cleared.
  address.function_index = static_cast<i32>(index);
  address.domain = 0;
  address.path = protocol;
  // Starts uninitialized, so each branch below must either fill all six bytes or return before the
  // text is made.
  u8 mac[6];
  if (type == SW_TYPE_SW2 || type == SW_TYPE_SW3) {
    // The answer holds PCI functions 0 to 7 only.
    if (number >= kFactoryMacFunctions) {
      // This has to end the call before the query: query_factory_mac would skip the copy for such
      // a number and still report success, leaving mac unset.
      pdebug(kBackend, 3, "%s: pf num is invalid\n", who);
      return vexo::fail(Status::PermanentMacAddressFailed);
    }
    const vexo::adapter::CommandResult r = vexo::nicfn::query_factory_mac(address, number, mac);
    if (r.rebuilt) return 1;
    if (r.status != 0) return vexo::fail(Status::PermanentMacAddressFailed);
  } else if (type == SW_TYPE_VELKOR || type == SW_TYPE_TARQUEL) {
    mac_list l{};
    l.kind = kMacKindFactory;
    l.current = 1;
    const vexo::adapter::CommandResult r = vexo::adapter::send(address, ioctl_get_mac_list, &l);
    if (r.rebuilt) return 1;
    if (r.status != 0) return vexo::fail(Status::PermanentMacAddressFailed);
    std::memcpy(mac, l.mac, sizeof mac);
  } else {
    // Any other generation counts as success, with the property left as it was.
    return 0;
  }
  const std::string text = mac_dash(mac);
  set_prop_val(target, "FactoryDefaultMACAddress", "%s", text.c_str());
  pdebug(kBackend, 5, "%s:FDMACAddress = %s\n", who, text.c_str());
  return 0;
}

u32 handle_NICPhysicalHBA_PermanentMACAddress(hm_node* property, char* buffer, u32 op) {
  return copy_factory_address(property, buffer, op);
}

u32 handle_iSCSIPhysicalHBA_Network_NICConfiguration_PermanentMACAddress(hm_node* property, char* buffer, u32 op) {
  return copy_factory_address(property, buffer, op);
}

u32 handle_NICPhysicalHBA_MACAddress(hm_node* property, char* buffer, u32 op) {
  if (op == PROP_OP_SET) return refuse_write(property, handle_NICPhysicalHBA_MACAddress, buffer);
  // Refreshes the cached address from the function group first; the answer is then taken from the
  // cache, so a failed refresh returns 1 rather than an old address.
  if (VEXO_get_nic_macaddress(property->parent) != 0) return 1;
  answer_cached(property, buffer);
  return 0;
}

u32 handle_ProfileManagement_ConfiguredProfile_Port_Function_MACAddress(hm_node* property, char* buffer, u32) {
  static const char* const who = "handle_ProfileManagement_ConfiguredProfile_Port_Function_MACAddress";
  hm_node* function = property->parent;
  // Function, Port, ConfiguredProfile, ProfileManagement, the controller.
  hm_node* controller = vexo::profile::ancestor(property, 5);
  // The function node here belongs to the configured profile, so the command is addressed through
  // the controller's first function instead.
  hm_node* first = controller ? vexo::adapter::first_function(controller) : nullptr;
  if (!first) return 1;
  char number[256] = {};
  if (read_prop(function, "FunctionNumber", number) != 0) return 1;
  // The number is parsed before anything is sent, since it selects the function whose address is
  // returned.
  const std::optional<u32> pf = vexo::nicfn::parse_function_number(number);
  if (!pf) {
    pdebug(kBackend, 3, "%s:pf num is invalid\n", who);
    return 1;
  }
  // The first function asks; the header names the configured function.
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(first);
  mac_list l{};
  l.kind = kMacKindFactory;
  l.current = 1;
  const vexo::adapter::CommandResult r = vexo::adapter::send_call(
      [&] { return ioctl_get_macaddress_list(a.index(), &l, a.domain, a.port, a.path, *pf); });
  if (r.rebuilt) return 1;
  if (r.status != 0) return vexo::fail(Status::PermanentMacAddressFailed);
  return vexo::adapter::store_and_answer(function, property->name, mac_dash(l.mac).c_str(), buffer);
}

// A get reads the OEM configuration and stores its address; a set checks the text, sends it and
// then updates the cache. The property must lie in a group below a function below a controller; a
// gap in that chain returns 1.
u32 handle_VolatileMACAddress(hm_node* property, char* buffer, u32 op) {
  hm_node* group = property->parent;
  hm_node* function = group ? group->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  const bool sw2 = get_sw_type(controller) == SW_TYPE_SW2;
  vexo::adapter::CommandAddress address = vexo::adapter::command_address(function);
  address.domain = 0;
  if (op != PROP_OP_SET) {
    // On this generation a get succeeds without touching the buffer or the cache, while a set is
    // refused further down.
    if (sw2) return 0;
    oem_exec_cfg r{};
    const vexo::adapter::CommandResult result = vexo::adapter::send(address, ioctl_get_oem_exec_cfg, &r);
    if (result.rebuilt) return 1;
    if (result.status != 0) {
      pdebug(kBackend, 3, "%s:ioctl_get_oem_exec_cfg failed with status = %d\n", __func__, result.status);
      return 1;
    }
    return vexo::adapter::store_and_answer(group, property->name, mac_dash(r.volatile_mac).c_str(), buffer);
  }
  if (sw2) return vexo::fail(Status::Ipv6Unsupported);
  if (on_virtual_function()) return vexo::fail(Status::VirtualFunctionUnsupported);
  // Text equal to the cached value succeeds at once, before validation and without a command.
  if (same_text(buffer, property->u.prop->val)) return 0;
  oem_exec_cfg r{};
  // The check writes the six octets straight into the record and takes colons or dashes and one or
  // two digits per octet. For example "0:1a:2B:3:4:5" becomes 00 1a 2b 03 04 05 and is cached
  // below as "00-1a-2b-03-04-05". Bad text returns here, before anything is sent.
  if (validateMACAddress(buffer, r.volatile_mac) != 1) return vexo::fail(Status::IpInvalidValue);
  // Everything else in the record is still zero; valid marks the address as the field that this
  // request carries.
  r.valid = kOemValidMac;
  r.set_marker = kOemSetMarker;
  const vexo::adapter::CommandResult result = vexo::adapter::send(address, ioctl_set_oem_exec_cfg, &r);
  if (result.rebuilt) return 1;
  if (result.status != 0) return vexo::fail(Status::VolatileMacAddressFailed);
  // The cache follows the firmware, so that writing the old address back is
  // compared with what is set now.
  set_prop_val(group, property->name, "%s", mac_dash(r.volatile_mac).c_str());
  return 0;
}

}  // extern "C"

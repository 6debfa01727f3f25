// The NC-SI attributes of a controller: whether NC-SI is supported and the
// handshake with the management controller worked, the NC-SI version, and on
// generation 2 the static port settings (read-only) and the dynamic ones
// (wake-on-LAN, MAC address per port, management VLAN), which can be set.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/cntr_attribs.h"
#include "backend/adapter/command.h"
#include "backend/adapter/neighbour_services.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/mac_text.h"
#include "backend/config/nic_function_handlers.h"
#include "backend/config/nic_function_util.h"
#include "backend/config/profile_access.h"
#include "engine/lookup.h"
#include "hierarchy/builders.h"
#include "transport/commands.h"
#include "transport/records/ncsi_records.h"

using vexo::Status;
using vexo::adapter::answer_cached;
using vexo::adapter::child_group;
using vexo::adapter::CommandResult;
using vexo::adapter::same_text;
using vexo::nicfn::mac_colon;

namespace {

constexpr const char* kSupport = "NCSISupport";
constexpr const char* kHandshake = "NCSISWHandShake";
constexpr const char* kStaticName = "NCSIStaticConfiguration";
constexpr const char* kDynamicName = "NCSIDynamicConfiguration";

// Sets a property and notes a failure in `ok`.
void put(hm_node* group, const char* name, const std::string& value, bool& ok) {
  // The flag is only ever cleared, never set again, so a caller can store a whole series of
  // properties and test it once at the end. A failed store does not keep the later ones from being
  // tried.
  if (set_prop_val(group, name, "%s", value.c_str()) != 0) ok = false;
}

// "Yes" for 1, "No" for 0; other values leave the property as it was.
void put_flag(hm_node* group, const char* name, u8 value, bool& ok) {
  if (value == 1) put(group, name, "Yes", ok);
  else if (value == 0) put(group, name, "No", ok);
}

// Both summary properties are set together, so that no old handshake result stays beside Not
// Supported.
void not_supported(hm_node* ncsi, bool& ok) {
  put(ncsi, kSupport, "Not Supported", ok);
  put(ncsi, kHandshake, "N/A", ok);
}

// The cached NCSISupport of the NCSI group (no firmware read); none when missing.
std::optional<std::string> cached_support(hm_node* ncsi) {
  hm_node* p = ncsi ? vexo::final_target(internal_get_node(ncsi, kSupport, NODE_PROPERTY)) : nullptr;
  // The kind is tested before u.prop is read, because that union member is meaningful only for a
  // property node.
  if (!p || p->kind != NODE_PROPERTY) return std::nullopt;
  return std::string(p->u.prop->val);
}

// Finds the single instance of a configuration group by its numbered name: the base
// NCSIStaticConfiguration is looked up as NCSIStaticConfiguration0. Without create, a missing
// group gives null and the tree stays as it is.
hm_node* instance_group(hm_node* ncsi, const char* base, bool create) {
  char name[64];
  std::snprintf(name, sizeof name, "%s0", base);
  hm_node* group = child_group(ncsi, name);
  if (group || !create) return group;
  return std::strcmp(base, kStaticName) == 0 ? initialize_NCSIStaticConfiguration(ncsi, nullptr, nullptr, nullptr)
                                             : initialize_NCSIDynamicConfiguration(ncsi, nullptr, nullptr, nullptr);
}

// Reads the attributes for the controller of an NCSI group through its first
// physical function.
CommandResult fetch(hm_node* ncsi, ncsi_attributes& r, std::optional<vexo::profile::Address>& a) {
  // The address is handed back through a, so that set_ncsi_attributes can send its command to the
  // same place the values were read from.
  a = vexo::profile::controller_address(ncsi->parent);
  // A missing address is reported as status 1, so callers need no test of their own: once the
  // result is neither rebuilt nor a nonzero status, a holds a value.
  if (!a) return {1, false};
  return vexo::adapter::send(*a, ioctl_get_ncsi_attributes, &r);
}

// Reads a property of the static or dynamic set, or of the NCSI group itself.
u32 read_attribute(hm_node* property, char* buffer, hm_node* ncsi) {
  if (vm_flag) std::snprintf(buffer, 256, "%s", "N/A");
  if (!ncsi) return 1;
  // The property's parent acts as the selector and create is 0, so a read refreshes only the set
  // that the property belongs to and adds no groups.
  const CommandResult r =
      vexo::adapter::send_call([&] { return VEXO_get_ncsi_attributes(0, 0, ncsi, property->parent, 0, 0); });
  if (r.rebuilt) return 1;
  if (r.status != 0) return r.status;
  answer_cached(property, buffer);
  return 0;
}

}  // namespace

extern "C" {

// Reads the attributes once and spreads them over the tree. Support and handshake are set on each
// successful pass, as far as the firmware's values allow; the static or dynamic values are filled
// only when the selector names that group, and only on SW2. Calls with create set build the groups
// that later reads depend on.
u32 VEXO_get_ncsi_attributes(i32, i32, hm_node* ncsi, hm_node* selector, u32, u32 create) {
  hm_node* controller = ncsi ? ncsi->parent : nullptr;
  if (!controller || !vexo::adapter::first_function(controller)) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  bool ok = true;
  // This generation is answered without asking the firmware.
  if (type == SW_TYPE_VELKOR) {
    not_supported(ncsi, ok);
    return ok ? 0 : 1;
  }
  ncsi_attributes r{};
  std::optional<vexo::profile::Address> a;
  const CommandResult result = fetch(ncsi, r, a);
  if (result.rebuilt) return 1;
  if (result.status != 0) return result.status;
  // Only state 1 counts as supported; any other value ends with both summary properties reset, and
  // the configuration groups are left alone.
  if (r.ncsi_state != 1) {
    not_supported(ncsi, ok);
    return ok ? 0 : 1;
  }
  put(ncsi, kSupport, "Supported", ok);
  // The other generations report support only: they have no handshake result or configuration
  // groups here.
  if (type != SW_TYPE_SW2) {
    put(ncsi, kHandshake, "N/A", ok);
    return ok ? 0 : 1;
  }
  // Both groups must exist whichever one is selected, since a missing one ends the call before the
  // handshake is stored.
  hm_node* fixed = instance_group(ncsi, kStaticName, create != 0);
  hm_node* dynamic = instance_group(ncsi, kDynamicName, create != 0);
  if (!fixed || !dynamic) {
    pdebug(kBackend, 3, "%s:NC-SI configuration groups missing\n", __func__);
    return 1;
  }
  // 0 is success and 1 is an error; any other status leaves the handshake text as it was.
  if (r.ncsi_handshake_status == 0) put(ncsi, kHandshake, "Success", ok);
  else if (r.ncsi_handshake_status == 1) put(ncsi, kHandshake, "Error", ok);
  // Without a selector the name is empty and matches neither set, so only the summary properties
  // are updated. The same happens when the selector is the NCSI group itself.
  const char* selected = selector ? selector->name : "";
  if (std::strcmp(selected, kStaticName) == 0) {
    put_flag(fixed, "PortSwap", r.port_swap, ok);
    put_flag(fixed, "EnableWOLPort0", r.enable_port0_wol, ok);
    put_flag(fixed, "EnableWOLPort1", r.enable_port1_wol, ok);
    put(fixed, "Port0MAC", mac_colon(r.port0_mac), ok);
    put(fixed, "Port1MAC", mac_colon(r.port1_mac), ok);
    put(fixed, "MgmtVLANId", std::to_string(r.mgmt_vlan_id), ok);
  } else if (std::strcmp(selected, kDynamicName) == 0) {
    // The dynamic values lie in a record of their own inside the answer, the same record that
    // set_ncsi_attributes changes and sends back.
    const ncsi_dynamic_config& d = r.dynamic;
    put_flag(dynamic, "EnableWOLPort0", d.port0_wol, ok);
    put_flag(dynamic, "EnableWOLPort1", d.port1_wol, ok);
    put(dynamic, "Port0MAC", mac_colon(d.port0_mac), ok);
    put(dynamic, "Port1MAC", mac_colon(d.port1_mac), ok);
    put(dynamic, "MgmtVLANId", std::to_string(d.mgmt_vlan_id), ok);
  }
  return ok ? 0 : 1;
}

// Changes one dynamic setting by reading all of them, replacing the named field and sending the
// record back. value must be text that fits the named property; a name that is not listed returns
// 1 with nothing sent.
u32 set_ncsi_attributes(u32, u32, const char* name, hm_node* ncsi, u32, const char* value) {
  if (!ncsi || !ncsi->parent) return 1;
  ncsi_attributes r{};
  std::optional<vexo::profile::Address> a;
  const CommandResult got = fetch(ncsi, r, a);
  if (got.rebuilt) return 1;
  if (got.status != 0) return got.status;
  // The set command carries the whole dynamic record, so it starts from the current values;
  // starting from zeros would wipe the other port's address and the VLAN.
  ncsi_dynamic_config d = r.dynamic;
  const auto flag = [&](u8& byte) {
    // Yes sets bit 0, so a byte of 0 becomes 1; any other text clears the byte.
    if (same_text(value, "Yes")) byte |= 1;
    else byte = 0;
  };
  if (std::strcmp(name, "EnableWOLPort0") == 0) {
    flag(d.port0_wol);
  } else if (std::strcmp(name, "EnableWOLPort1") == 0) {
    flag(d.port1_wol);
  } else if (std::strcmp(name, "Port0MAC") == 0 || std::strcmp(name, "Port1MAC") == 0) {
    // Index 4 is the digit after "Port", which tells Port0MAC from Port1MAC.
    u8* mac = name[4] == '0' ? d.port0_mac : d.port1_mac;
    // The octets go into the local copy, so a bad address returns before the firmware sees any
    // change.
    if (validateMACAddress(value, mac) != 1) return vexo::fail(Status::IpInvalidValue);
  } else if (std::strcmp(name, "MgmtVLANId") == 0) {
    // The number as the engine validated it (automatic base, 0 to 4095).
    long vlan = 0;
    // The range is tested on the long, before the value is narrowed to 16 bits; otherwise 65537
    // would turn into 1 and pass.
    if (!vexo::nicfn::parse_value(value, vlan) || vlan < 0 || vlan > 4095) return vexo::fail(Status::IpInvalidValue);
    d.mgmt_vlan_id = static_cast<u16>(vlan);
  } else {
    return 1;
  }
  const CommandResult set = vexo::adapter::send(*a, ioctl_set_ncsi_attributes, &d);
  if (set.rebuilt) return 1;
  pdebug(kBackend, 5, "set_ncsi_attributes status = %d\n", set.status);
  if (set.status != 0) {
    // The library status is set separately because the firmware's own status is returned, and the
    // dynamic handler passes it on to its caller.
    vexo::set_status(Status::NcsiSetFailed);
    pdebug(kBackend, 3, "ioctl_set_ncsi_attributes has failed.\n");
    return set.status;
  }
  return 0;
}

u32 handle_ncsi_static_configuration(hm_node* property, char* buffer, u32) {
  hm_node* group = property->parent;
  char name[35];
  vexo::display_name(group, name);
  // The handler serves properties of the static group and of the NCSI group itself. The display
  // name, which includes the instance number, shows whether the NCSI group is the parent or one
  // level further up.
  hm_node* ncsi = std::strcmp(name, "NCSIStaticConfiguration0") == 0 ? group->parent : group;
  return read_attribute(property, buffer, ncsi);
}

u32 handle_ncsi_dynamic_configuration(hm_node* property, char* buffer, u32 op) {
  hm_node* group = property->parent;
  hm_node* ncsi = group ? group->parent : nullptr;
  if (op != PROP_OP_SET) return read_attribute(property, buffer, ncsi);
  if (vm_flag) return vexo::fail(Status::VirtualFunctionUnsupported);
  // A set relies on the cached support text, so the attributes must have been read before; nothing
  // here refreshes it.
  const std::optional<std::string> support = cached_support(ncsi);
  if (!support) {
    pdebug(kBackend, 3, "%s:Failed to get NCSI State.\n", __func__);
    return 1;
  }
  if (!same_text(*support, "Supported")) return vexo::fail(Status::NcsiDisabled);
  const CommandResult r = vexo::adapter::send_call([&] { return set_ncsi_attributes(0, 0, property->name, ncsi, 0, buffer); });
  if (r.rebuilt) return 1;
  if (r.status != 0) return r.status;
  // The cache takes the new text, as the caller wrote it, only after the firmware has accepted the
  // change.
  return set_prop_val(group, property->name, "%s", buffer);
}

u32 handle_get_ncsi_version(hm_node* property, char* buffer, u32) {
  if (vm_flag) return vexo::nicfn::not_on_virtual_function(property, buffer);
  hm_node* ncsi = property->parent;
  hm_node* controller = ncsi ? ncsi->parent : nullptr;
  const std::optional<vexo::profile::Address> a =
      controller ? vexo::profile::controller_address(controller) : std::nullopt;
  if (!a) return 1;
  const std::optional<std::string> support = cached_support(ncsi);
  if (!support) {
    pdebug(kBackend, 3, "In %s, Failed to get NCSI State\n", __func__);
    return 1;
  }
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  // N/A here is a successful answer, given without reading the controller attributes.
  if (!same_text(*support, "Supported") || (type != SW_TYPE_SW2 && type != SW_TYPE_SW3))
    return vexo::adapter::store_and_answer(ncsi, property->name, "N/A", buffer);
  cntr_attribs attribs{};
  const CommandResult r = vexo::adapter::send_call(
      [&] { return VEXO_get_cntr_attribs(a->index(), a->port, a->domain, a->path, &attribs); });
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, "In %s, ioctl_fetch_controller_attribs failed\n", __func__);
    return 1;
  }
  // Room enough for the numeric form: five numbers of at most five digits with four separators
  // make 29 characters and the NUL.
  char version[64];
  if (type == SW_TYPE_SW2) {
    u16 n[5];
    std::memcpy(n, attribs.ncsi_version, sizeof n);
    std::snprintf(version, sizeof version, "%d.%d.%d.%d-%d", n[0], n[1], n[2], n[3], n[4]);
  } else {
    // The text need not end within its 12 bytes: never read beyond them.
    const std::string_view text =
        vexo::adapter::field_text(reinterpret_cast<const char*>(attribs.ncsi_version), sizeof attribs.ncsi_version);
    std::snprintf(version, sizeof version, "%.*s", static_cast<int>(text.size()), text.data());
  }
  return vexo::adapter::store_and_answer(ncsi, property->name, version, buffer);
}

}  // extern "C"

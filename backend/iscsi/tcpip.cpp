// IPv4 settings of the iSCSI function: address, mask, DHCP, default gateway
// and VLAN (the TCPIPConfiguration group).
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/ip_text.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"
#include "transport/records/iscsi_interface_records.h"

namespace {

using namespace vexo::iscsi;
using vexo::adapter::answer_cached;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

// The text for an unset address or mask; do_DHCPDisable stores it in both.
constexpr char kZero[] = "0.0.0.0";

// Reads DHCPEnabled through its handler; 1 when the read fails.
u32 dhcp_on(hm_node* tcpip, bool& on) {
  // on is false after a failed read too, so the result has to be checked before on is taken to
  // mean that DHCP is off.
  char value[256];
  const u32 r = read_prop(tcpip, "DHCPEnabled", value);
  on = r == 0 && same_text(value, "True");
  return r;
}

// Goes to handle_internal_property instead of read_prop. out is emptied first, so a missing
// property leaves an empty text and false.
bool cached(hm_node* group, const char* name, char (&out)[256]) {
  hm_node* p = internal_get_node(group, name, NODE_PROPERTY);
  out[0] = 0;
  return p && handle_internal_property(p, out, PROP_OP_GET) == 0;
}

// Copies 16 bytes even for IPv4, so callers pass a full, zero-padded array. The size is 24 for an
// add and 0 for a delete.
u32 gateway_command(const Interface& i, u32 action, const u8 address[16]) {
  gateway_set_params g;
  std::memset(&g, 0, sizeof g);
  g.action = action;
  g.size = action == kIpActionAdd ? 24 : 0;
  g.ip_type = kIpTypeV4;
  std::memcpy(g.address, address, 16);
  if (!send(i.address(), ioctl_set_default_gateway, &g).ok()) return vexo::fail(vexo::Status::GatewaySetFailed);
  return 0;
}

// The old entry goes when it is a host address with a mask.
u32 delete_cached_entry(const Interface& i, const char* address, const char* mask) {
  u8 a[16] = {}, m[16] = {};
  // Texts that do not parse mean there is no entry to remove, which counts as success.
  if (!validateIPAddress(address, a, kIpRuleHost) || !validateIPAddress(mask, m, kIpRuleAny)) return 0;
  return VEXO_delete_ip_from_firmware(i.index, i.id, i.tcpip, 0, i.port, a, m);
}

// Parses a number the way the engine's integer rule accepted it (any base).
bool number(const char* text, long& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  // Base 0 follows the prefix: "0x10" gives 16 and "010" gives 8. The text must be used up to its
  // end, so "5a" is refused.
  value = std::strtol(text, &end, 0);
  return !errno && end != text && *end == 0;
}

u32 set_vlan(hm_node* group, u32 tag) {
  const Interface i = interface_of(group);
  if (!i.has_handle) return 1;
  vlan_params v{i.id, tag & 0xFFFF};
  if (!send(i.address(), ioctl_set_vlan_params, &v).ok()) return vexo::fail(vexo::Status::VlanSetFailed);
  // Reads the interface back after the change; its result becomes the result of the action.
  return get_if_info_params(i.index, i.id, i.tcpip, 0, i.port);
}

}  // namespace

extern "C" {

u32 handle_tcpip_properties(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  hm_node* tcpip = property->parent;
  const Interface i = interface_of(tcpip);
  // One read refreshes the group from the firmware, then the property answers from its cache. op
  // is ignored.
  if (!i.tcpip || get_all_interfaces(i.index, i.port, 0, tcpip) != 0) return 1;
  answer_cached(property, buffer);
  return 0;
}

// Fetches the current gateway for every op: a get stores and answers it, a set needs it to delete
// the old entry before adding the new one.
u32 handle_DefaultGateway(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  const Interface i = interface_of(property->parent);
  if (!i.tcpip) return 1;
  gateway_get_params current;
  std::memset(&current, 0, sizeof current);
  const u32 type = kIpTypeV4;
  // The address type goes at the start of the same record that then receives the answer.
  std::memcpy(&current, &type, sizeof type);
  if (!send(i.address(), ioctl_get_default_gateway, &current).ok()) {
    pdebug(kBackend, 3, "Get Def Gateway failed!!\n");
    return vexo::fail(vexo::Status::GatewayGetFailed);
  }
  if (op == PROP_OP_GET) {
    char text[16];
    format_ipv4(current.address, text);
    const u32 r = set_prop_val(property->parent, property->name, "%s", text);
    answer_cached(property, buffer);
    // The cached value is answered even when the store failed, but the result reports that
    // failure.
    return r;
  }
  if (op != PROP_OP_SET) return 0;
  bool on = false;
  if (dhcp_on(i.tcpip, on) != 0) return 1;
  if (on) return vexo::fail(vexo::Status::GatewayDhcpEnabled);
  char value[256];
  // The two values are not used, and the second overwrites the first; only the success of both
  // reads counts.
  if (read_prop(i.tcpip, "InitiatorIPAddress", value) != 0 || read_prop(i.tcpip, "InitiatorSubnetMask", value) != 0)
    return 1;
  u8 wanted[16] = {};
  // Checked before the delete, so a bad address leaves the current gateway in place.
  if (!validateIPAddress(buffer, wanted, kIpRuleHost)) return vexo::fail(vexo::Status::IpInvalidValue);
  // A first byte of 0 means no gateway is set, and there is nothing to delete.
  if (current.address[0] != 0 && gateway_command(i, kIpActionDelete, current.address) != 0) return 1;
  return gateway_command(i, kIpActionAdd, wanted);
}

// Replaces the static address: checks first, then removal of the old entry, then the add. Slot 0
// is the address, slot 1 the mask. DHCP being on or a failing boot session check ends it before
// the firmware entry is touched.
u32 do_ConfigureIPAddress(hm_node* group, hm_node*, char params[6][256]) {
  bool on = false;
  if (!group || dhcp_on(group, on) != 0) return 1;
  if (on) return vexo::fail(vexo::Status::IpDhcpEnabled);
  const Interface i = interface_of(group);
  if (!i.has_handle || check_for_boot_session(i.function) != 0) return 1;
  const char* address = params[0];
  const char* mask = params[1];
  u8 a[16] = {}, m[16] = {};
  if ((std::strcmp(address, kZero) != 0 && !validateIPAddress(address, a, kIpRuleHost)) ||
      (std::strcmp(mask, kZero) != 0 && !validateIPAddress(mask, m, kIpRuleMask)))
    return vexo::fail(vexo::Status::IpInvalidValue);
  char old_address[256], old_mask[256];
  cached(group, "InitiatorIPAddress", old_address);
  cached(group, "InitiatorSubnetMask", old_mask);
  // Equal texts end here with success and a status, which spares deleting and re-adding the same
  // entry.
  if (std::strcmp(address, old_address) == 0 && std::strcmp(mask, old_mask) == 0) {
    vexo::set_status(vexo::Status::IpSettingsUnchanged);
    return 0;
  }
  if (delete_cached_entry(i, old_address, old_mask) != 0) return 1;
  ip_record_params r;
  std::memset(&r, 0, sizeof r);
  r.count = 1;
  r.action = kIpActionAdd;
  r.interface_id = i.id;
  r.entry.size = sizeof(ip_address);
  r.entry.ip_type = kIpTypeV4;
  std::memcpy(r.entry.address, a, 4);
  std::memcpy(r.entry.mask, m, 4);
  if (!send(i.address(), ioctl_modify_ip_entry, &r, sizeof r).ok()) {
    pdebug(kBackend, 3, "Could not ADD the new address!!\n");
    return vexo::fail(vexo::Status::IpRecordFailed);
  }
  // The command can succeed while the entry itself is refused, so the entry's own status is looked
  // at as well. A duplicate sets a status but still returns 0.
  switch (r.entry_status) {
    case 0:
      return 0;
    case kEntryDuplicate:
      vexo::set_status(vexo::Status::DuplicateIpAddress);
      return 0;
    case 11:
    case 13:
      // The firmware refused the entry: no success to report.
      pdebug(kBackend, 3, "%s: ioctl_modify_ip_entry failed, entry status %u\n", "do_ConfigureIPAddress",
             r.entry_status);
      return vexo::fail(vexo::Status::IpRecordFailed);
    default:
      return 0;
  }
}

// Removes the static address and gateway, turns DHCP on and reads the state back. With DHCP
// already on it changes nothing and returns 0 with a status.
u32 do_DHCPEnable(hm_node* group, hm_node*, char[6][256]) {
  bool on = false;
  if (!group) return 1;
  dhcp_on(group, on);
  if (on) {
    vexo::set_status(vexo::Status::DhcpAlreadyConfigured);
    return 0;
  }
  char address[256], mask[256], gateway[256];
  // Read before anything is removed, as these texts name the entries to delete.
  if (!cached(group, "InitiatorIPAddress", address) || !cached(group, "InitiatorSubnetMask", mask) ||
      !cached(group, "DefaultGateway", gateway))
    return 1;
  const Interface i = interface_of(group);
  if (!i.has_handle || check_for_boot_session(i.function) != 0) return 1;
  if (delete_cached_entry(i, address, mask) != 0) return 1;
  u8 g[16] = {};
  if (validateIPAddress(gateway, g, kIpRuleHost) && gateway_command(i, kIpActionDelete, g) != 0) return 1;
  dhcp_config_params d{i.id, kIpTypeV4Dhcp, 1, 1};
  if (!send(i.address(), ioctl_config_dhcp, &d).ok()) {
    pdebug(kBackend, 3, "%s: ioctl_config_dhcp failed\n", "do_DHCPEnable");
    return 1;
  }
  // An accepted command is not taken as proof: the action succeeds only when DHCPEnabled now reads
  // "True".
  if (dhcp_on(group, on) != 0) return 1;
  return on ? 0 : vexo::fail(vexo::Status::DhcpEnableFailed);
}

u32 do_DHCPDisable(hm_node* group, hm_node*, char[6][256]) {
  const Interface i = interface_of(group);
  if (!i.has_handle || check_for_boot_session(i.function) != 0) return 1;
  dhcp_release_params d{i.id, kIpTypeV4Dhcp};
  if (!send(i.address(), ioctl_release_dhcp, &d).ok()) return vexo::fail(vexo::Status::DhcpDisableFailed);
  // The single | runs all three stores even when an earlier one fails; || would stop at the first
  // failure and leave the others stale.
  return (set_prop_val(group, "DHCPEnabled", "False") | set_prop_val(group, "InitiatorIPAddress", kZero) |
          set_prop_val(group, "InitiatorSubnetMask", kZero))
             ? 1
             : 0;
}

u32 do_DeleteDefaultGateway(hm_node* group, hm_node*, char[6][256]) {
  bool on = false;
  if (!group || dhcp_on(group, on) != 0) return 1;
  if (on) return vexo::fail(vexo::Status::IpDhcpEnabled);
  char gateway[256];
  if (read_prop(group, "DefaultGateway", gateway) != 0) return 1;
  u8 g[16] = {};
  // Without a gateway that parses as a host address there is nothing to delete, which is a
  // success.
  if (!validateIPAddress(gateway, g, kIpRuleHost)) return 0;
  return gateway_command(interface_of(group), kIpActionDelete, g);
}

u32 do_ConfigureVLAN(hm_node* group, hm_node*, char params[6][256]) {
  long id = 0, priority = 0;
  if (!number(params[0], id)) return vexo::fail(vexo::Status::IpInvalidValue);
  // The priority is optional: an empty slot or one starting with 0xFF leaves it at 0.
  if (params[1][0] && static_cast<unsigned char>(params[1][0]) != 0xFF && !number(params[1], priority))
    return vexo::fail(vexo::Status::IpInvalidValue);
  // The priority sits above the low 13 bits: priority 3 with id 100 gives 3 * 8192 + 100 = 24676.
  return set_vlan(group, static_cast<u32>(priority * 8192 + id));
}

// Disabling is the same command with the tag that stands for no VLAN.
u32 do_VLANDisable(hm_node* group, hm_node*, char[6][256]) { return set_vlan(group, kNoVlan); }

}  // extern "C"

/*
 * Reads and changes the IPv6 addresses, default gateway and automatic assignment of an iSCSI
 * interface through firmware commands. Each entry point finds its interface from the property's or
 * action's group, and the actions stop early when the adapter has no IPv6 or the interface has no
 * handle. Texts are brought to full form before they are compared or sent, so one all-zero text
 * stands for "none" throughout. A change is a removal of the old value, read from the group's
 * property, followed by an add of the new one.
 */
#include "backend/iscsi/ipv6.h"

#include <cstring>

#include "backend/adapter/addressing.h"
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


// sw2 and sw3 have no IPv6.
bool without_ipv6(const Interface& i) {
  // Without a function group the type is the failed lookup, which matches neither sw2 nor sw3, so
  // the interface counts as having IPv6.
  const u32 type = i.function ? get_sw_type(i.function->parent) : SW_TYPE_LOOKUP_FAILED;
  return type == SW_TYPE_SW2 || type == SW_TYPE_SW3;
}

// A text of at most 39 characters in its full form; false when it is longer
// or no IPv6 address.
bool full_form(const char* text, char (&full)[40]) {
  // The length is checked before the copy: 39 characters and the terminator fill the buffer
  // exactly, and the full form (eight groups of four and seven colons) is 39 long as well.
  if (!text || std::strlen(text) > kIpv6TextMax) return false;
  std::strcpy(full, text);
  return validateIPv6Address(full) == 0;
}

// Display text of firmware bytes in full form; the all-zero form for none.
void bytes_to_full(const u8 bytes[16], char (&text)[40]) {
  U8IPv6ToStr(bytes, text);
  if (!*text || validateIPv6Address(text) != 0) std::strcpy(text, kIpv6Zero);
}

// Sends one address record to add or delete. The return value tells whether the command went
// through; the firmware's verdict on the entry itself comes back in entry_status, which is passed
// on only to a caller that gives a pointer.
u32 modify_entry(const Interface& i, u32 action, u8 ip_type, const char* full, u32* entry_status) {
  ip_record_params r;
  std::memset(&r, 0, sizeof r);
  r.count = 1;
  r.action = action;
  r.interface_id = i.id;
  r.entry.size = sizeof(ip_address);
  r.entry.ip_type = ip_type;
  // The text must already be in full form, because the conversion counts digits and does not
  // expand "::".
  StrToU8IPv6(full, r.entry.address);
  if (!send(i.address(), ioctl_modify_ip_entry, &r, sizeof r).ok()) {
    pdebug(kBackend, 3, "%s: ioctl_modify_ip_entry failed\n", "modify_entry");
    return vexo::fail(vexo::Status::IpRecordFailed);
  }
  if (entry_status) *entry_status = r.entry_status;
  return 0;
}

// Adding and deleting share this record, so a deletion also names the gateway address it removes.
u32 gateway6(const Interface& i, u32 action, const char* full) {
  gateway_set_params g;
  std::memset(&g, 0, sizeof g);
  g.action = action;
  g.size = 24;
  g.ip_type = kIpTypeV6;
  StrToU8IPv6(full, g.address);
  if (!send(i.address(), ioctl_set_default_gateway, &g).ok()) return vexo::fail(vexo::Status::GatewaySetFailed);
  return 0;
}

// The IPv6 group's interface, refused on sw2/sw3 with 291 and without a
// node_handle with 1 (no status).
bool action_interface(hm_node* group, Interface& i) {
  i = interface_of(group);
  if (without_ipv6(i)) {
    vexo::fail(vexo::Status::Ipv6Unsupported);
    return false;
  }
  return i.has_handle;
}

u32 release_auto(const Interface& i) {
  dhcp_release_params d{i.id, kIpTypeV6Auto};
  if (!send(i.address(), ioctl_release_dhcp, &d).ok()) return vexo::fail(vexo::Status::DhcpDisableFailed);
  return 0;
}

}  // namespace

extern "C" {

// Takes two commands: the first gives the interface ids, the second reads the interface of the
// first id. On failure text is left as it was; on success an empty text means that no entry of the
// wanted type exists, or that its address is all zero.
u32 VEXO_get_IPv6configuration_properties(u32 function_index, u8 domain, u8 port, u32 ip_type, char text[40],
                                          u32 which) {
  all_if_id ids;
  std::memset(&ids, 0, sizeof ids);
  const vexo::adapter::CommandAddress address = iscsi_address(function_index, domain, port);
  if (!send(address, ioctl_get_all_if_id, &ids, sizeof ids).ok()) return vexo::fail(vexo::Status::InterfaceIdsFailed);
  InterfaceInfo info;
  if (read_interface_info(address, ids.ids[0], ip_type, info) != 0) return 1;
  text[0] = 0;
  u32 seen = 0;
  for (u32 k = 0; k < info->address_count; ++k) {
    const ip_address& e = info->addresses[k];
    if (e.ip_type != ip_type) continue;
    // Only routable addresses are counted. With the entries link-local, routable A, routable B and
    // which = 1, A is passed over as number 0 and B is taken as number 1.
    if (ip_type == kIpTypeV6Routable && seen++ != which) continue;
    U8IPv6ToStr(e.address, text);
    if (*text) validateIPv6Address(text);
    break;
  }
  return 0;
}

u32 handle_InitiatorLinkLocalAddress(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  const Interface i = interface_of(property->parent);
  if (without_ipv6(i)) {
    SET_CACHE_PROP_VAL(property, "N/A");
  } else {
    char text[40];
    // A failed read reports its status: the caller's buffer never passes for the address.
    if (VEXO_get_IPv6configuration_properties(i.index, 0, i.port, kIpTypeV6LinkLocal, text, 0) != 0) return 1;
    SET_CACHE_PROP_VAL(property, "%s", *text ? text : kIpv6Zero);
  }
  answer_cached(property, buffer);
  return 0;
}

u32 handle_InitiatorRoutableAddress(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  const Interface i = interface_of(property->parent);
  // The position among the routable entries is the only difference between the two properties, so
  // one handler serves both.
  const u32 which = same_text(property->name, "InitiatorRoutableAddress2") ? 1 : 0;
  char text[40] = {};
  if (VEXO_get_IPv6configuration_properties(i.index, 0, i.port, kIpTypeV6Routable, text, which) != 0) text[0] = 0;
  SET_CACHE_PROP_VAL(property, "%s", *text ? text : kIpv6Zero);
  answer_cached(property, buffer);
  return 0;
}

u32 handle_DefaultIPv6Gateway(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  const Interface i = interface_of(property->parent);
  if (without_ipv6(i)) {
    // A set on these types is answered with "N/A" like a get and sends nothing; other operations
    // leave the cache and the buffer alone.
    if (op != PROP_OP_GET && op != PROP_OP_SET) return 0;
    SET_CACHE_PROP_VAL(property, "N/A");
    answer_cached(property, buffer);
    return 0;
  }
  if (op == PROP_OP_GET) {
    gateway_get_params g;
    std::memset(&g, 0, sizeof g);
    const u32 type = kIpTypeV6;
    // The request is just the wanted type in the first four bytes of the record; the reply arrives
    // in the same record and is read from g.address.
    std::memcpy(&g, &type, sizeof type);
    if (!send(i.address(), ioctl_get_default_gateway, &g).ok()) return vexo::fail(vexo::Status::GatewayGetFailed);
    char text[40];
    bytes_to_full(g.address, text);
    SET_CACHE_PROP_VAL(property, "%s", text);
    answer_cached(property, buffer);
    return 0;
  }
  if (op != PROP_OP_SET) return 0;
  char full[40];
  // Checked before anything is removed, so an unusable text leaves the present gateway in place.
  if (!full_form(buffer, full)) return vexo::fail(vexo::Status::IpInvalidValue);
  if (std::strcmp(full, kIpv6Zero) == 0) {
    // No gateway where there is none already asks nothing (a restored dump
    // says so); a gateway is removed with DeleteDefaultIPv6Gateway.
    char current[256];
    if (read_prop(property->parent, "DefaultIPv6Gateway", current) == 0 && std::strcmp(current, kIpv6Zero) == 0) return 0;
    return vexo::fail(vexo::Status::IpInvalidValue);
  }
  // The old gateway goes first, and a failed removal keeps the new one from being sent. If the add
  // then fails, the interface is left without a gateway.
  if (VEXO_delete_IPv6Gateway(i.index, 0, i.port, property->parent) != 0) return 1;
  return gateway6(i, kIpActionAdd, full);
}

u32 VEXO_delete_IPv6Gateway(u32, u8, u8, hm_node* ipv6) {
  char value[256];
  if (read_prop(ipv6, "DefaultIPv6Gateway", value) != 0) return 1;
  char full[40];
  // "N/A" has no full form and the all-zero text means no gateway, so both count as nothing to
  // delete and succeed.
  if (!full_form(value, full) || std::strcmp(full, kIpv6Zero) == 0) return 0;
  return gateway6(interface_of(ipv6), kIpActionDelete, full);
}

// Deletes the address that the named property shows, with ip_type telling the firmware its kind.
// Function, domain, port and interface id are not used from the arguments: the interface is found
// again from the group. An all-zero value means there is nothing to delete and succeeds.
u32 VEXO_delete_ipv6_address(hm_node* ipv6, const char* property, u32 ip_type, u32, u8, u8, u32) {
  if (!ipv6 || !property) return 0;
  char value[256];
  if (read_prop(ipv6, property, value) != 0) return 1;
  if (std::strcmp(value, kIpv6Zero) == 0) return 0;
  char full[40];
  if (!full_form(value, full)) {
    vexo::set_status(vexo::Status::InvalidValueTitleCase);
    return 0;
  }
  return modify_entry(interface_of(ipv6), kIpActionDelete, static_cast<u8>(ip_type), full, nullptr);
}

// params[0] chooses the address: "0" link-local, "1" or "2" a routable one. params[1] is the new
// address, and an all-zero one only removes the old.
u32 do_ConfigureIPv6Address(hm_node* group, hm_node*, char params[6][256]) {
  Interface i;
  if (!action_interface(group, i)) return 1;
  const char* property = nullptr;
  u8 type = kIpTypeV6Routable;
  if (std::strcmp(params[0], "0") == 0) {
    property = "InitiatorLinkLocalAddress";
    type = kIpTypeV6LinkLocal;
  } else if (std::strcmp(params[0], "1") == 0) {
    property = "InitiatorRoutableAddress1";
  } else if (std::strcmp(params[0], "2") == 0) {
    property = "InitiatorRoutableAddress2";
  } else {
    return vexo::fail(vexo::Status::IpInvalidValue);
  }
  char full[40];
  if (!full_form(params[1], full)) return vexo::fail(vexo::Status::IpInvalidValue);
  // Runs after both parameters have passed their checks, so a bad value costs no address. From
  // here on a failure leaves the chosen address already removed.
  if (VEXO_delete_ipv6_address(group, property, type, i.index, 0, i.port, i.id) != 0) return 1;
  if (std::strcmp(full, kIpv6Zero) == 0) return 0;
  // A fixed routable address replaces automatic assignment, so that is released before the add; a
  // link-local address leaves it running.
  if (type == kIpTypeV6Routable && release_auto(i) != 0) return 1;
  u32 entry = 0;
  if (modify_entry(i, kIpActionAdd, type, full, &entry) != 0) return 1;
  // The command can succeed while the entry is refused, so the property takes the new text only
  // when the entry status is 0 as well.
  if (entry == 0) return set_prop_val(group, property, "%s", full);
  if (entry == kEntryDuplicate) return vexo::fail(vexo::Status::DuplicateIpAddress);
  pdebug(kBackend, 3, "%s:entry status %u\n", "do_ConfigureIPv6Address", entry);
  return 1;
}

// Clears the fixed gateway and both routable addresses, then asks for automatic assignment. Only
// the gateway's removal can stop it: the results of the two address removals are not looked at.
u32 do_AutoAssignEnable(hm_node* group, hm_node*, char[6][256]) {
  Interface i;
  if (!action_interface(group, i)) return 1;
  if (VEXO_delete_IPv6Gateway(i.index, 0, i.port, group) != 0) return 1;
  // The second address goes before the first because routable addresses are numbered by position:
  // once the first is gone, a fresh read would find the second in its place and nothing under
  // InitiatorRoutableAddress2.
  VEXO_delete_ipv6_address(group, "InitiatorRoutableAddress2", kIpTypeV6Routable, i.index, 0, i.port, i.id);
  VEXO_delete_ipv6_address(group, "InitiatorRoutableAddress1", kIpTypeV6Routable, i.index, 0, i.port, i.id);
  dhcp_config_params d{i.id, kIpTypeV6Auto, 1, 1};
  return send(i.address(), ioctl_config_dhcp, &d).ok() ? 0 : 1;
}

u32 do_AutoAssignDisable(hm_node* group, hm_node*, char[6][256]) {
  Interface i;
  if (!action_interface(group, i)) return 1;
  // Only the assignment is released; the fixed addresses and gateway removed by
  // do_AutoAssignEnable are not put back.
  return release_auto(i);
}

u32 do_DeleteDefaultIPv6Gateway(hm_node* group, hm_node*, char[6][256]) {
  Interface i;
  if (!action_interface(group, i)) return 1;
  // Succeeds as well when there is no gateway to delete.
  return VEXO_delete_IPv6Gateway(i.index, 0, i.port, group) != 0 ? 1 : 0;
}

}  // extern "C"

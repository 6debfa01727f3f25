/*
 * Keeps the iSNS server settings in the firmware's discovery record and the iSNSServer instances
 * in the node tree in step. The changes follow one pattern: read the record, alter or rebuild it,
 * write it back, then bring the tree in line, either by reading the record again or by deleting
 * the instance. Servers are matched between record and tree by their address and port texts, which
 * makes the shared text conversion essential. The record also carries the initiator name, so it is
 * filled in or copied over before a write.
 */
#include "backend/iscsi/isns.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/sendtargets_portals.h"
#include "backend/iscsi/target_nodes.h"
#include "engine/status_catalogue.h"
#include "hierarchy/iscsi/builders.h"
#include "transport/commands.h"
#include "transport/records/iscsi_target_records.h"

namespace {

using vexo::Status;
using vexo::adapter::child_group;
using vexo::adapter::CommandAddress;
using vexo::adapter::same_text;
using vexo::iscsi::text_of;

// A slot counts as left out when it is null, empty or starts with the absent marker.
bool given(const char* slot) { return slot && slot[0] && slot[0] != VEXO_PARAM_ABSENT; }

void clear_slots(char params[6][256]) {
  for (int k = 0; k < 6; ++k) std::memset(params[k], 0, 256);
}

// Reads the record; a failure sets 80 and gives the command's status.
u32 read_record(const CommandAddress& a, discovery_params& r) {
  std::memset(&r, 0, sizeof r);
  const vexo::adapter::CommandResult result = vexo::adapter::send(a, ioctl_get_discoveryparams, &r);
  if (result.ok()) return 0;
  vexo::set_status(Status::DiscoveryParamsGetFailed);
  // A command can fail with status 0, so 1 stands in for it; callers take 0 as success.
  return result.status ? result.status : 1;
}

// Writes the record; status 32 is a notice and the write counts as done.
u32 write_record(const CommandAddress& a, discovery_params& r) {
  const vexo::adapter::CommandResult result = vexo::adapter::send(a, ioctl_set_discoveryparams, &r);
  if (result.ok()) return 0;
  if (result.status == vexo::status_code(Status::HostUnreachable)) {
    vexo::set_status(Status::HostUnreachable);
    return 0;
  }
  vexo::set_status(Status::DiscoveryParamsSetFailed);
  return result.status ? result.status : 1;
}

// Gives the texts in the form the tree stores, with IPv6 in full form and the port in decimal, so
// a record entry and an instance can be compared as text.
void entry_texts(const isns_server_entry& e, std::string& address, std::string& port) {
  u8 bytes[16];
  std::memcpy(bytes, e.address, sizeof bytes);
  char text[40];
  ipaddr_to_string(bytes, text, e.ip_type);
  address = text;
  port = std::to_string(e.port);
}

CommandAddress address_of(hm_node* isns, hm_node* action, u8 domain) {
  CommandAddress a = vexo::adapter::command_address(action ? action : isns);
  // Function and port come from the node; the domain is replaced by the caller's, which lets one
  // iSNS group address the record of each LogicalHBA.
  a.domain = domain;
  return a;
}

}  // namespace

extern "C" {

// Goes from the node's parent to LogicalHBA<n>, then to its InitiatoriSCSIName group and the
// property of the same name. The buffer must hold 224 bytes: at most 223 characters and the
// terminator are written.
u32 get_initiator_name(hm_node* node, char* buffer, u32 lhba_instance) {
  hm_node* function = node ? node->parent : nullptr;
  if (!function || !buffer) return 1;
  const std::string name = "LogicalHBA" + std::to_string(lhba_instance);
  hm_node* names = child_group(child_group(function, name.c_str()), "InitiatoriSCSIName");
  std::string value;
  if (!names || !text_of(names, "InitiatoriSCSIName", value)) return 1;
  std::snprintf(buffer, 224, "%.223s", value.c_str());
  return 0;
}

// Brings the tree in line with the record. Only the record's first server is looked at: it is
// compared with the first instance, and a new instance is made when there is none or when address
// or port differ.
u32 get_all_isns(hm_node* function, u32, u8 domain, u8, hm_node* isns, hm_node* action, char params[6][256]) {
  if (!function || !isns) return 1;
  const CommandAddress a = address_of(isns, nullptr, domain);
  if (!a.valid()) return 1;
  discovery_params r;
  if (const u32 s = read_record(a, r)) return s;
  if (r.server_count == 0) {
    // With no server in the firmware, instances still in the tree are out of date and all go.
    purge_nodes_within(isns, "iSNSServer");
    return 0;
  }
  std::string address, port;
  entry_texts(r.servers[0], address, port);
  if (hm_node* first = get_first_instance(isns, "iSNSServer")) {
    std::string a0, p0;
    if (!text_of(first, "IPAddress", a0) || !text_of(first, "PortNumber", p0)) return 1;
    if (a0 == address && p0 == port) return 0;
  }
  char slots[6][256];
  clear_slots(slots);
  std::snprintf(slots[0], 256, "%s", address.c_str());
  std::snprintf(slots[1], 256, "%s", port.c_str());
  // The caller's slots are overwritten with the address and port found, so
  // do_ConfigureiSNSServer's parameters hold the firmware's values afterwards.
  if (params) std::memcpy(params, slots, sizeof slots);
  hm_node* server = initialize_iSNSServer(isns, action ? isns : nullptr, action, slots);
  if (!server) return 1;
  set_prop_val(server, "IPAddress", "%s", address.c_str());
  if (const u32 s = set_prop_val(server, "PortNumber", "%s", port.c_str())) {
    // Takes the new instance out again, so that none stays behind without a port.
    delete_node(server);
    return s;
  }
  return 0;
}

u32 group_iSNS(hm_node* isns) {
  if (!isns || !isns->parent) return 1;
  // get_all_isns writes the server's texts into these slots; nothing here reads them back.
  char params[6][256];
  clear_slots(params);
  return get_all_isns(isns->parent, 0, 0, 0, isns, internal_get_node(isns, "ConfigureiSNSServer", NODE_ACTION),
                      params);
}

u32 do_ConfigureiSNSServer(hm_node* isns, hm_node* action, char params[6][256]) {
  hm_node* function = isns ? isns->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller || !params || !given(params[0])) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED || !get_first_instance(function, "LogicalHBA")) return 1;
  // On sw3 an existing server has to be deleted before another can be set; this refuses before any
  // command is sent.
  if (type == SW_TYPE_SW3 && get_first_instance(isns, "iSNSServer")) return vexo::fail(Status::DiscoveryParamsSetFailed);
  isns_server_entry entry{};
  u8 v4[4];
  if (validateIPAddress(params[0], v4, 0)) {
    entry.ip_type = 1;
    std::memcpy(entry.address, v4, 4);
  } else {
    char text[40];
    // Checked before the copy, which would otherwise cut a long text to 39 characters and might
    // make it pass as another address.
    if (std::strlen(params[0]) > kIpv6TextMax) return vexo::fail(Status::IpInvalidValue);
    std::snprintf(text, sizeof text, "%s", params[0]);
    if (validateIPv6Address(text) != 0) return vexo::fail(Status::IpInvalidValue);
    entry.ip_type = 16;
    StrToU8IPv6(text, entry.address);
  }
  // 3205 is the registered iSNS port. decimal_port refuses a bad text here, ahead of the
  // conversion to a number below.
  const std::optional<std::string> port = vexo::iscsi::decimal_port(given(params[1]) ? params[1] : "3205");
  if (!port) return vexo::fail(Status::IpInvalidValue);
  entry.port = static_cast<u16>(std::stoul(*port));
  const CommandAddress a = vexo::adapter::command_address(action ? action : isns);
  if (!a.valid()) return 1;
  discovery_params r;
  if (const u32 s = read_record(a, r)) return s;
  // The new server replaces entry 0 and leaves the others alone: a count of 2 stays 2, and only an
  // empty record grows to 1.
  if (r.server_count == 0) r.server_count = 1;
  r.servers[0] = entry;
  if (get_initiator_name(isns, r.initiator_name, a.domain) != 0) return 1;
  // A server is either set by hand or learnt from DHCP, so setting one flag clears the other;
  // do_DiscoveryiSNSThruDHCP does the reverse.
  r.flags = (r.flags | kDiscoveryServerConfigured) & ~kDiscoveryServerFromDhcp;
  if (const u32 s = write_record(a, r)) return s;
  // Reads the record back, so the tree shows what the firmware took rather than what was asked.
  return get_all_isns(function, a.index(), a.domain, a.port, isns, action, params);
}

// Switches the record of each LogicalHBA to a server learnt from DHCP. Each step runs only if the
// one before gave 0, and the first failure ends the walk; records already written for earlier
// instances stay changed.
u32 do_DiscoveryiSNSThruDHCP(hm_node* isns, hm_node* action, char params[6][256]) {
  hm_node* function = isns ? isns->parent : nullptr;
  if (!function) return 1;
  u32 result = 0;
  bool failed = false;
  vexo::adapter::for_each_instance(function, "LogicalHBA", [&](hm_node* lhba) {
    // The instance number of the LogicalHBA serves as the domain, which also picks the initiator
    // name below.
    const CommandAddress a = address_of(isns, action, static_cast<u8>(vexo::adapter::instance_of(lhba)));
    discovery_params r;
    result = read_record(a, r);
    if (result == 0) {
      r.flags = (r.flags | kDiscoveryServerFromDhcp) & ~kDiscoveryServerConfigured;
      result = get_initiator_name(isns, r.initiator_name, a.domain);
    }
    if (result == 0) result = write_record(a, r);
    if (result == 0) result = get_all_isns(function, a.index(), a.domain, a.port, isns, action, params);
    failed = result != 0;
    return !failed;
  });
  return failed ? result : 0;
}

u32 do_DeleteiSNSServer(hm_node* isns, hm_node* action, char params[6][256]) {
  if (!isns || !params || !given(params[0])) return vexo::fail(Status::InvalidInstanceNumber);
  hm_node* server = get_selected_group_node(isns, "iSNSServer", params[0]);
  if (!server) return vexo::fail(Status::InvalidInstanceNumber);
  std::string address, port;
  if (!text_of(server, "IPAddress", address) || !text_of(server, "PortNumber", port)) return 1;
  const CommandAddress a = vexo::adapter::command_address(action ? action : isns);
  if (!a.valid()) return 1;
  discovery_params r;
  if (const u32 s = read_record(a, r)) return s;
  // The entry that holds this instance's server: instance numbers are not
  // entry indexes.
  u32 held = kIsnsServerEntries;
  for (u32 i = 0; i < r.server_count && i < kIsnsServerEntries; ++i) {
    std::string ea, ep;
    entry_texts(r.servers[i], ea, ep);
    // The search does not stop at a match, so if two entries hold the same server, the later one
    // is removed.
    if (same_text(ea, address) && ep == port) held = i;
  }
  // No entry holds it (the firmware's server changed since): the instance
  // goes and the record keeps the servers it holds.
  if (held == kIsnsServerEntries) {
    delete_node(server);
    return 0;
  }
  discovery_params wanted{};
  // Built anew rather than edited: of the old flags only the iSNS enable bit is kept, and the
  // servers that remain count as set by hand.
  wanted.flags = kDiscoveryServerConfigured | (r.flags & kDiscoveryIsnsEnabled);
  std::memcpy(wanted.initiator_name, r.initiator_name, sizeof wanted.initiator_name);
  wanted.server_count = r.server_count - 1;
  u32 next = 0;
  // Closes the gap: with three servers and held at 1, entries 0 and 2 move to 0 and 1, and the
  // count sent is 2.
  for (u32 i = 0; i < r.server_count && i < kIsnsServerEntries; ++i)
    if (i != held) wanted.servers[next++] = r.servers[i];
  const vexo::adapter::CommandResult written = vexo::adapter::send(a, ioctl_set_discoveryparams, &wanted);
  if (written.rebuilt) return 1;
  if (written.status == 0) {
    delete_node(server);
    return 0;
  }
  if (const u32 s = read_record(a, r)) return s;
  if (r.server_count == 1) {
    delete_node(server);
    return 0;
  }
  // An unreachable host keeps its own status here but still fails the action, unlike in
  // write_record, where it counts as done.
  vexo::set_status(written.status == vexo::status_code(Status::HostUnreachable) ? Status::HostUnreachable
                                                                                 : Status::DiscoveryParamsSetFailed);
  return 1;
}

// Reads the record and stores its enable bit as "Yes" or "No" in the iSNSEnabled property; the
// function index and port arguments are not used.
u32 get_discovery_params(u32, u8 domain, u8, hm_node* isns) {
  if (!isns) return 1;
  const CommandAddress a = address_of(isns, nullptr, domain);
  discovery_params r;
  if (const u32 s = read_record(a, r)) return s;
  return set_prop_val(isns, "iSNSEnabled", "%s", (r.flags & kDiscoveryIsnsEnabled) ? "Yes" : "No");
}

u32 handle_discoveryparams(hm_node* property, char* buffer, u32 op) {
  hm_node* isns = property ? property->parent : nullptr;
  if (!isns || !buffer) return 1;
  if (op == PROP_OP_GET) {
    // The fresh read updates the cached property, which is then what the buffer receives, so the
    // order matters.
    if (get_discovery_params(0, 0, 0, isns) != 0) return 1;
    vexo::adapter::answer_cached(property, buffer);
    return 0;
  }
  if (op != PROP_OP_SET) return 0;
  const CommandAddress a = address_of(isns, nullptr, 0);
  discovery_params r;
  if (const u32 s = read_record(a, r)) return s;
  const bool on = same_text(buffer, "Yes");
  // Switching on what is already on sends nothing. Any text other than "Yes" means off, and that
  // is written whatever the present state.
  if (on && (r.flags & kDiscoveryIsnsEnabled)) return 0;
  // Starts from an empty record, so the write carries the enable bit and the initiator name with a
  // server count of 0.
  discovery_params wanted{};
  wanted.flags = on ? kDiscoveryIsnsEnabled : 0;
  std::memcpy(wanted.initiator_name, r.initiator_name, sizeof wanted.initiator_name);
  const vexo::adapter::CommandResult written = vexo::adapter::send(a, ioctl_set_discoveryparams, &wanted);
  if (!written.ok()) {
    vexo::set_status(Status::DiscoveryParamsSetFailed);
    return written.status ? written.status : 1;
  }
  // Reads back after the write, so the cached value is what the firmware holds and not the
  // requested text.
  return get_discovery_params(0, 0, 0, isns) != 0 ? 1 : 0;
}

}  // extern "C"

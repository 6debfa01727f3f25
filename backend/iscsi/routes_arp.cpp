// The static route table and the ARP table of an iSCSI function: the mirror
// of each under TCPIPConfiguration, rebuilt from the firmware after every
// change, and the actions that add, delete and refresh entries.
#include "backend/iscsi/routes_arp.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/mac_text.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/ip_text.h"
#include "engine/status_catalogue.h"
#include "hierarchy/iscsi/builders.h"
#include "transport/commands.h"
#include "transport/records/iscsi_network_records.h"

namespace {

using vexo::Status;
using vexo::adapter::child_group;
using vexo::adapter::CommandResult;
using vexo::adapter::FirmwareBuffer;
using vexo::adapter::for_each_instance;
using vexo::adapter::instance_of;
using vexo::adapter::read_prop;
using vexo::iscsi::format_ipv4;
using vexo::iscsi::Interface;
using vexo::iscsi::interface_of;
using vexo::iscsi::iscsi_address;

constexpr char kRouteEntry[] = "RouteTableEntry";
constexpr char kArpEntry[] = "ARPTableEntry";

// Destination, mask and gateway of a route as the mirror shows them.
using RouteTexts = std::array<std::string, 3>;

std::string dotted(const u8 bytes[4]) {
  char text[16];
  format_ipv4(bytes, text);
  return text;
}

// Routes are compared as these texts, so the firmware's bytes and the mirror's properties must
// share one formatting to be found equal.
RouteTexts texts_of(const route_entry& r) { return {dotted(r.destination), dotted(r.mask), dotted(r.gateway)}; }

// The route count the answer may hold: what the firmware says, within the record.
size_t fetched_routes(i32 count) {
  // A negative count must be caught before the cast, which would turn -1 into a huge size_t. The
  // upper bound keeps the caller's loop inside the routes array.
  return count <= 0 ? 0 : std::min(static_cast<size_t>(count), kMaxFetchedRoutes);
}

// The instance of `kind` under a table group named by the InstanceNumber text.
hm_node* entry_named(hm_node* table, const char* kind, const char* number) {
  if (!table || !number) return nullptr;
  // The number is appended as text without parsing, so "3" looks for RouteTableEntry3. The callers
  // take a null result as an invalid instance number.
  const std::string name = std::string(kind) + number;
  return internal_get_node(table, name.c_str(), NODE_GROUP);
}

// Adds and deletes share this request; only the action differs. The firmware gets the whole route,
// not an instance number, so a delete must supply destination, mask and gateway.
CommandResult save_route(const Interface& i, u32 action, const u8 destination[4], const u8 mask[4],
                         const u8 gateway[4]) {
  route_save_params r;
  std::memset(&r, 0, sizeof r);
  r.action = action;
  std::memcpy(r.route.destination, destination, 4);
  std::memcpy(r.route.mask, mask, 4);
  std::memcpy(r.route.gateway, gateway, 4);
  return send(i.address(), ioctl_Save_Route_Table, &r);
}

CommandResult save_arp(const Interface& i, u32 action, const u8 address[4], const u8 mac[6]) {
  arp_save_params r;
  std::memset(&r, 0, sizeof r);
  r.action = action;
  std::memcpy(r.entry.address, address, 4);
  std::memcpy(r.entry.mac, mac, 6);
  return send(i.address(), ioctl_Save_Arp_Table, &r);
}

// The rebuilds for the interface of a table group (commands of domain 0).
u32 rebuild_routes(const Interface& i) { return get_routeEntry_attribs(i.index, i.address().domain, i.port, i.tcpip); }

u32 rebuild_arp(const Interface& i, hm_node* creating_group, hm_node* creating_action, char params[6][256]) {
  return get_Arp_Entry_attribs(i.index, i.address().domain, i.port, i.tcpip, creating_group, creating_action, params);
}

void clear_params(char params[6][256]) {
  for (int k = 0; k < 6; ++k) std::memset(params[k], 0, 256);
}

}  // namespace

extern "C" {

// Compares the fetched table with the mirror and changes only what differs. With A and B shown and
// A and C fetched, A keeps its node, B's is deleted and C gets a new one.
u32 get_routeEntry_attribs(u32 function_index, u8 domain, u8 port, hm_node* tcpip) {
  if (!tcpip) return 1;
  FirmwareBuffer<route_table> fetched;
  if (!fetched) return vexo::fail(Status::MemoryAllocationFailed);
  const CommandResult sent = send(iscsi_address(function_index, domain, port), ioctl_Fetch_Route_Table,
                                  fetched.get(), static_cast<u16>(sizeof(route_table)));
  // The mirror is changed only after a successful fetch; both exits here leave without touching
  // tcpip again.
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return vexo::fail(Status::RouteTableFetchFailed);
  hm_node* table = child_group(tcpip, "RouteTable");
  if (!table) return 1;

  // A count beyond the record is cut and logged, and the routes that fit are still shown; the ARP
  // rebuild refuses such a table instead.
  const size_t count = fetched_routes(fetched->count);
  if (fetched->count < 0 || static_cast<size_t>(fetched->count) != count)
    pdebug(kBackend, 4, "%s: route count %d read as %zu\n", "get_routeEntry_attribs", fetched->count, count);
  std::vector<RouteTexts> routes;
  routes.reserve(count);
  for (size_t k = 0; k < count; ++k) routes.push_back(texts_of(fetched->routes[k]));

  // Instances whose route is gone go; the others stay with their numbers.
  std::vector<RouteTexts> kept;
  // Deletion waits until the walk is over, so no node disappears while for_each_instance still
  // steps through its siblings.
  std::vector<hm_node*> stale;
  bool failed = false;
  for_each_instance(table, kRouteEntry, [&](hm_node* entry) {
    char d[256], m[256], g[256];
    if (read_prop(entry, "Destination", d) != 0 || read_prop(entry, "SubnetMask", m) != 0 ||
        read_prop(entry, "Gateway", g) != 0) {
      // Stops the walk; the test after it returns before any deletion, so one unreadable entry
      // leaves all entries in place.
      failed = true;
      return false;
    }
    const RouteTexts shown{d, m, g};
    if (std::find(routes.begin(), routes.end(), shown) == routes.end()) stale.push_back(entry);
    else kept.push_back(shown);
    return true;
  });
  if (failed) return 1;
  // Stale entries go before new ones are made, which frees their numbers for the routes added
  // below.
  for (hm_node* entry : stale) delete_node(entry);

  // New routes, in firmware order; two equal routes share one instance.
  for (const RouteTexts& route : routes) {
    if (std::find(kept.begin(), kept.end(), route) != kept.end()) continue;
    hm_node* entry = initialize_RouteTableEntry(table, nullptr, nullptr, nullptr);
    if (!entry) return 1;
    if (set_prop_val(entry, "Destination", "%s", route[0].c_str()) ||
        set_prop_val(entry, "SubnetMask", "%s", route[1].c_str()) ||
        set_prop_val(entry, "Gateway", "%s", route[2].c_str()))
      return 1;
    kept.push_back(route);
  }
  return 0;
}

// Unlike the route rebuild this one compares nothing: it purges the ARP entries and creates them
// again in firmware order, so pointers to entries taken before the call are no longer valid.
u32 get_Arp_Entry_attribs(u32 function_index, u8 domain, u8 port, hm_node* tcpip, hm_node* creating_group,
                          hm_node* creating_action, char params[6][256]) {
  if (!tcpip) return 1;
  FirmwareBuffer<arp_table> fetched;
  if (!fetched) return vexo::fail(Status::MemoryAllocationFailed);
  const CommandResult sent = send(iscsi_address(function_index, domain, port), ioctl_Fetch_ARP_Table, fetched.get(),
                                  static_cast<u16>(sizeof(arp_table)));
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return vexo::fail(Status::ArpTableFetchFailed);
  const i32 count = fetched->count;
  // An oversized count is refused before the purge, so the old entries survive. A negative or zero
  // count passes, and the loop then runs zero times, leaving the table empty.
  if (count > static_cast<i32>(kMaxArpEntries)) {
    pdebug(kBackend, 3, "%s: ARP count %d exceeds %zu\n", "get_Arp_Entry_attribs", count, kMaxArpEntries);
    return 1;
  }
  hm_node* table = child_group(tcpip, "ARPTable");
  if (!table || purge_nodes_within(table, kArpEntry) != 0) return 1;
  for (i32 k = 0; k < count; ++k) {
    const arp_entry& e = fetched->entries[k];
    // Only entry 0 gets the creating action, so one add is recorded once however many entries the
    // rebuild makes.
    hm_node* entry = k == 0 ? initialize_ARPTableEntry(table, creating_group, creating_action, params)
                            : initialize_ARPTableEntry(table, nullptr, nullptr, nullptr);
    if (!entry) return 1;
    if (set_prop_val(entry, "IPAddress", "%s", dotted(e.address).c_str()) ||
        set_prop_val(entry, "MACAddress", "%s", vexo::nicfn::mac_dash(e.mac).c_str()))
      return 1;
  }
  return 0;
}

// Works through the table's own actions: refresh the mirror, delete each listed route by number,
// then look again until none is left. It returns 0 only when the mirror is empty.
u32 VEXO_delete_available_routes(hm_node* function) {
  static const char* const who = "VEXO_delete_available_routes";
  hm_node* table = child_group(child_group(child_group(function, "Network"), "TCPIPConfiguration"), "RouteTable");
  if (!table) return 1;
  hm_node* refresh = internal_get_node(table, "RefreshRouteTableEntry", NODE_ACTION);
  if (!refresh) {
    pdebug(kBackend, 3, "%s: Failed to get RefreshRouteTableEntry action node\n", who);
    return 1;
  }
  char params[6][256];
  clear_params(params);
  // Taken before the first command, so a tree rebuilt by a later delete is noticed. The table and
  // action pointers belong to this generation and must not be used after it changes.
  const u32 generation = vexo::tree_generation;
  if (do_RefreshRouteTableEntry(table, refresh, params) != 0) return 1;
  // Each pass must lower the number of entries: going from 3 to 1 allows another pass, 3 to 3 ends
  // with 1. That bounds the loop.
  for (;;) {
    // Each delete rebuilds the mirror: collect first, then delete by number.
    std::vector<i32> numbers;
    for_each_instance(table, kRouteEntry, [&](hm_node* entry) {
      numbers.push_back(instance_of(entry));
      return true;
    });
    if (numbers.empty()) return 0;
    hm_node* remove = internal_get_node(table, "DeleteRouteTableEntry", NODE_ACTION);
    if (!remove) {
      pdebug(kBackend, 3, "%s: Failed to get DeleteRouteTableEntry action node\n", who);
      return 1;
    }
    const size_t before = numbers.size();
    // Numbers stay usable through the pass because the route rebuild keeps the numbers of
    // surviving routes. Node pointers would be less sure, as each delete runs a rebuild that
    // removes nodes.
    for (const i32 number : numbers) {
      clear_params(params);
      std::snprintf(params[0], 256, "%d", number);
      if (do_DeleteRouteTableEntry(table, remove, params) != 0 || vexo::tree_generation != generation) return 1;
    }
    // A firmware that keeps a route it acknowledged deleting would loop here.
    size_t after = 0;
    for_each_instance(table, kRouteEntry, [&](hm_node*) {
      ++after;
      return true;
    });
    if (after >= before) {
      pdebug(kBackend, 3, "%s: %zu routes remain after their delete\n", who, after);
      return 1;
    }
  }
}

// All three texts are checked before anything is sent. Destination and gateway use the host rule;
// the mask takes kIpRuleAny.
u32 do_AddRouteTableEntry(hm_node* group, hm_node*, char params[6][256]) {
  const Interface i = interface_of(group);
  if (!i.tcpip) return 1;
  u8 destination[4] = {}, mask[4] = {}, gateway[4] = {};
  if (!validateIPAddress(params[0], destination, kIpRuleHost) || !validateIPAddress(params[1], mask, kIpRuleAny) ||
      !validateIPAddress(params[2], gateway, kIpRuleHost))
    return vexo::fail(Status::IpInvalidValue);
  const CommandResult sent = save_route(i, kTableActionAdd, destination, mask, gateway);
  if (sent.rebuilt) return 1;
  // This one firmware status is passed on as itself; other failures become RouteSaveFailed.
  if (sent.status == vexo::status_code(Status::ManualRoutesExceeded)) return vexo::fail(Status::ManualRoutesExceeded);
  if (sent.status != 0) return vexo::fail(Status::RouteSaveFailed);
  // The new entry comes from a fresh fetch rather than the parameters, so the mirror shows what
  // the firmware reports after the add.
  return rebuild_routes(i);
}

// The number in params[0] only selects the mirror entry; the request carries the route read back
// from its properties. If the mirror is out of date, the route named to the firmware is still the
// one shown under that number.
u32 do_DeleteRouteTableEntry(hm_node* group, hm_node*, char params[6][256]) {
  const Interface i = interface_of(group);
  if (!i.tcpip) return 1;
  hm_node* entry = entry_named(group, kRouteEntry, params[0]);
  if (!entry) return vexo::fail(Status::InvalidInstanceNumber);
  char d[256], m[256], g[256];
  if (read_prop(entry, "Destination", d) != 0 || read_prop(entry, "SubnetMask", m) != 0 ||
      read_prop(entry, "Gateway", g) != 0)
    return 1;
  u8 destination[4] = {}, mask[4] = {}, gateway[4] = {};
  // These texts were written by dotted during a rebuild, so parsing turns them back into the bytes
  // the firmware reported.
  validateIPAddress(d, destination, kIpRuleAny);
  validateIPAddress(m, mask, kIpRuleAny);
  validateIPAddress(g, gateway, kIpRuleAny);
  const CommandResult sent = save_route(i, kTableActionDelete, destination, mask, gateway);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return vexo::fail(Status::RouteSaveFailed);
  return rebuild_routes(i);
}

u32 do_RefreshRouteTableEntry(hm_node* group, hm_node*, char[6][256]) {
  const Interface i = interface_of(group);
  return i.tcpip ? rebuild_routes(i) : 1;
}

u32 do_AddARPTableEntry(hm_node* group, hm_node* action, char params[6][256]) {
  const Interface i = interface_of(group);
  if (!i.tcpip) return 1;
  u8 address[4] = {}, mac[6] = {};
  if (!validateIPAddress(params[0], address, kIpRuleHost) || validateMACAddress(params[1], mac) != 1)
    return vexo::fail(Status::IpInvalidValue);
  const CommandResult sent = save_arp(i, kTableActionAdd, address, mac);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return vexo::fail(Status::ArpSaveFailed);
  // Handing on group, action and params lets the first rebuilt entry record this add as its
  // creating action.
  return rebuild_arp(i, group, action, params);
}

u32 do_DeleteARPTableEntry(hm_node* group, hm_node*, char params[6][256]) {
  const Interface i = interface_of(group);
  if (!i.tcpip) return 1;
  hm_node* entry = entry_named(group, kArpEntry, params[0]);
  if (!entry) return vexo::fail(Status::InvalidInstanceNumber);
  char a[256], m[256];
  if (read_prop(entry, "IPAddress", a) != 0 || read_prop(entry, "MACAddress", m) != 0) return 1;
  u8 address[4] = {}, mac[6] = {};
  validateIPAddress(a, address, kIpRuleAny);
  validateMACAddress(m, mac);
  const CommandResult sent = save_arp(i, kTableActionDelete, address, mac);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return vexo::fail(Status::ArpSaveFailed);
  // The rebuilt entries record no creating action: a restore must never
  // replay a delete.
  return rebuild_arp(i, nullptr, nullptr, nullptr);
}

u32 do_RefreshARPTableEntry(hm_node* group, hm_node*, char[6][256]) {
  const Interface i = interface_of(group);
  return i.tcpip ? rebuild_arp(i, nullptr, nullptr, nullptr) : 1;
}

}  // extern "C"

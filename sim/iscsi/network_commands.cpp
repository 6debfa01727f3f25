// The route table, ARP table, ping and NIC parameters of a simulated iSCSI
// function (firmware subsystem 2), written from the shared records.
#include <algorithm>
#include <cstring>

#include "sim/iscsi/command_record.h"
#include "sim/iscsi/iscsi_state.h"
#include "sim/iscsi/network_state.h"
#include "sim/iscsi/table_answer.h"

namespace vexo::sim {
namespace {

// Answers the ping, NIC parameter, ARP and route commands from the IscsiNetworkState of the
// addressed function. Handlers with a fixed record get it from record_of and stop when it is null,
// while the two fetches go through answer_fetch, which turns held entries into record entries.
// Saves change the same vectors that the fetches read. Routes differ from the ARP table in that
// their limit spans the whole controller.
constexpr u8 kMalformed = iscsi_area::kIscsiMalformed;
// Status 1 with these additional statuses: the route limit, an unreachable host.
constexpr u8 kFailed = 1;
constexpr u16 kRouteLimitReached = 22;
constexpr u16 kHostUnreachable = 19;

// A type of its own, because controller state is looked up by type; this gives each controller one
// adjustable limit.
struct RouteLimit {
  u32 routes = kSimRouteLimit;
};

using iscsi_area::record_of;

IscsiNetworkState& network_of(Command& c) { return network_state(c.controller, function_position(c)); }

// Static routes held by all iSCSI functions of the controller.
size_t controller_routes(Controller& controller) {
  size_t n = 0;
  // Uses find, so functions without network state are passed over and add nothing to the sum.
  for (Function& f : controller.functions)
    if (const IscsiNetworkState* s = f.states.find<IscsiNetworkState>()) n += s->routes.size();
  return n;
}

// The count an answer reports: the override, else what is held.
i32 reported(const std::optional<i32>& override_count, size_t held) {
  return override_count ? *override_count : static_cast<i32>(held);
}

void ping(Command& c) {
  auto* r = record_of<ping_params>(c);
  if (!r) return;
  IscsiNetworkState& n = network_of(c);
  // Counted and recorded before the address type is checked, so a ping refused as malformed also
  // shows up here.
  ++n.pings;
  n.last_ping = *r;
  if (r->ip_type != kIpTypeV4 && r->ip_type != kIpTypeV6) {
    c.status = kMalformed;
    return;
  }
  if (!n.ping_answered) {
    c.status = kFailed;
    c.additional_status = kHostUnreachable;
  }
}

void nic_parameters(Command& c) {
  auto* r = record_of<nic_params>(c);
  if (!r) return;
  const IscsiNetworkState& n = network_of(c);
  std::memset(r, 0, sizeof *r);
  r->speed_code = n.speed_code;
  r->max_mtu = n.max_mtu;
}

// A fetch answer: the count at 0 and, from byte `first`, as many of the held
// entries as the payload holds.
template <typename Entry, typename Held, typename Fill>
void answer_fetch(Command& c, size_t first, i32 count, const std::vector<Held>& held, Fill fill) {
  // Refuses a payload that ends before the offset of the first entry.
  if (c.payload.size() < first) {
    c.status = kMalformed;
    return;
  }
  // The count to report and the number held are passed separately: an override of 65 with two
  // entries held passes 65 and 2. Each entry starts zeroed, so fields that fill does not set go
  // out as 0.
  iscsi_area::answer_table(c, first, sizeof(Entry), count, held.size(), [&](size_t k, u8* bytes) {
    Entry e{};
    fill(held[k], e);
    std::memcpy(bytes, &e, sizeof e);
  });
}

void fetch_arp(Command& c) {
  const IscsiNetworkState& n = network_of(c);
  answer_fetch<arp_entry>(c, offsetof(arp_table, entries), reported(n.reported_arp_count, n.arp.size()), n.arp,
                          [](const SimArpEntry& held, arp_entry& e) {
                            std::memcpy(e.address, held.address, 4);
                            std::memcpy(e.mac, held.mac, 6);
                          });
}

void save_arp(Command& c) {
  auto* r = record_of<arp_save_params>(c);
  if (!r) return;
  IscsiNetworkState& n = network_of(c);
  // The IPv4 address alone is the key, so an address has at most one row when rows come through
  // this command.
  auto same_address = [&](const SimArpEntry& e) { return std::memcmp(e.address, r->entry.address, 4) == 0; };
  auto it = std::find_if(n.arp.begin(), n.arp.end(), same_address);
  if (r->action == kTableActionAdd) {
    // Only a new address needs room. Adding a known one replaces its MAC, even when the table is
    // full.
    if (it == n.arp.end()) {
      if (n.arp.size() >= kMaxArpEntries) {
        c.status = kFailed;
        return;
      }
      // Takes the iterator from insert, since growing the vector can invalidate the old one.
      it = n.arp.insert(n.arp.end(), SimArpEntry{});
      std::memcpy(it->address, r->entry.address, 4);
    }
    std::memcpy(it->mac, r->entry.mac, 6);
  } else if (r->action == kTableActionDelete) {
    // A delete must name the MAC as well; a matching address with another MAC fails and leaves the
    // row in place.
    if (it == n.arp.end() || std::memcmp(it->mac, r->entry.mac, 6) != 0) {
      c.status = kFailed;
      return;
    }
    n.arp.erase(it);
  } else {
    c.status = kMalformed;
  }
}

void fetch_routes(Command& c) {
  const IscsiNetworkState& n = network_of(c);
  answer_fetch<route_entry>(c, offsetof(route_table, routes), reported(n.reported_route_count, n.routes.size()),
                            n.routes, [](const SimRoute& held, route_entry& e) {
                              std::memcpy(e.destination, held.destination, 4);
                              std::memcpy(e.mask, held.mask, 4);
                              std::memcpy(e.gateway, held.gateway, 4);
                            });
}

void save_route(Command& c) {
  auto* r = record_of<route_save_params>(c);
  if (!r) return;
  IscsiNetworkState& n = network_of(c);
  SimRoute route;
  std::memcpy(route.destination, r->route.destination, 4);
  std::memcpy(route.mask, r->route.mask, 4);
  std::memcpy(route.gateway, r->route.gateway, 4);
  if (r->action == kTableActionAdd) {
    // The test runs before the route is added, hence >=. At the default of 16, ten routes on one
    // function and six on another block further additions on both.
    if (controller_routes(c.controller) >= route_limit(c.controller)) {
      c.status = kFailed;
      c.additional_status = kRouteLimitReached;
      return;
    }
    // Duplicates are kept: the same route added twice is held twice, and each delete removes one.
    n.routes.push_back(route);
  } else if (r->action == kTableActionDelete) {
    // Destination, mask and gateway must all match, as SimRoute's equality compares every field.
    auto it = std::find(n.routes.begin(), n.routes.end(), route);
    if (it == n.routes.end()) {
      c.status = kFailed;
      return;
    }
    n.routes.erase(it);
  } else {
    c.status = kMalformed;
  }
}

}  // namespace

IscsiNetworkState& network_state(Controller& controller, size_t position) {
  return controller.functions.at(position).state<IscsiNetworkState>();
}

// Returns a reference, so an assignment takes effect at the next add. Lowering the limit drops no
// routes already held.
u32& route_limit(Controller& controller) { return controller.state<RouteLimit>().routes; }

void register_iscsi_network_commands(Simulator& sim) {
  sim.on(2, 6, ping);
  sim.on(2, 7, nic_parameters);
  sim.on(2, 8, fetch_arp);
  sim.on(2, 9, save_arp);
  sim.on(2, 10, fetch_routes);
  sim.on(2, 11, save_route);
}

}  // namespace vexo::sim

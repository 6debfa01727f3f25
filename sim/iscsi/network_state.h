// The network tables and queries of a simulated iSCSI function: its static
// routes (a controller holds at most 16 for all its iSCSI functions), its ARP
// table, the pings it was asked to send and its NIC parameters.
//
//   vexo::sim::IscsiNetworkState& n = vexo::sim::network_state(controller, 0);
//   n.reported_arp_count = 65;   // the ARP fetch claims more than the record holds
//   vexo::sim::route_limit(controller) = 2000;  // room for more routes than a fetch returns
//
// Commands answered (subsystem/opcode): ping 2/6, NIC parameters 2/7, fetch
// and save ARP table 2/8 and 2/9, fetch and save route table 2/10 and 2/11. A
// route beyond the controller's limit is refused with status 1, additional
// status 22.
#pragma once

#include <optional>
#include <vector>

#include "sim/simulator.h"
#include "transport/records/iscsi_network_records.h"

namespace vexo::sim {

struct SimRoute {
  u8 destination[4] = {};
  u8 mask[4] = {};
  u8 gateway[4] = {};
  bool operator==(const SimRoute&) const = default;
};

struct SimArpEntry {
  u8 address[4] = {};
  u8 mac[6] = {};
};

inline constexpr u32 kSimRouteLimit = 16;

struct IscsiNetworkState {
  std::vector<SimRoute> routes;  // in the order they were added
  // The route count the fetch reports; none: the number of routes held.
  std::optional<i32> reported_route_count;
  std::vector<SimArpEntry> arp;
  std::optional<i32> reported_arp_count;
  // Pings asked for, the last one as it came, and whether it is answered
  // (status 1, additional status 19 when not).
  u32 pings = 0;
  ping_params last_ping{};
  bool ping_answered = true;
  u32 speed_code = 4;  // 10Gb
  u32 max_mtu = 9000;
};

// The state of iSCSI function `position` (in Controller::functions).
IscsiNetworkState& network_state(Controller& controller, size_t position);
// The number of static routes all iSCSI functions of the controller may hold.
u32& route_limit(Controller& controller);

void register_iscsi_network_commands(Simulator& sim);

}  // namespace vexo::sim

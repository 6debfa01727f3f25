// What a simulated iSCSI function finds through SendTargets: one target
// server (an address and port) and the list of targets it answers, in parts
// of at most `part_size` targets (the rest follows through the continuation).
//
//   vexo::sim::DiscoveryState& d = vexo::sim::discovery_state(controller, 0);
//   d.count = 2;                       // only the first two are still listed
//   d.part_size = 1;                   // one target per answer
//   d.policy.chap = vexo::sim::Policy::Required;   // CHAP or no discovery
//
// Commands answered (subsystem/opcode): the discovery login (6/23 with the
// discovery flag) and its logout (6/24), SendTargets 6/33 with its size
// query, the continuation 6/34, and the firmware configuration 1/58.
#pragma once

#include <type_traits>

#include "sim/iscsi/target_state.h"
#include "sim/simulator.h"
#include "transport/records/iscsi_login_records.h"

namespace vexo::sim {

struct ListedTarget {
  char name[224] = {};
  u8 address[4] = {};
  u16 port = 3260;
  u32 tag = 1;
};

inline constexpr size_t kSimListedTargets = 300;

struct DiscoveryState {
  u8 server_address[4] = {192, 168, 10, 30};
  u16 server_port = 3260;
  bool server_reachable = true;
  // The server's CHAP and digest policy for discovery logins, as a target's
  // (its name and address are not read): no CHAP, digests taken or not.
  RemoteTarget policy = {};
  ListedTarget targets[kSimListedTargets] = {};
  u32 count = 0;
  u32 part_size = 0xFFFFFFFFu;   // targets per answer
  u32 open_session = 0;          // handle of the open discovery session, 0 none
  u32 next_handle = 0x900;
  u32 fw_target_counts[2] = {256, 256};  // the firmware configuration's two counts
  // A raw first answer sent as it stands (tests of forged answers); empty: built.
  u8 forged[2048] = {};
  u32 forged_length = 0;
};
static_assert(std::is_trivially_copyable_v<DiscoveryState>);

// Default list: disk0 (192.168.10.20), vault (192.168.10.21) and tape0
// (192.168.10.22), all at port 3260 behind the server 192.168.10.30:3260.
DiscoveryState& discovery_state(Controller& controller, size_t position);
DiscoveryState& discovery_state(Command& command);

// The discovery login of 6/23 and its logout 6/24; false when the request is
// none of them (a normal login or the logout of another session).
bool discovery_login(Command& command, const target_params& request);
bool discovery_logout(Command& command, u32 session_handle);

void register_iscsi_discovery_commands(Simulator& sim);

}  // namespace vexo::sim

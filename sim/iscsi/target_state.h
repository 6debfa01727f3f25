// The iSCSI network a simulated iSCSI function reaches and what its firmware
// keeps of it beyond the sessions: the targets out there with their login
// policy (CHAP, digests, reachability), whether the firmware logs in on its
// own to a new persistent entry, the extended time-out of each session, the
// discovery parameters and the numbers it hands out.
//
//   vexo::sim::IscsiNetwork& n = vexo::sim::iscsi_network(controller, 0);
//   n.remote[0].chap = vexo::sim::Policy::Required;   // CHAP or no login
//   n.auto_login = false;                            // persistent entries wait
//
// Commands answered (subsystem/opcode): login 6/23, logout 6/24, add and
// delete persistent target 6/27 and 6/28, session configuration 6/16 and
// 6/17, target ids 6/30, one target 6/32, boot mark 6/53, discovery
// parameters 2/28 and 2/29.
#pragma once

#include <type_traits>

#include "sim/simulator.h"
#include "transport/records/iscsi_login_records.h"
#include "transport/records/iscsi_target_records.h"

namespace vexo::sim {

// What a target does with a login value: refuses it, takes it or not, or
// insists on it.
enum class Policy : u8 { Refused, Optional, Required };

struct RemoteTarget {
  char name[224] = {};
  char alias[32] = {};
  u8 address[4] = {};
  u16 port = 3260;
  Policy chap = Policy::Optional;
  char chap_secret[17] = {};  // the target secret it expects; empty: no CHAP at all
  Policy header_digest = Policy::Optional;
  Policy data_digest = Policy::Optional;
  bool tcp_fails = false;    // the TCP connection breaks (1/21)
  bool discovered = false;   // listed among the discovered targets (6/30 kind 1)
};

inline constexpr size_t kSimRemoteTargets = 4;

struct SessionEto {
  u32 session_handle = 0;
  u32 eto = 0;
};

struct IscsiNetwork {
  RemoteTarget remote[kSimRemoteTargets] = {};
  u32 remote_count = 0;
  bool auto_login = true;  // a new persistent entry logs in at once
  u32 next_session_handle = 0x200;
  u16 next_tsih = 0x11;
  SessionEto eto[8] = {};
  discovery_params discovery = {};
  // The target count 6/30 reports; 0xFFFFFFFF: the real one.
  u32 reported_target_count = 0xFFFFFFFFu;
  // The portal group count 6/32 reports; 0xFFFFFFFF: the real one.
  u32 reported_group_count = 0xFFFFFFFFu;
  // The length the session configuration size query answers; 0xFFFFFFFF: 276.
  u32 reported_conf_size = 0xFFFFFFFFu;
  // The connection count of the session records; 0xFFFF: the real one (1).
  u16 reported_connection_count = 0xFFFF;
  // The iSNS server DHCP offers when the discovery parameters ask for it.
  u8 dhcp_isns_address[4] = {192, 168, 10, 40};
  u16 dhcp_isns_port = 3205;
  // The iSNS server does not answer: a discovery parameters write with a
  // server is kept, and answered "destination host not reachable" (1/19).
  bool isns_unreachable = false;
};
static_assert(std::is_trivially_copyable_v<IscsiNetwork>);

// Default network: "iqn.2026-01.net.sim:disk0" at 192.168.10.20:3260 (no CHAP
// secret, digests optional) and "iqn.2026-01.net.sim:vault" at
// 192.168.10.21:3260 (CHAP required with target secret "vaultsecret12",
// digests optional).
IscsiNetwork& iscsi_network(Controller& controller, size_t position);
IscsiNetwork& iscsi_network(Command& command);

void register_iscsi_target_commands(Simulator& sim);

}  // namespace vexo::sim

namespace vexo::sim {

// A login of the function's firmware to what `request` names (a login request
// or a persistent entry), decided by the target's policy against the request's
// CHAP and digests. Opens the session (or finds the open one of the same
// entry) and returns its place in the function's session table; otherwise
// -1 with the firmware status and additional status of the failure.
struct LoginOutcome {
  int session = -1;
  u8 status = 0;
  u16 additional = 0;
};
LoginOutcome log_in(Command& command, const target_params& request);
// The refusal of a login's CHAP and digest values by a target's policy (its
// name and address are not looked at): status 0 when the policy takes them.
LoginOutcome refusal(const RemoteTarget& policy, const login_connection_options& values);

}  // namespace vexo::sim

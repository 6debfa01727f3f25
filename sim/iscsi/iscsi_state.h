// The firmware side of the iSCSI interface and session commands, with the
// state behind them per iSCSI function: IPv4 address and mask, DHCP, default
// gateways, VLAN, the IPv6 addresses and automatic assignment, the sessions
// the firmware holds and the persistent targets it was given.
//
//   vexo::sim::IscsiFunctionState& s = vexo::sim::iscsi_state(controller, 0);
//   s.next_entry_status = 47;   // the next modify-IP-entry reports a duplicate
//
// Commands answered (subsystem/opcode): set VLAN 2/14, configure DHCP 2/17,
// release DHCP 2/18 (time-out 20), modify IP entry 2/21, get and set default
// gateway 2/22 and 2/23, all interface ids 2/24, interface info 2/25, one
// session 6/14, active sessions 6/29, add persistent target 6/27 and the
// initiator name 6/6 and 6/7.
#pragma once

#include <type_traits>

#include "sim/simulator.h"
#include "transport/records/iscsi_initiator_records.h"
#include "transport/records/iscsi_interface_records.h"
#include "transport/records/iscsi_login_records.h"

namespace vexo::sim {

struct Ipv6Entry {
  u8 ip_type = 0;  // 0 unused, 48 routable, 80 link-local
  u8 address[16] = {};
};

inline constexpr size_t kSimIpv6Entries = 4;
inline constexpr size_t kSimSessions = 128;
inline constexpr size_t kSimPersistentTargets = 8;

struct IscsiFunctionState {
  u32 interface_id = 0x4000;
  u8 address[4] = {};
  u8 mask[4] = {};
  bool address_set = false;
  bool dhcp = false;
  u8 dhcp_address[4] = {192, 168, 50, 20};  // what DHCP hands out
  u8 dhcp_mask[4] = {255, 255, 255, 0};
  u8 gateway[4] = {};
  u32 vlan_priority = kNoVlan;
  Ipv6Entry ipv6[kSimIpv6Entries] = {};
  u8 gateway6[16] = {};
  bool ipv6_auto = false;
  // IPv6 configuration states (the u16 at byte 12 of an IPv6 interface
  // answer): bit 8 static, bit 9 DHCP, bit 10 automatic (also while ipv6_auto).
  u16 ipv6_config_states = 0;
  // Entry status the next modify-IP-entry answers (0, 47, 11, 13, ...); the
  // entry is kept only with 0. Reset after one use.
  u32 next_entry_status = 0;
  // Interface count reported by 2/24 (0 leaves the id list empty).
  u32 interface_count = 1;
  session_params sessions[kSimSessions] = {};
  u32 session_count = 0;
  // The session count 6/29 reports; 0xFFFFFFFF: session_count.
  u32 reported_session_count = 0xFFFFFFFFu;
  target_params persistent[kSimPersistentTargets] = {};
  u32 persistent_count = 0;
  // The initiator name record (6/6, 6/7).
  initiator_name_params initiator = {0, {}, "iqn.vd", "vd"};
};
static_assert(std::is_trivially_copyable_v<IscsiFunctionState>);

// The state of iSCSI function `position` (in Controller::functions) of a
// controller: the function's typed state, created with defaults (and an
// interface id of its own) on first use.
IscsiFunctionState& iscsi_state(Controller& controller, size_t position);
IscsiFunctionState& iscsi_state(Command& command);
// Position in Controller::functions of the function a command addresses.
size_t function_position(const Command& command);

void register_iscsi_commands(Simulator& sim);
void register_initiator_commands(Simulator& sim);

}  // namespace vexo::sim

// The statistics an iSCSI function's firmware keeps: the initiator instance
// and login statistics, the attributes of each active session and the node
// attributes.
//
//   vexo::sim::IscsiStatsState& st = vexo::sim::iscsi_stats(controller, 0);
//   st.login.last_failure_type = 5;           // the next 6/47 tells it
//   vexo::sim::session_counters(st, 0x200).digest_errors = 3;
//
// Commands answered (subsystem/opcode): instance statistics 6/46 (the session
// count is the function's own), login statistics 6/47, session attributes
// 6/48 (each answer moves the session's PDU and octet counters on, so every
// read sees new values; the alias is the one of the session's target out
// there) and node attributes 2/30.
#pragma once

#include <type_traits>

#include "sim/simulator.h"
#include "transport/records/iscsi_stats_records.h"

namespace vexo::sim {

struct SessionCounters {
  u32 session_handle = 0;  // 0: the row is free
  u32 command_pdus = 0;
  u32 response_pdus = 0;
  uint64_t tx_octets = 0;
  uint64_t rx_octets = 0;
  u32 digest_errors = 0;
  u32 connection_timeouts = 0;
};

// What one session-attribute answer adds to a session's counters.
inline constexpr u32 kSimPdusPerRead = 4;
inline constexpr u32 kSimTxOctetsPerRead = 4096;
inline constexpr u32 kSimRxOctetsPerRead = 8192;
inline constexpr size_t kSimCountedSessions = 128;

struct IscsiStatsState {
  initiator_instance_stats instance = {};
  initiator_login_stats login = {};
  node_attribs node = {};
  SessionCounters sessions[kSimCountedSessions] = {};
  // The entry count 6/48 reports; 0xFFFFFFFF: the entries it wrote.
  u32 reported_entry_count = 0xFFFFFFFFu;
  // Session-attribute requests answered, and the handle count of each of the
  // last eight (most recent last).
  u32 attribute_requests = 0;
  u32 batch_sizes[8] = {};
};
static_assert(std::is_trivially_copyable_v<IscsiStatsState>);

// The state of iSCSI function `position` of a controller; node attributes by
// default: one node of role 2 with one portal (row status 1, role 2,
// protocol 6, tag 1).
IscsiStatsState& iscsi_stats(Controller& controller, size_t position);
// The counters of a session, a free row taken for a new handle (the last row
// when all are taken).
SessionCounters& session_counters(IscsiStatsState& state, u32 session_handle);

void register_iscsi_stats_commands(Simulator& sim);

}  // namespace vexo::sim

// Session commands of an iSCSI function (firmware subsystem 6).
#include <cstring>

#include "sim/iscsi/discovery_state.h"
#include "sim/iscsi/iscsi_state.h"
#include "sim/iscsi/lun_state.h"
#include "sim/iscsi/network_state.h"
#include "sim/iscsi/stats_state.h"
#include "sim/iscsi/target_state.h"

namespace vexo::sim {

// Answers the two session queries, one returning a full record by handle and the other listing the
// handles, both from the session array in IscsiFunctionState. It also holds the registration entry
// point that brings in the handlers of the other command groups, so one call covers them.
void register_iscsi_interface_commands(Simulator& sim);

namespace {

constexpr u8 kMalformed = 3;
constexpr u8 kNoSuchSession = 11;

void get_a_session(Command& c) {
  if (c.payload.size() < sizeof(session_params)) {
    c.status = kMalformed;
    return;
  }
  IscsiFunctionState& s = iscsi_state(c);
  u32 handle = 0;
  // The payload's first four bytes carry the handle; it is copied out because the answer
  // overwrites them.
  std::memcpy(&handle, c.payload.data(), sizeof handle);
  for (u32 i = 0; i < s.session_count && i < kSimSessions; ++i) {
    if (s.sessions[i].session_handle != handle) continue;
    std::memcpy(c.payload.data(), &s.sessions[i], sizeof(session_params));
    return;
  }
  c.status = kNoSuchSession;
}

void active_sessions(Command& c) {
  if (c.payload.size() < sizeof(active_session_list_head)) {
    c.status = kMalformed;
    return;
  }
  IscsiFunctionState& s = iscsi_state(c);
  const u32 held = s.session_count < kSimSessions ? s.session_count : kSimSessions;
  const u32 reported = s.reported_session_count == 0xFFFFFFFFu ? held : s.reported_session_count;
  // The list's own length, which the size query asks for.
  c.actual_length = static_cast<u32>(sizeof(active_session_list_head) + 4 * held);
  std::memset(c.payload.data(), 0, c.payload.size());
  std::memcpy(c.payload.data(), &reported, sizeof reported);
  // Writes whole handles only: a 16-byte payload takes two, although the count may be higher.
  for (u32 i = 0; i < held && 8 + 4 * (i + 1) <= c.payload.size(); ++i)
    std::memcpy(c.payload.data() + 8 + 4 * i, &s.sessions[i].session_handle, sizeof(u32));
}

}  // namespace

void register_iscsi_commands(Simulator& sim) {
  register_iscsi_interface_commands(sim);
  sim.on(6, 14, get_a_session);
  sim.on(6, 29, active_sessions);
  register_iscsi_target_commands(sim);
  register_iscsi_discovery_commands(sim);
  register_lun_commands(sim);
  register_initiator_commands(sim);
  register_iscsi_network_commands(sim);
  register_iscsi_stats_commands(sim);
}

}  // namespace vexo::sim

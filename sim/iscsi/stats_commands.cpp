// Statistics commands of an iSCSI function: 6/46, 6/47, 6/48 and 2/30.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sim/iscsi/iscsi_state.h"
#include "sim/iscsi/stats_state.h"
#include "sim/iscsi/target_state.h"

namespace vexo::sim {
namespace {

// Serves statistics from a per-function state and the function's session array. Three commands
// return one record through answer_record; 6/48 takes a list of session handles and returns an
// entry for each one found that fits. Reading is not passive there: each entry first advances that
// session's counters, so successive reads show traffic. session_counters hands out the counter
// rows.
constexpr u8 kMalformed = 3;

IscsiStatsState& stats_of(Function& f) {
  // Returns existing state untouched, so values changed through iscsi_stats are not reset to the
  // defaults below.
  if (IscsiStatsState* held = f.states.find<IscsiStatsState>()) return *held;
  IscsiStatsState& s = f.state<IscsiStatsState>();
  s.node.node_count = 1;
  s.node.node_roles = 2;
  s.node.portal_count = 1;
  s.node.port_row_status = 1;
  s.node.portal_role = 2;
  s.node.portal_protocol = 6;
  s.node.portal_tag = 1;
  return s;
}

// Copies a record of the state into a payload of its exact size.
template <class Record>
void answer_record(Command& c, const Record& record) {
  if (c.payload.size() != sizeof(Record)) {
    c.status = kMalformed;
    return;
  }
  std::memcpy(c.payload.data(), &record, sizeof record);
}

void instance_stats(Command& c) {
  IscsiStatsState& st = stats_of(c.function);
  // Works on a copy: the live session count goes into the answer, while the stored record stays as
  // it was set.
  initiator_instance_stats record = st.instance;
  const IscsiFunctionState& f = iscsi_state(c);
  record.session_count = std::min<u32>(f.session_count, kSimSessions);
  answer_record(c, record);
}

void login_stats(Command& c) { answer_record(c, stats_of(c.function).login); }

void node_attributes(Command& c) { answer_record(c, stats_of(c.function).node); }

const session_params* held_session(const IscsiFunctionState& f, u32 handle) {
  for (u32 i = 0; i < f.session_count && i < kSimSessions; ++i)
    if (f.sessions[i].session_handle == handle) return &f.sessions[i];
  return nullptr;
}

// The alias of the target out there that the session is logged in to.
void copy_alias(Command& c, const session_params& s, char (&alias)[32]) {
  const IscsiNetwork& n = iscsi_network(c);
  for (u32 i = 0; i < n.remote_count && i < kSimRemoteTargets; ++i) {
    // The first target whose name matches, ignoring case, supplies the alias. Without a match the
    // caller's zeroed alias stays.
    if (strncasecmp(n.remote[i].name, s.target_name, sizeof s.target_name) != 0) continue;
    std::memcpy(alias, n.remote[i].alias, sizeof alias);
    return;
  }
}

void session_attributes(Command& c) {
  session_attribs_head head{};
  if (c.payload.size() < sizeof head) {
    c.status = kMalformed;
    return;
  }
  std::memcpy(&head, c.payload.data(), sizeof head);
  // The size check above keeps this subtraction from wrapping. Comparing the count with the room
  // also avoids multiplying an unchecked count by 4.
  const size_t room = (c.payload.size() - sizeof head) / sizeof(u32);
  if (head.magic != kSessionAttribsMagic || head.count > room) {
    c.status = kMalformed;
    return;
  }
  std::vector<u32> handles(head.count);
  // The handles must be copied out here, because the payload is cleared and reused for the answer.
  std::memcpy(handles.data(), c.payload.data() + sizeof head, handles.size() * sizeof(u32));
  IscsiStatsState& st = stats_of(c.function);
  // Moves the sizes one place down, dropping the oldest, so index 7 holds the newest. Refused
  // requests never get this far.
  std::copy(st.batch_sizes + 1, st.batch_sizes + 8, st.batch_sizes);
  st.batch_sizes[7] = head.count;
  ++st.attribute_requests;

  std::memset(c.payload.data(), 0, c.payload.size());
  const IscsiFunctionState& f = iscsi_state(c);
  u32 written = 0;
  for (u32 handle : handles) {
    const session_params* s = held_session(f, handle);
    // Placed by entries written, not by request position, so skipped handles leave no gap: with 5,
    // 9, 7 and 9 unknown, 7 lands in the second entry.
    const size_t at = sizeof head + written * sizeof(session_attribs_entry);
    // Skips before session_counters is called, so an unknown handle neither claims a row nor
    // advances a counter.
    if (!s || at + sizeof(session_attribs_entry) > c.payload.size()) continue;
    SessionCounters& k = session_counters(st, handle);
    // Advancing before the values are copied means the first read already shows one step. A handle
    // listed twice gets two entries, the second a step higher.
    k.command_pdus += kSimPdusPerRead;
    k.response_pdus += kSimPdusPerRead;
    k.tx_octets += kSimTxOctetsPerRead;
    k.rx_octets += kSimRxOctetsPerRead;
    session_attribs_entry e{};
    e.session_handle = handle;
    e.direction = 2;  // outbound: the local initiator to a target out there
    copy_alias(c, *s, e.target_alias);
    e.command_pdus = k.command_pdus;
    e.response_pdus = k.response_pdus;
    e.tx_data_octets = k.tx_octets;
    e.rx_data_octets = k.rx_octets;
    e.digest_errors = k.digest_errors;
    e.connection_timeout_errors = k.connection_timeouts;
    std::memcpy(c.payload.data() + at, &e, sizeof e);
    ++written;
  }
  // An override changes only the reported count; actual_length below still follows the entries
  // written.
  head.count = st.reported_entry_count == 0xFFFFFFFFu ? written : st.reported_entry_count;
  std::memcpy(c.payload.data(), &head, sizeof head);
  c.actual_length = static_cast<u32>(sizeof head + written * sizeof(session_attribs_entry));
}

}  // namespace

IscsiStatsState& iscsi_stats(Controller& controller, size_t position) {
  return stats_of(controller.functions.at(position));
}

SessionCounters& session_counters(IscsiStatsState& state, u32 session_handle) {
  SessionCounters* free_row = nullptr;
  for (SessionCounters& k : state.sessions) {
    if (k.session_handle == session_handle) return k;
    // A free row is only remembered, since the handle may still turn up in a later row.
    if (!free_row && k.session_handle == 0) free_row = &k;
  }
  // With every row taken, the last one is reused and its previous session loses its counters.
  SessionCounters& row = free_row ? *free_row : state.sessions[kSimCountedSessions - 1];
  row = SessionCounters{};
  row.session_handle = session_handle;
  return row;
}

void register_iscsi_stats_commands(Simulator& sim) {
  sim.on(6, 46, instance_stats);
  sim.on(6, 47, login_stats);
  sim.on(6, 48, session_attributes);
  sim.on(2, 30, node_attributes);
}

}  // namespace vexo::sim

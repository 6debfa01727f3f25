// The firmware's SendTargets discovery: a discovery session to the function's
// target server, SendTargets 6/33 (and its size query) answering the listed
// targets in parts, the continuation 6/34, and the firmware configuration
// 1/58 with its target counts.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "sim/iscsi/discovery_state.h"
#include "transport/records/iscsi_sendtargets_records.h"
#include "transport/records/iscsi_target_records.h"

namespace vexo::sim {
namespace {

// Plays the discovery target server of an iSCSI function. discovery_login() opens a session and
// returns its handle, sendtargets() answers the first part of the list for that handle,
// sendtargets_more() sends later parts while a session is open, and discovery_logout() closes it.
// They share one DiscoveryState per function, which holds a single open handle, so a new login
// replaces the earlier one. Status kMore says that targets remain after the part just sent.
constexpr u8 kMalformed = 3;
constexpr u8 kFailed = 1;
constexpr u8 kMore = 4;  // more targets than this answer holds
constexpr u16 kUnreachable = 19, kNoSuchSession = 18;

void set_listed(ListedTarget& t, const char* name, u8 last_octet) {
  std::snprintf(t.name, sizeof t.name, "%s", name);
  const u8 address[4] = {192, 168, 10, last_octet};
  std::memcpy(t.address, address, sizeof address);
}

DiscoveryState& state_of(Function& f) {
  // The default targets are filled in only when the state is created, so a test that shortens or
  // replaces the list keeps its changes.
  if (DiscoveryState* held = f.states.find<DiscoveryState>()) return *held;
  DiscoveryState& d = f.state<DiscoveryState>();
  set_listed(d.targets[0], "iqn.2026-01.net.sim:disk0", 20);
  set_listed(d.targets[1], "iqn.2026-01.net.sim:vault", 21);
  set_listed(d.targets[2], "iqn.2026-01.net.sim:tape0", 22);
  d.count = 3;
  return d;
}

// Writes the targets [first, first + n) that fit and match the key; the
// number written.
u32 write_targets(const DiscoveryState& d, std::span<u8> out, u32 first, u32 n, std::string_view key) {
  // The buffer is the command's own payload, so this wipes the request. Callers copy the request
  // out first, and key must not point into the payload.
  std::memset(out.data(), 0, out.size());
  size_t offset = kSendTargetsAnswerHead;
  u32 written = 0;
  constexpr size_t kRecord = sizeof(sendtargets_target) + sizeof(sendtargets_address);
  for (u32 i = first; i < d.count && i < kSimListedTargets && written < n; ++i) {
    const ListedTarget& t = d.targets[i];
    if (key != "SendTargets=All" && key.substr(std::string_view("SendTargets=").size()) != t.name) continue;
    // A target and its address are written together or not at all; the rest is left for a later
    // part.
    if (offset + kRecord > out.size()) break;
    sendtargets_target head{};
    head.address_count = 1;
    std::memcpy(head.name, t.name, sizeof head.name);
    sendtargets_address a{};
    a.ip_type = 1;
    std::memcpy(a.address, t.address, 4);
    a.port = t.port;
    a.group_tag = t.tag;
    std::memcpy(out.data() + offset, &head, sizeof head);
    std::memcpy(out.data() + offset + sizeof head, &a, sizeof a);
    offset += kRecord;
    ++written;
  }
  // The answer begins with the number of targets written, known only after the loop.
  std::memcpy(out.data(), &written, sizeof written);
  return written;
}

// Counts all matching targets regardless of room or part size, so that sendtargets() can tell
// whether its answer was cut short.
u32 listed_for(const DiscoveryState& d, std::string_view key) {
  if (key == "SendTargets=All") return std::min<u32>(d.count, kSimListedTargets);
  u32 n = 0;
  for (u32 i = 0; i < d.count && i < kSimListedTargets; ++i)
    n += key.substr(std::string_view("SendTargets=").size()) == d.targets[i].name;
  return n;
}

void sendtargets(Command& c) {
  DiscoveryState& d = state_of(c.function);
  // The exact size of the bare request marks a size query, which needs no session.
  if (c.payload.size() == sizeof(sendtargets_request)) {
    // The size query: the length of the answer buffer.
    c.actual_length = kSendTargetsBufferSize;
    return;
  }
  if (c.payload.size() < kSendTargetsBufferSize) {
    c.status = kMalformed;
    return;
  }
  sendtargets_request r;
  std::memcpy(&r, c.payload.data(), sizeof r);
  // open_session is 0 when no session is open, so it is tested on its own: otherwise a handle of 0
  // would match.
  if (r.kind != kSendTargetsFirst || d.open_session == 0 || r.session_handle != d.open_session) {
    c.status = kFailed;
    c.additional_status = kNoSuchSession;
    return;
  }
  const std::string_view key(r.text, strnlen(r.text, sizeof r.text));
  // A forged answer still needs a valid session. It is cut to the size of its array, the rest of
  // the buffer is zero and the status is left alone.
  if (d.forged_length) {
    std::memset(c.payload.data(), 0, c.payload.size());
    std::memcpy(c.payload.data(), d.forged, std::min<size_t>(d.forged_length, sizeof d.forged));
    return;
  }
  const u32 written = write_targets(d, c.payload, 0, d.part_size, key);
  // With three targets and a part size of 1, one of three is written, so kMore is set.
  if (written < listed_for(d, key)) c.status = kMore;
}

void sendtargets_more(Command& c) {
  DiscoveryState& d = state_of(c.function);
  if (c.payload.size() < kSendTargetsBufferSize) {
    c.status = kMalformed;
    return;
  }
  sendtargets_continuation r;
  std::memcpy(&r, c.payload.data(), sizeof r);
  if (r.kind != kSendTargetsContinue || d.open_session == 0) {
    c.status = kFailed;
    c.additional_status = kNoSuchSession;
    return;
  }
  const u32 written = write_targets(d, c.payload, r.received, r.wanted, "SendTargets=All");
  // The received count is also the index to go on from. With three targets, received 1 and wanted
  // 1 reach 2 and set kMore; received 2 then reaches 3 and ends the list.
  if (r.received + written < std::min<u32>(d.count, kSimListedTargets)) c.status = kMore;
}

}  // namespace

DiscoveryState& discovery_state(Controller& controller, size_t position) {
  return state_of(controller.functions.at(position));
}

DiscoveryState& discovery_state(Command& c) { return state_of(c.function); }

bool discovery_login(Command& c, const target_params& r) {
  // Returns before touching the payload, so the caller can still treat the request as a normal
  // login.
  if (!(r.flags & kTargetDiscovery)) return false;
  DiscoveryState& d = state_of(c.function);
  // The payload is cleared before the request is read further, so r must be a copy and not a view
  // of the payload, which must hold at least a target_params.
  std::memset(c.payload.data(), 0, sizeof(target_params));
  if (!d.server_reachable || r.ip_type != 1 || std::memcmp(r.address, d.server_address, 4) != 0 ||
      r.port != d.server_port) {
    c.status = kFailed;
    c.additional_status = kUnreachable;
    return true;
  }
  // The policy is consulted only once the server is reached, so a wrong address or port is
  // reported as unreachable whatever the policy says.
  if (const LoginOutcome no = refusal(d.policy, r.options.connection); no.status) {
    c.status = no.status;
    c.additional_status = no.additional;
    return true;
  }
  // Handles count up from the start value: 0x900 for the first login, 0x901 for the second.
  d.open_session = d.next_handle++;
  login_answer answer{};
  answer.session_handle = d.open_session;
  answer.discovery_open = 0x01;
  answer.connection_id = 1;
  std::memcpy(c.payload.data(), &answer, sizeof answer);
  return true;
}

bool discovery_logout(Command& c, u32 handle) {
  DiscoveryState& d = state_of(c.function);
  // Without the test for 0, a logout with handle 0 would succeed while no session is open.
  if (d.open_session == 0 || handle != d.open_session) return false;
  d.open_session = 0;
  return true;
}

void register_iscsi_discovery_commands(Simulator& sim) {
  sim.on(6, 33, sendtargets);
  sim.on(6, 34, sendtargets_more);
}

}  // namespace vexo::sim

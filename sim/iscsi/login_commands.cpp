// The firmware's logins: the decision of a login against the target's policy,
// the login command 6/23 and the logout 6/24.
#include <strings.h>

#include <cstring>

#include "sim/iscsi/discovery_state.h"
#include "sim/iscsi/iscsi_state.h"
#include "sim/iscsi/target_state.h"

namespace vexo::sim {
namespace {

// Carries out logins and logouts against simulated remote targets. A login goes to discovery_login
// first; if that does not take it, log_in looks for a session already open, finds the remote
// target, has refusal judge CHAP and digests, and appends a session. A logout goes to
// discovery_logout first, then removes the session from the array. Sessions sit in
// IscsiFunctionState, remote targets, handle counters and eto rows in IscsiNetwork, and both
// commands have to update the two together.
constexpr u8 kMalformed = 3;
constexpr u8 kFailed = 1;
constexpr u16 kUnreachable = 19, kTcpFailure = 21, kNoSuchSessionCode = 18, kAuthentication = 44, kNoTarget = 46,
              kDigest = 100;
constexpr u8 kTooManySessions = 20;
constexpr u32 kStateOpen = 0x01;

// Optional accepts both answers; otherwise the two comparisons must agree. Required with asked
// false gives true == false, a refusal.
bool policy_allows(Policy p, bool asked) {
  return p == Policy::Optional || (p == Policy::Required) == asked;
}

size_t text_length(const char* text, size_t width) { return strnlen(text, width); }

bool same_entry(const session_params& s, const target_params& r) {
  // Reads the qualifier high byte first, the way log_in stores it: bytes 01 02 give 0x0102.
  const u16 qualifier = static_cast<u16>(s.isid[4] << 8 | s.isid[5]);
  return strncasecmp(s.target_name, r.target_name, sizeof s.target_name) == 0 &&
         std::memcmp(s.destination_address, r.address, 16) == 0 && s.destination_port == r.port &&
         qualifier == r.isid_qualifier &&
         strncasecmp(s.initiator_name, r.initiator_name, sizeof s.initiator_name) == 0;
}

// Writes *flags only on a match, so the caller must preset it; a null pointer just asks whether
// the entry exists.
bool persistent_entry(const IscsiFunctionState& f, const target_params& r, u32* flags) {
  for (u32 i = 0; i < f.persistent_count && i < kSimPersistentTargets; ++i) {
    const target_params& e = f.persistent[i];
    if (strncasecmp(e.target_name, r.target_name, sizeof e.target_name) == 0 &&
        std::memcmp(e.address, r.address, 16) == 0 && e.port == r.port && e.isid_qualifier == r.isid_qualifier &&
        strncasecmp(e.initiator_name, r.initiator_name, sizeof e.initiator_name) == 0) {
      if (flags) *flags = e.flags;
      return true;
    }
  }
  return false;
}

}  // namespace

LoginOutcome refusal(const RemoteTarget& t, const login_connection_options& o) {
  const bool chap = o.chap == 1;
  // CHAP is judged before the digests, so a login that fails both reports 44, not 100.
  if (!policy_allows(t.chap, chap)) return {-1, kFailed, kAuthentication};
  if (chap) {
    const size_t expected = text_length(t.chap_secret, sizeof t.chap_secret);
    // Lengths must agree before the bytes are compared, so a mere prefix of the secret is refused.
    if (expected == 0 || o.target_chap_secret_length != expected ||
        std::memcmp(o.target_chap_secret, t.chap_secret, expected) != 0)
      return {-1, kFailed, kAuthentication};
  }
  if (!policy_allows(t.header_digest, o.header_digest == 1) || !policy_allows(t.data_digest, o.data_digest == 1))
    return {-1, kFailed, kDigest};
  return {};
}

LoginOutcome log_in(Command& c, const target_params& r) {
  IscsiFunctionState& f = iscsi_state(c);
  IscsiNetwork& n = iscsi_network(c);
  // A repeated login returns the index of the open session with status 0 and adds nothing. This
  // comes before the target lookup, so it succeeds even if the target has become unreachable.
  for (u32 i = 0; i < f.session_count && i < kSimSessions; ++i)
    if (same_entry(f.sessions[i], r) && (f.sessions[i].state & kStateOpen)) return {static_cast<int>(i), 0, 0};
  const RemoteTarget* t = nullptr;
  // There is no break, so the last match wins. Only ip_type 1 can match; other types end as
  // unreachable.
  for (u32 i = 0; i < n.remote_count && i < kSimRemoteTargets; ++i)
    if (r.ip_type == 1 && std::memcmp(n.remote[i].address, r.address, 4) == 0 && n.remote[i].port == r.port)
      t = &n.remote[i];
  if (!t) return {-1, kFailed, kUnreachable};
  if (t->tcp_fails) return {-1, kFailed, kTcpFailure};
  if (strncasecmp(t->name, r.target_name, sizeof t->name) != 0) return {-1, kFailed, kNoTarget};
  if (const LoginOutcome no = refusal(*t, r.options.connection); no.status) return no;
  // Must precede the slot access below: with 128 sessions held, index 128 lies past the array.
  if (f.session_count >= kSimSessions) return {-1, kTooManySessions, 0};

  session_params& s = f.sessions[f.session_count];
  // The slot may still hold an old record, because a logout only lowers the count after shifting.
  std::memset(&s, 0, sizeof s);
  s.session_handle = n.next_session_handle++;
  s.state = kStateOpen;
  const u8 isid[6] = {0x40, 0x00, 0x01, 0x37, static_cast<u8>(r.isid_qualifier >> 8),
                      static_cast<u8>(r.isid_qualifier & 0xFF)};
  std::memcpy(s.isid, isid, sizeof isid);
  s.tsih = n.next_tsih++;
  // Stays 0 when no persistent entry matches, so the boot flag cannot be set for such a session.
  u32 entry_flags = 0;
  const bool persistent = persistent_entry(f, r, &entry_flags);
  s.flags = (persistent ? 0 : kSessionNotPersistent) | (entry_flags & kTargetBoot ? kSessionBoot : 0);
  s.connection_count = 1;
  std::memcpy(s.target_name, r.target_name, sizeof s.target_name);
  std::memcpy(s.initiator_name, r.initiator_name, sizeof s.initiator_name);
  s.session = r.options.session;
  s.connection_id = 1;
  s.cid = 1;
  s.connection_flags = 0x01;
  // Gives each tsih its own port: 5 becomes 0xC005, which is 49157.
  s.source_port = static_cast<u16>(0xC000 + s.tsih);
  s.destination_port = r.port;
  s.source_ip_type = 1;
  std::memcpy(s.source_address, f.address, 4);
  s.destination_ip_type = r.ip_type;
  std::memcpy(s.destination_address, r.address, 16);
  s.connection = r.options.connection;
  s.connection.tcp_mss = 1460;
  // Claims the first row with handle 0. If none is free, the login still succeeds, without a row.
  for (SessionEto& e : n.eto) {
    if (e.session_handle != 0) continue;
    e.session_handle = s.session_handle;
    e.eto = r.eto != kTargetEtoNotGiven && r.eto != 0 ? r.eto : 60;
    break;
  }
  // The count rises only once the record is complete; the value returned is the index before the
  // increment.
  return {static_cast<int>(f.session_count++), 0, 0};
}

namespace {

void login_target(Command& c) {
  if (c.payload.size() < sizeof(target_params)) {
    c.status = kMalformed;
    return;
  }
  target_params request;
  // Works on a copy, since the answer overwrites the request in the same payload.
  std::memcpy(&request, c.payload.data(), sizeof request);
  if (discovery_login(c, request)) return;
  const LoginOutcome outcome = log_in(c, request);
  // The answer takes the place of the whole request, as the firmware writes it.
  std::memset(c.payload.data(), 0, sizeof(target_params));
  if (outcome.session < 0) {
    c.status = outcome.status;
    c.additional_status = outcome.additional;
    return;
  }
  const session_params& s = iscsi_state(c).sessions[outcome.session];
  login_answer answer{};
  answer.session_handle = s.session_handle;
  answer.connection_id = s.connection_id;
  answer.session = s.session;
  answer.connection = s.connection;
  std::memcpy(c.payload.data(), &answer, sizeof answer);
}

void logout_target(Command& c) {
  if (c.payload.size() < sizeof(logout_params)) {
    c.status = kMalformed;
    return;
  }
  logout_params r;
  std::memcpy(&r, c.payload.data(), sizeof r);
  if (discovery_logout(c, r.session_handle)) return;
  IscsiFunctionState& f = iscsi_state(c);
  for (u32 i = 0; i < f.session_count && i < kSimSessions; ++i) {
    if (f.sessions[i].session_handle != r.session_handle) continue;
    // Closes the gap, because the scans expect sessions at 0 to session_count - 1. Closing index 1
    // of three moves index 2 to 1, so indexes obtained earlier may no longer fit.
    for (u32 k = i + 1; k < f.session_count && k < kSimSessions; ++k) f.sessions[k - 1] = f.sessions[k];
    --f.session_count;
    for (SessionEto& e : iscsi_network(c).eto)
      if (e.session_handle == r.session_handle) e = SessionEto{};
    return;
  }
  c.status = kFailed;
  c.additional_status = kNoSuchSessionCode;
}

}  // namespace

void register_iscsi_login_commands(Simulator& sim) {
  sim.on(6, 23, login_target);
  sim.on(6, 24, logout_target);
}

}  // namespace vexo::sim

/*
 * Mirrors the firmware's iSCSI sessions in the node tree and refreshes their values when they are
 * read. get_all_sessions walks the active handles, finds the owning target of each record, looks
 * for a known session with VEXO_check_for_duplicate_session and otherwise builds one through
 * setup_session and setup_connection. The handle objects attached there are what
 * get_session_attribs and VEXO_update_connection_props later use to find the record and its node
 * again. The duplicate check relies on scratch slots filled beforehand in a fixed order:
 * destination address, port, initiator name, decimal qualifier.
 */
#include "backend/iscsi/sessions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/active_session_list.h"
#include "backend/iscsi/eto.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/isid.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/target_params.h"
#include "backend/iscsi/targets.h"
#include "hierarchy/iscsi/builders.h"
#include "transport/commands.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::field_text;
using vexo::adapter::for_each_instance;
using vexo::adapter::same_text;
using vexo::iscsi::handle_of;

const char* yes_no(bool v) { return v ? "Yes" : "No"; }
// Only the value 1 reads as CRC32C; every other value is shown as None.
const char* digest_text(u8 v) { return v == 1 ? "CRC32C" : "None"; }
const char* method_text(const login_connection_options& o) {
  // Mutual CHAP counts only while CHAP itself is on: chap 0 with mutual_chap 1 still gives "None".
  if (o.chap != 1) return "None";
  return o.mutual_chap == 1 ? "Mutual CHAP" : "One-Way CHAP";
}

// A secret as the record holds it: at most 16 bytes, never past its length.
std::string secret_text(const u8 (&field)[16], u16 length) {
  // A zero byte ends the text before the length does: a length of 12 with a zero at offset 8 gives
  // 8 characters, while a length of 20 is first cut to 16.
  const size_t n = length < sizeof field ? length : sizeof field;
  return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), n));
}

// Forty bytes hold the longest plain IPv6 text, 39 characters, and its terminator.
void address_text(const u8 bytes[16], u8 ip_type, char (&out)[40]) { ipaddr_to_string(bytes, out, ip_type); }

// The qualifier of a persistence slot: written in decimal, read the same way.
bool decimal_qualifier(const char* text, u32& out) {
  char* end = nullptr;
  // strtoul sets errno on a range error but does not clear it on success, so an older value would
  // look like a failure here.
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  // Empty text, trailing characters, a range error and values above 0xFFFF are refused, and out is
  // then left untouched.
  if (end == text || *end || errno || v > 0xFFFF) return false;
  out = static_cast<u32>(v);
  return true;
}

// Reads the qualifier in the form the ISIDQualifier property holds: "0201" gives 513, the same
// number decimal_qualifier gets from "513". The two readers are not interchangeable, since "0201"
// read as decimal would be 201. Only the low 16 bits are kept.
bool hex_qualifier(const char* text, u32& out) {
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 16);
  if (end == text || errno) return false;
  out = static_cast<u32>(v & 0xFFFF);
  return true;
}

// A property of a session or its connection: the session refreshed from the
// firmware, then the cached value.
u32 refresh_and_answer(hm_node* property, hm_node* session, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  // Operations other than a read succeed without touching the buffer or the firmware.
  if (op != PROP_OP_GET) return 0;
  // A session without a handle cannot be looked up in the firmware, so its cached value is
  // answered as it stands. A failed refresh returns its result before the cached value is
  // answered.
  if (node_handle* h = handle_of(session)) {
    if (const u32 r = get_session_attribs(h->function_index, vexo::adapter::domain_of(property),
                                          vexo::adapter::port_of(property), session))
      return r;
  }
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

}  // namespace

namespace vexo::iscsi {

const char* session_state_text(u32 state) {
  // Several bits can be set at once, so the order of the tests decides: 0x0021 reads as Open, not
  // Closed. Either bit of 0x1040 is enough for In Recovery.
  if (state & 0x0001) return "Open";
  if (state & 0x0020) return "Closed";
  if (state & 0x0002) return "Login in Progress";
  if (state & 0x0100) return "Login failed";
  if (state & 0x0800) return "Logout failed";
  if (state & 0x1040) return "In Recovery";
  if (state & 0x2000) return "Deleted";
  return "Unknown";
}

std::string qualifier_text(const u8 isid[6]) {
  char text[8];
  // The last two ISID bytes become four hex digits: 0x02 and 0x01 give "0201", which hex_qualifier
  // reads back as 513.
  std::snprintf(text, sizeof text, "%02x%02x", isid[4], isid[5]);
  return text;
}

u32 connection_entries(const session_params& record) {
  if (record.connection_count > 1)
    pdebug(kBackend, 3, "%s:connection count %u cut to 1\n", "connection_entries", record.connection_count);
  // Callers loop up to this number, so a count of zero skips their connection work altogether.
  return record.connection_count ? 1 : 0;
}

}  // namespace vexo::iscsi

extern "C" {

u32 set_session_login_options(hm_node* g, const login_session_options* o) {
  if (!g || !o) return 1;
  u32 r = set_prop_val(g, "InitialR2T", "%s", yes_no(o->flags & kLoginInitialR2T));
  r |= set_prop_val(g, "ImmediateData", "%s", yes_no(o->flags & kLoginImmediateData));
  // FirstBurstLength limits unsolicited data. With ImmediateData off and InitialR2T on, none may
  // be sent, so the number has no effect; in the other three combinations it is shown.
  const bool irrelevant = !(o->flags & kLoginImmediateData) && (o->flags & kLoginInitialR2T);
  if (irrelevant) r |= set_prop_val(g, "FirstBurstLength", "Irrelevant");
  else r |= set_prop_val(g, "FirstBurstLength", "%u", o->first_burst_length);
  r |= set_prop_val(g, "MaxConnections", "%u", o->max_connections);
  r |= set_prop_val(g, "MaxBurstLength", "%u", o->max_burst_length);
  r |= set_prop_val(g, "MaxOutstandingR2T", "%u", o->max_outstanding_r2t);
  r |= set_prop_val(g, "DataPDUInOrder", "%s", yes_no(o->flags & kLoginDataPduInOrder));
  r |= set_prop_val(g, "DataSequenceInOrder", "%s", yes_no(o->flags & kLoginDataSequenceInOrder));
  r |= set_prop_val(g, "DefaultTime2Wait", "%u", o->default_time2wait);
  r |= set_prop_val(g, "DefaultTime2Retain", "%u", o->default_time2retain);
  r |= set_prop_val(g, "ErrorRecoveryLevel", "%u", o->error_recovery_level);
  return r;
}

u32 set_connection_login_options(hm_node* g, const login_connection_options* o) {
  // Callers pass the result of child_group straight in, so a missing group is reported here as 1.
  if (!g || !o) return 1;
  u32 r = set_prop_val(g, "HeaderDigest", "%s", digest_text(o->header_digest));
  r |= set_prop_val(g, "DataDigest", "%s", digest_text(o->data_digest));
  r |= set_prop_val(g, "TCPMSS", "%u", o->tcp_mss);
  r |= set_prop_val(g, "AuthenticationMethod", "%s", method_text(*o));
  return r;
}

u32 setup_initiator_target_loginopts(hm_node* owner, const login_connection_options* o) {
  if (!owner || !o) return 1;
  // The same record fills either a target or a session, and the node's name selects which options
  // group is used. Digests go into that group itself, the CHAP values into its Authentication
  // child.
  const bool target = std::strcmp(owner->name, "Target") == 0;
  hm_node* g = child_group(owner, target ? "TargetLoginOptions" : "SessionLoginOptions");
  hm_node* auth = child_group(g, "Authentication");
  if (!g || !auth) return 1;
  u32 r = set_prop_val(g, "HeaderDigest", "%s", digest_text(o->header_digest));
  r |= set_prop_val(g, "DataDigest", "%s", digest_text(o->data_digest));
  r |= set_prop_val(auth, "AuthenticationMethod", "%s", method_text(*o));
  r |= set_prop_val(auth, "InitiatorCHAPName", "%s", std::string(field_text(o->initiator_chap_name)).c_str());
  r |= set_prop_val(auth, "InitiatorSecret", "%s",
                    secret_text(o->initiator_chap_secret, o->initiator_chap_secret_length).c_str());
  r |= set_prop_val(auth, "TargetCHAPName", "%s", std::string(field_text(o->target_chap_name)).c_str());
  r |= set_prop_val(auth, "TargetSecret", "%s",
                    secret_text(o->target_chap_secret, o->target_chap_secret_length).c_str());
  return r;
}

// Creates the session node, attaches its handle object and then stores the negotiated values if
// any are given. The handle object keeps the session handle for later firmware requests and the
// portal group tag in word3, with 0 when no tag is passed. The unnamed text argument is ignored.
hm_node* setup_session(hm_node* target, u32 function_index, u32 session_handle, const char*,
                       const login_session_options* negotiated, hm_node* persist_parent, hm_node* action,
                       char params[6][256], const char* portal_group_tag) {
  if (!target) return nullptr;
  hm_node* session = initialize_Session(target, persist_parent, action, params);
  if (!session) return nullptr;
  node_handle* h = vexo::adapter::new_node_handle(function_index);
  if (!h) return nullptr;
  h->handle = session_handle;
  h->word3 = portal_group_tag ? static_cast<u32>(std::strtoul(portal_group_tag, nullptr, 10)) : 0;
  session->u.group->handle = h;
  if (negotiated) set_session_login_options(child_group(session, "SessionNegotiatedLoginOptions"), negotiated);
  if (!child_group(target, "TargetLoginOptions") || !child_group(session, "SessionLoginOptions")) return nullptr;
  return session;
}

hm_node* setup_connection(hm_node* session, u32 connection_id, const login_connection_options* negotiated,
                          hm_node* persist_parent, hm_node* action, char params[6][256]) {
  if (!session) return nullptr;
  hm_node* connection = initialize_Connection(session, persist_parent, action, params);
  if (!connection) return nullptr;
  // The function index stays 0 because refreshes take it from the session's handle object; only
  // the connection id matters here.
  node_handle* h = vexo::adapter::new_node_handle(0);
  if (!h) {
    // A connection left without a handle object could not be matched to a record and would make
    // VEXO_check_for_duplicate_session fail, so the node is removed again.
    delete_node(connection);
    return nullptr;
  }
  h->handle = connection_id;
  connection->u.group->handle = h;
  if (negotiated) set_connection_login_options(child_group(connection, "ConnectionNegotiatedLoginOptions"), negotiated);
  return connection;
}

u32 VEXO_update_connection_props(const session_params* s, hm_node* session) {
  if (!s || !session) {
    pdebug(kBackend, 3, "%s:pGetASessionParams or session nodes are NULL.\n", "VEXO_update_connection_props");
    return 1;
  }
  const u32 entries = vexo::iscsi::connection_entries(*s);
  pdebug(kBackend, 5, "%s:Connection count is:%d\n", "VEXO_update_connection_props", s->connection_count);
  for (u32 e = 0; e < entries; ++e) {
    hm_node* c = nullptr;
    // The node is found by the connection id saved in setup_connection. Returning false ends the
    // walk at the first match.
    for_each_instance(session, "Connection", [&](hm_node* k) {
      if (handle_of(k) && handle_of(k)->handle == s->connection_id) c = k;
      return c == nullptr;
    });
    if (!c) {
      pdebug(kBackend, 3, "%s:Invalid connection node.\n", "VEXO_update_connection_props");
      return 1;
    }
    // One buffer serves all the addresses in turn, so each text must be stored before the next is
    // formatted.
    char a[40];
    // The displayed ID comes from cid, a different field from the connection_id used for the match
    // above.
    u32 r = set_prop_val(c, "iSCSIConnectionID", "%u", s->cid);
    r |= set_prop_val(c, "Status", "%s", (s->connection_flags & 0x01) ? "Logged-in" : "Connection closed");
    r |= set_prop_val(c, "SourcePortNumber", "%u", s->source_port);
    r |= set_prop_val(c, "DestinationPortNumber", "%u", s->destination_port);
    address_text(s->source_address, s->source_ip_type, a);
    r |= set_prop_val(c, "SourceIPAddress", "%s", a);
    address_text(s->destination_address, s->destination_ip_type, a);
    r |= set_prop_val(c, "DestinationIPAddress", "%s", a);
    // The redirected fields are used only when bit 0x04 is set. Otherwise both properties are
    // overwritten with N/A, so values from an earlier redirection do not linger.
    if (s->connection_flags & 0x04) {
      r |= set_prop_val(c, "RedirectedDestinationPort", "%u", s->redirected_port);
      address_text(s->redirected_address, s->redirected_ip_type, a);
      r |= set_prop_val(c, "RedirectedDestinationIPAddress", "%s", a);
    } else {
      r |= set_prop_val(c, "RedirectedDestinationPort", "N/A");
      r |= set_prop_val(c, "RedirectedDestinationIPAddress", "N/A");
    }
    r |= set_connection_login_options(child_group(c, "ConnectionNegotiatedLoginOptions"), &s->connection);
    if (r) {
      pdebug(kBackend, 3, "%s:Failed to set connection related properties.\n", "VEXO_update_connection_props");
      return 1;
    }
  }
  return 0;
}

// Fetches the session's record by its stored handle and writes it to the connection node and then
// to the session node. It needs the handle object from setup_session and returns 1 without one.
u32 get_session_attribs(u32 function_index, u8 domain, u8 port, hm_node* session) {
  node_handle* h = handle_of(session);
  if (!h) return 1;
  pdebug(kBackend, 5, "%s:session_info->session_handle = %d\n", "get_session_attribs", h->handle);
  session_params* s = VEXO_get_session_params(h->handle, function_index, domain, port);
  if (!s) {
    pdebug(kBackend, 3, "%s:pGetASessionParams is NULL.\n", "get_session_attribs");
    return 1;
  }
  // From here on failures are collected in r and not returned at once, so the record is released
  // on the single way out.
  u32 r = VEXO_update_connection_props(s, session);
  r |= set_prop_val(session, "SessionTSIH", "%u", s->tsih);
  r |= set_prop_val(session, "ISIDQualifier", "%s", vexo::iscsi::qualifier_text(s->isid).c_str());
  r |= set_prop_val(session, "ISID", "%02x%02x%02x%02x%02x%02x", s->isid[0], s->isid[1], s->isid[2], s->isid[3],
                    s->isid[4], s->isid[5]);
  r |= set_prop_val(session, "SessionStatus", "%s", vexo::iscsi::session_state_text(s->state));
  r |= set_prop_val(session, "SessionInitiatorName", "%s", std::string(field_text(s->initiator_name)).c_str());
  // Persistence is written for domain 0 only. The flag is inverted: a set bit means False.
  if (domain == 0)
    r |= set_prop_val(session, "Persistent", "%s", (s->flags & kSessionNotPersistent) ? "False" : "True");
  vexo_dfree(s);
  return r ? 1 : 0;
}

// Looks under the target for a session that agrees with the four scratch texts. Destination
// address and port come from a freshly fetched record, while the qualifier and initiator name come
// from the values cached in the node. The return value tells only whether the search worked: 0
// covers both a match and no match, and found tells them apart. The caller must set found to 0
// first, because a nonzero value stops the search before any comparison.
u32 VEXO_check_for_duplicate_session(hm_node* target, u32 function_index, u8 domain, u8 port, char scratch[6][256],
                                     u32* found, hm_node** out_session, hm_node** out_connection) {
  if (!target || !scratch || !found || !out_session || !out_connection) return 1;
  u32 wanted = 0;
  // The qualifier must be decimal here; a malformed one fails before any record is fetched.
  if (!decimal_qualifier(scratch[3], wanted)) return 1;
  u32 result = 0;
  for_each_instance(target, "Session", [&](hm_node* session) {
    node_handle* h = handle_of(session);
    if (!h) {
      result = 335;
      return false;
    }
    pdebug(kBackend, 5, "%s:session_node_handle->session_handle = %d\n", "VEXO_check_for_duplicate_session", h->handle);
    session_params* s = VEXO_get_session_params(h->handle, function_index, domain, port);
    if (!s) {
      result = 1;
      return false;
    }
    const u32 entries = vexo::iscsi::connection_entries(*s);
    for (u32 e = 0; e < entries && !*found; ++e) {
      for_each_instance(session, "Connection", [&](hm_node* c) {
        node_handle* ch = handle_of(c);
        if (!ch) {
          result = 1;
          return false;
        }
        // The record describes one connection, so nodes with another id are passed over and the
        // walk goes on.
        if (ch->handle != s->connection_id) return true;
        char a[40], p[16], q[256], name[256];
        address_text(s->destination_address, s->destination_ip_type, a);
        std::snprintf(p, sizeof p, "%u", s->destination_port);
        u32 held = 0;
        // Address and port must be equal as text. The cached qualifier is hex and the wanted one
        // decimal, so they are compared as numbers: "0201" matches "513". The initiator name is
        // compared last, through same_text.
        const bool match = std::strcmp(a, scratch[0]) == 0 && std::strcmp(p, scratch[1]) == 0 &&
                           vexo::iscsi::cached_value(session, "ISIDQualifier", q) && hex_qualifier(q, held) &&
                           held == wanted && vexo::iscsi::cached_value(session, "SessionInitiatorName", name) &&
                           same_text(name, scratch[2]);
        if (match) {
          *found = 1;
          *out_session = session;
          *out_connection = c;
        }
        return !match;
      });
      // Leaves the loop instead of returning, so the record is still released below before the
      // error ends the walk.
      if (result) break;
    }
    vexo_dfree(s);
    return result == 0 && !*found;
  });
  return result;
}

// Adds nodes for active sessions that the tree does not hold yet and refreshes the login values of
// those it does. With a target given, records of other targets are skipped; without one, the owner
// of each record is looked up by name under lhba. The first failure ends the walk, and sessions
// built before it stay in the tree.
u32 get_all_sessions(hm_node* lhba, u32 function_index, u8 domain, u8 port, hm_node* target, void*,
                     char scratch[6][256]) {
  if (!lhba || !scratch) return 1;
  const vexo::adapter::CommandAddress a = vexo::iscsi::iscsi_address(function_index, domain, port);
  vexo::iscsi::ActiveSessionList list;
  if (const std::optional<u32> stop = vexo::iscsi::read_active_session_list(a, 0, list)) return *stop;
  const std::span<const u32> handles = list.handles();
  pdebug(kBackend, 5, "sessioncount = %zu\n", handles.size());
  if (handles.empty()) {
    // With no active session left, whatever is still mirrored under the target is outdated.
    if (target) purge_nodes_within(target, "Session");
    return 0;
  }
  for (const u32 handle : handles) {
    pdebug(kBackend, 5, "%s:session_handle = %d\n", "get_all_sessions", handle);
    session_params* s = VEXO_get_session_params(handle, function_index, domain, port);
    if (!s) return 1;
    const std::string name(field_text(s->target_name));
    hm_node* owner = target;
    if (owner) {
      std::string mine;
      if (!vexo::iscsi::text_of(owner, "TargetISCSIName", mine)) {
        vexo_dfree(s);
        return 1;
      }
      // This record belongs to another target; it has to be released here because continue
      // bypasses the release at the end of the loop.
      if (!same_text(mine, name)) {
        vexo_dfree(s);
        continue;
      }
    } else {
      owner = find_target(lhba, name.c_str());
      if (!owner) {
        vexo_dfree(s);
        return vexo::fail(vexo::Status::TargetTableNotInTree);
      }
    }
    hm_node* login = internal_get_node(owner, "Login", NODE_ACTION);
    u32 result = 0;
    const u32 entries = vexo::iscsi::connection_entries(*s);
    for (u32 e = 0; e < entries && result == 0; ++e) {
      // The slots are shared by all handles, so leftovers of the previous record are wiped. Slots
      // 4 and 5 are not filled below and reach initialize_Session as empty text.
      for (int k = 0; k < 6; ++k) std::memset(scratch[k], 0, 256);
      char address[40];
      address_text(s->destination_address, s->destination_ip_type, address);
      std::snprintf(scratch[0], 256, "%s", address);
      std::snprintf(scratch[1], 256, "%u", s->destination_port);
      std::snprintf(scratch[2], 256, "%s", std::string(field_text(s->initiator_name)).c_str());
      // Written in decimal because decimal_qualifier reads it back: bytes 0x02 and 0x01 form
      // 0x0201, stored as "513".
      std::snprintf(scratch[3], 256, "%u", static_cast<u32>(s->isid[4] << 8 | s->isid[5]));
      // The session's destination must be a known portal of the target, since the portal supplies
      // the group tag kept in the session's handle object.
      hm_node* portal = find_target_portal(owner, scratch[0], scratch[1]);
      std::string tag;
      if (!portal || !vexo::iscsi::text_of(portal, "PortalGroupTag", tag)) {
        result = 1;
        break;
      }
      u32 found = 0;
      hm_node* old_session = nullptr;
      hm_node* old_connection = nullptr;
      if (VEXO_check_for_duplicate_session(owner, function_index, domain, port, scratch, &found, &old_session,
                                           &old_connection) != 0) {
        result = 1;
        break;
      }
      if (found) {
        if (old_session && old_connection) {
          setup_initiator_target_loginopts(old_session, &s->connection);
          set_connection_login_options(child_group(old_connection, "ConnectionNegotiatedLoginOptions"),
                                       &s->connection);
        }
        // A known session needs no new nodes. This continues the inner loop over entries, so the
        // record is still released after it.
        continue;
      }
      // The target's own login options are taken only from a session that is new to the tree and
      // has its open bit set.
      if (e == 0 && (s->state & 0x01)) setup_initiator_target_loginopts(owner, &s->connection);
      hm_node* session = setup_session(owner, function_index, handle, nullptr, &s->session, owner, login, scratch,
                                       tag.c_str());
      if (!session) {
        result = 1;
        break;
      }
      u32 w = set_prop_val(session, "iSCSIBoot", "%s", (s->flags & kSessionBoot) ? "True" : "False");
      if (domain == 0)
        w |= set_prop_val(session, "Persistent", "%s", (s->flags & kSessionNotPersistent) ? "False" : "True");
      w |= setup_initiator_target_loginopts(session, &s->connection);
      if (get_eto_prop(function_index, domain, port, owner) != 0) {
        result = 1;
        break;
      }
      hm_node* connection = setup_connection(session, s->connection_id, &s->connection, nullptr, nullptr, nullptr);
      if (!connection) {
        result = 1;
        break;
      }
      // The qualifier and initiator name must be stored now, because the duplicate check compares
      // these cached values. Without them the next refresh would not recognise the session and
      // would build it a second time.
      w |= set_prop_val(session, "ISIDQualifier", "%s", vexo::iscsi::qualifier_text(s->isid).c_str());
      w |= set_prop_val(session, "SessionInitiatorName", "%s", scratch[2]);
      w |= set_prop_val(connection, "DestinationIPAddress", "%s", scratch[0]);
      w |= set_prop_val(connection, "DestinationPortNumber", "%s", scratch[1]);
      w |= set_prop_val(session, "SessionStatus", "%s", vexo::iscsi::session_state_text(s->state));
      if (w) result = 1;
    }
    // Every break above leads here, so the record is released before a failure is returned.
    vexo_dfree(s);
    if (result) return result;
  }
  return 0;
}

u32 handle_session_properties(hm_node* property, char* buffer, u32 op) {
  return refresh_and_answer(property, property ? property->parent : nullptr, buffer, op);
}

u32 handle_connection_properties(hm_node* property, char* buffer, u32 op) {
  hm_node* connection = property ? property->parent : nullptr;
  // A connection is refreshed through its session, two levels above the property, because one
  // record carries the values of both.
  return refresh_and_answer(property, connection ? connection->parent : nullptr, buffer, op);
}

u32 group_Session(hm_node* group) {
  pdebug(kBackend, 5, "%s called\n", "group_Session");
  // A group without a handle object is left as it is and counts as success.
  if (node_handle* h = handle_of(group)) {
    if (get_session_attribs(h->function_index, vexo::adapter::domain_of(group), vexo::adapter::port_of(group), group))
      return 1;
  }
  pdebug(kBackend, 5, "Leaving %s\n", "group_Session");
  return 0;
}

u32 group_LUN(hm_node* group) {
  pdebug(kBackend, 5, "Inside %s\n", "group_LUN");
  hm_node* target = group ? group->parent : nullptr;
  if (!target) return 1;
  bool refreshed = false;
  // One successful session refresh is enough, so the walk stops at the first. Sessions without a
  // handle object or with a failed refresh are passed over, and a target with no session at all
  // gives 1.
  for_each_instance(target, "Session", [&](hm_node* s) {
    node_handle* h = handle_of(s);
    refreshed = h && get_session_attribs(h->function_index, vexo::adapter::domain_of(group),
                                         vexo::adapter::port_of(group), s) == 0;
    return !refreshed;
  });
  if (!refreshed) return 1;
  pdebug(kBackend, 5, "Leaving %s\n", "group_LUN");
  return 0;
}

}  // extern "C"

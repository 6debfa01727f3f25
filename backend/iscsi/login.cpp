/*
 * Logs an iSCSI session in to a target through firmware commands and mirrors the outcome in the
 * node tree. do_Login picks a portal, builds one request and passes it to VEXO_esx_login, which
 * walks the combinations of CHAP and digest settings until one succeeds or a failure ends the
 * walk. For a session login, a persistent entry is written before the login command and taken back
 * when that command fails. The request buffer is shared by both directions: after success it holds
 * the firmware's answer, from which do_Login builds or refreshes the session and connection nodes.
 */
#include "backend/iscsi/login.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/eto.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/isid.h"
#include "backend/iscsi/login_records.h"
#include "backend/iscsi/logout.h"
#include "backend/iscsi/pending_calls.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/sessions.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/target_params.h"
#include "backend/iscsi/targets.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::same_text;
using vexo::iscsi::handle_of;
using vexo::iscsi::text_of;

// Qualifier of the next discovery login, process-wide.
u16 discovery_qualifier = 0;

// A slot counts as given only if it is non-null, non-empty and does not start with the absent
// marker.
bool given(const char* slot) { return slot && slot[0] && slot[0] != VEXO_PARAM_ABSENT; }
// Turns the marker into an empty string, so that later code needs only one test, the first
// character, for a missing parameter.
void clear_absent(char slot[256]) {
  if (slot[0] == VEXO_PARAM_ABSENT) slot[0] = 0;
}

// The result of one try: done (success or an end), or go on to the next.
struct Try {
  bool done;
  u32 result;
};

}  // namespace

namespace vexo::iscsi {

// The CHAP values to try, in order of preference: "Preferred" gives 1 then 0, "Discouraged" 0 then
// 1. An unknown or null text gives an empty list, which VEXO_esx_login refuses before it sends
// anything.
std::vector<u32> chap_alternatives(const char* v) {
  if (!v) return {};
  if (same_text(v, "Preferred")) return {1, 0};
  if (same_text(v, "Discouraged")) return {0, 1};
  if (same_text(v, "Prohibited")) return {0};
  if (same_text(v, "Required")) return {1};
  return {};
}

// Unlike the CHAP list this one is never empty: null and every text other than "Preferred" give
// the single value 0, so a digest setting cannot bring the number of tries to zero.
std::vector<u32> digest_alternatives(const char* v) {
  if (v && same_text(v, "Preferred")) return {1, 0};
  return {0};
}

}  // namespace vexo::iscsi

extern "C" {

// Sends the firmware a persistent entry for this target, portal and qualifier, then records it
// with VEXO_update_tgt_entry. VEXO_esx_login passes the options of the try it is making; with null
// options they are read from the target's own TargetLoginOptions group. That group must exist in
// either case.
u32 make_session_persistent(hm_node* target, const char* address, const char* port, u16 qualifier,
                            const login_options* options, const char* boot, const char* initiator_name, u32 eto) {
  hm_node* lhba = target ? target->parent : nullptr;
  if (!lhba || !address || !port || !boot || !initiator_name) return 1;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(target);
  hm_node* defaults = child_group(target, "TargetLoginOptions");
  if (!a.valid() || !defaults) return 1;
  vexo::adapter::FirmwareBuffer<target_params> record;
  if (!record) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  const u32 filled =
      VEXO_update_target_params(record.get(), lhba, target, qualifier, address, port, boot, initiator_name, eto);
  pdebug(kBackend, 5, "%s:status of VEXO_update_target_params = %d\n", "make_session_persistent", filled);
  if (filled) return 1;
  if (options) {
    record->options = *options;
  } else {
    record->options = *get_default_login_options();
    // The defaults go in first because the group's values are laid over them.
    if (get_login_options(defaults, &record->options, 2) != 0) return 1;
  }
  const vexo::adapter::CommandResult r = send(a, ioctl_add_persistent_target, record.get());
  if (r.rebuilt) return 1;
  if (r.status == 0) {
    // The firmware entry already exists here, so a failed save is only logged and the result stays
    // 0.
    const u32 saved = VEXO_update_tgt_entry(lhba, target, address, port, qualifier, "True");
    pdebug(kBackend, 5, "%s:VEXO_update_tgt_entry = %d\n", "make_session_persistent", saved);
    return 0;
  }
  // These two statuses are reported through vexo::fail; any other goes back to the caller as the
  // command gave it.
  if (r.status == vexo::status_code(vexo::Status::LoginAuthenticationFailure))
    return vexo::fail(vexo::Status::LoginAuthenticationFailure);
  if (r.status == vexo::status_code(vexo::Status::LoginCrcMismatch)) return vexo::fail(vexo::Status::LoginCrcMismatch);
  return r.status;
}

// Mode 0 is a discovery login and writes no persistent entry; mode 1 is a session login, where the
// parent of group must be the target and params 0, 1 and 4 hold address, port and boot flag. On
// success the result is 0 and request holds the firmware's answer in place of what the caller
// built.
u32 VEXO_esx_login(hm_node* addressing, hm_node* group, target_params* request, char params[6][256],
                   const char* initiator_name, u32 reuse, u32 mode) {
  if (!group || !addressing || !request || !group->parent || !params) return 1;
  if (mode != 0 && mode != 1) return 1;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(addressing);
  if (!a.valid()) return 1;
  hm_node* auth = child_group(group, "Authentication");
  std::string chap_param, header_param, data_param;
  if (!auth || !text_of(auth, "CHAPParam", chap_param) || !text_of(group, "DataParam", data_param) ||
      !text_of(group, "HeaderParam", header_param))
    return 1;
  const std::vector<u32> chaps = vexo::iscsi::chap_alternatives(chap_param.c_str());
  const std::vector<u32> headers = vexo::iscsi::digest_alternatives(header_param.c_str());
  const std::vector<u32> datas = vexo::iscsi::digest_alternatives(data_param.c_str());
  if (chaps.empty()) return 1;
  // True for the two settings that yield two CHAP values; it decides below whether a re-used
  // session's entry is removed after a failed first try.
  const bool chap_may_drop = same_text(chap_param, "Discouraged") || same_text(chap_param, "Preferred");
  hm_node* target = group->parent;
  std::string target_name;
  if (mode == 1 && !text_of(target, "TargetISCSIName", target_name)) return 1;
  const char* initiator = initiator_name ? initiator_name : "";

  // The firmware's answer overwrites the whole request, so every try starts
  // again from the request as the caller built it.
  const target_params base = *request;
  // Kept apart from base because a failed session login replaces it for the next try, while base
  // is restored unchanged.
  u16 qualifier = base.isid_qualifier;
  // With CHAP and header digest "Preferred" and data digest "Prohibited" this is 2 * 2 * 1 = 4
  // tries: 1/1/0, 1/0/0, 0/1/0 and 0/0/0. Digests vary fastest, so a CHAP value is given up only
  // after all its digest combinations failed.
  const size_t total = chaps.size() * headers.size() * datas.size();
  size_t index = 0;
  for (const u32 chap : chaps) {
    for (const u32 header : headers) {
      for (const u32 data : datas) {
        // index is raised before the comparison, so it is 1 during the first try and equals total
        // in the last one.
        const bool last = ++index == total;
        *request = base;
        request->isid_qualifier = qualifier;
        login_options options = *get_default_login_options();
        // A value the record cannot hold (a secret refused from a saved line)
        // ends the login with its status: no CHAP try goes without it.
        if (const u32 r = update_chap_details(group, &options, chap)) return r;
        update_header_digest_details(group, &options, header);
        update_data_digest_details(group, &options, data);
        request->options = options;
        if (mode == 0) {
          request->flags |= 0x11;
          // Each discovery try takes a fresh number, overriding the caller's qualifier; the 16-bit
          // counter wraps from 65535 to 0.
          request->isid_qualifier = discovery_qualifier++;
          const vexo::adapter::CommandResult r = send(a, ioctl_login_target, request);
          pdebug(kBackend, 5, "%s:status of ioctl_login_target = %d\n", "VEXO_esx_login", r.status);
          if (r.rebuilt) return 1;
          if (r.status == 0) return 0;
          const bool auth_failed = r.status == vexo::status_code(vexo::Status::LoginAuthenticationQuiet);
          const bool crc_failed = r.status == vexo::status_code(vexo::Status::LoginCrcMismatch);
          // Only an authentication or CRC failure can be cured by other login options, so any
          // other status ends the walk at once.
          if (!auth_failed && !crc_failed) return r.status;
          if (last) {
            vexo::set_status(auth_failed ? vexo::Status::LoginAuthenticationFailure : vexo::Status::LoginCrcMismatch);
            return 1;
          }
          continue;
        }
        // One persistent entry per try: the first try of a re-used session
        // keeps the entry it has; the entry of a retry carries the target's
        // extended time-out.
        const bool add = !reuse || index > 1;
        if (add) {
          u32 eto = 0;
          if (index > 1) {
            std::string text;
            if (!text_of(target, "ETO", text)) return 1;
            eto = static_cast<u32>(std::strtoul(text.c_str(), nullptr, 10));
          }
          // The entry must carry the same qualifier and options as the login that follows, hence
          // it is made from request before the send overwrites it.
          if (const u32 p = make_session_persistent(target, params[0], params[1], qualifier, &request->options,
                                                    params[4], initiator, eto))
            return p;
        }
        const vexo::adapter::CommandResult r = send(a, ioctl_login_target, request);
        pdebug(kBackend, 5, "%s:status of ioctl_login_target = %d\n", "VEXO_esx_login", r.status);
        if (r.rebuilt) return 1;
        if (r.status == 0) return 0;
        const bool unreachable = r.status == vexo::status_code(vexo::Status::HostUnreachable) ||
                                 r.status == vexo::status_code(vexo::Status::TargetNotFound);
        if (unreachable) pdebug(kBackend, 3, "%s:Login failed for invalid Target..\n", "VEXO_esx_login");
        // Takes back the entry of the failed try, under the qualifier it was made with, before a
        // new qualifier is generated. An entry that a re-used session already had goes only if the
        // target was reachable and CHAP has a second value.
        if (add || (!unreachable && chap_may_drop))
          delete_persistent(a.index(), a.domain, a.port, target, target_name.c_str(), params[0], params[1], qualifier,
                            initiator, 0);
        const bool auth_failed = r.status == vexo::status_code(vexo::Status::LoginAuthenticationQuiet);
        const bool crc_failed = r.status == vexo::status_code(vexo::Status::LoginCrcMismatch);
        if (!auth_failed && !crc_failed) return vexo::fail(vexo::Status::LoginCommandFailed);
        // Unlike discovery, which returns 1 here, a session login returns the status code itself.
        if (last) {
          if (auth_failed) {
            vexo::set_status(vexo::Status::LoginAuthenticationFailure);
            return vexo::status_code(vexo::Status::LoginAuthenticationFailure);
          }
          vexo::set_status(vexo::Status::LoginCrcMismatch);
          return vexo::status_code(vexo::Status::LoginCrcMismatch);
        }
        // The next try logs in under a new qualifier, which goes into both its request and its
        // persistent entry.
        qualifier = generate_isid_qualifier(target_name.c_str(), initiator);
        pdebug(kBackend, 5, "%s:isid = %d\n", "VEXO_esx_login", qualifier);
      }
    }
  }
  return 1;
}

// The Login action. Params 0 to 4 are address, port, initiator name, qualifier and boot flag;
// empty ones are filled in where a default exists. The array is also output: address, port,
// initiator name and qualifier are written back for setup_session to use.
u32 do_Login(hm_node* target, hm_node* action, char params[6][256]) {
  if (!params) return 1;
  pdebug(kBackend, 5, "%s:BootTarget = %s\n", "do_Login", given(params[4]) ? params[4] : "");
  if (!action || !target) return 1;
  // Must come before the tests for empty slots below, which would take the marker for a real
  // value.
  for (int k = 0; k < 6; ++k) clear_absent(params[k]);
  hm_node* lhba = target->parent;
  hm_node* function = lhba ? lhba->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) {
    pdebug(kBackend, 3, "%s: Failed to get %s node\n", "do_Login", "Stoneweaver");
    return 1;
  }
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(action);
  if (!a.valid()) return 1;
  u32 sessions = 0;
  // Counting stops at 64: a target with 63 sessions may still log in, one with 64 is refused, even
  // if the login would re-use a session.
  vexo::adapter::for_each_instance(target, "Session", [&](hm_node*) { return ++sessions < 64; });
  if (sessions >= 64) return vexo::fail(vexo::Status::SessionCountExceeded);
  if (!get_first_instance(target, "TargetPortal")) {
    pdebug(kBackend, 3, "no portal\n");
    return vexo::fail(vexo::Status::PortalNotFound);
  }
  hm_node* portal = nullptr;
  // With neither address nor port given, the portal with instance number 0 is the default, not
  // simply the first in the list.
  if (!params[0][0] && !params[1][0]) {
    vexo::adapter::for_each_instance(target, "TargetPortal", [&](hm_node* p) {
      if (vexo::adapter::instance_of(p) == 0) portal = p;
      return portal == nullptr;
    });
  } else {
    i32 instance = -1;
    if (validate_target_portal(target, &instance, params[0], params[1]) != 0)
      return vexo::fail(vexo::Status::PortalNotFound);
    vexo::adapter::for_each_instance(target, "TargetPortal", [&](hm_node* p) {
      if (vexo::adapter::instance_of(p) == instance) portal = p;
      return portal == nullptr;
    });
  }
  // A target whose portal 0 went has no default portal: no login to an empty address.
  if (!portal) return vexo::fail(vexo::Status::PortalNotFound);
  std::string address, port, tag;
  if (!text_of(portal, "TargetIPAddress", address) || !text_of(portal, "TargetPortNumber", port) ||
      !text_of(portal, "PortalGroupTag", tag))
    return 1;
  // From here on the portal's stored texts are used, so the session lookup, the request and the
  // saved record all name the portal alike.
  std::snprintf(params[0], 256, "%s", address.c_str());
  std::snprintf(params[1], 256, "%s", port.c_str());

  vexo::adapter::FirmwareBuffer<target_params> request;
  if (!request) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  hm_node* names = child_group(lhba, "InitiatoriSCSIName");
  if (!names) return 1;
  // Looked up before the login, as an existing session to this portal supplies the initiator name
  // when none was given, and its boot flag.
  hm_node* remembered = find_session(target, params[0], params[1]);
  std::string remembered_boot;
  if (remembered) text_of(remembered, "iSCSIBoot", remembered_boot);
  if (!params[2][0]) {
    std::string name;
    if (remembered ? !text_of(remembered, "SessionInitiatorName", name)
                   : !text_of(names, "InitiatoriSCSIName", name))
      return 1;
    std::snprintf(params[2], 256, "%.223s", name.c_str());
  }
  std::string alias, target_name;
  if (!text_of(names, "InitiatorAlias", alias) || !text_of(target, "TargetISCSIName", target_name)) return 1;
  // An iSCSI name has at most 223 bytes; the precision cuts longer text.
  std::snprintf(request->initiator_name, sizeof request->initiator_name, "%.223s", params[2]);
  pdebug(kBackend, 5, "target_params.request.initiator_name is %s\n", request->initiator_name);
  std::snprintf(request->initiator_alias, sizeof request->initiator_alias, "%.31s", alias.c_str());
  std::snprintf(request->target_name, sizeof request->target_name, "%.223s", target_name.c_str());

  u32 reuse = 0;
  u16 qualifier = 0;
  hm_node* reused = nullptr;
  // Decides between a new session and an existing one: reuse and reused steer the node updates
  // after the login, and qualifier goes into the request.
  if (VEXO_get_isid(target, params[3], target_name.c_str(), params[2], params[0], params[1], &reuse, &qualifier,
                    &reused) != 0)
    return 1;
  request->isid_qualifier = qualifier;
  request->always_24 = 24;
  if (vexo::iscsi::fill_target_address(*request, params[0], params[1]) != 0) return 1;
  request->flags |= 0x41;
  request->eto = kTargetEtoNotGiven;
  request->always_ffff_1398 = 0xFFFF;
  request->always_ffff_1400 = 0xFFFF;

  hm_node* options = child_group(target, "TargetLoginOptions");
  if (!options) return 1;
  if (VEXO_esx_login(action, options, request.get(), params, params[2], reuse, 1) != 0) return 1;
  // The answer lies in the same buffer as the request, so it is copied out into its own type
  // before its fields are read.
  login_answer answer;
  std::memcpy(&answer, request.get(), sizeof answer);
  // The command can succeed while the session did not open, so this bit is checked separately,
  // before any node is made.
  if (answer.open_failed & 0x01) {
    pdebug(kBackend, 3, "%s:Session status open failed.\n", "do_Login");
    return 1;
  }
  std::string eto;
  if (!text_of(target, "ETO", eto)) return 1;

  // The persistence record of the session: address, port, initiator name
  // and the qualifier in decimal, as a replayed Login reads it.
  std::snprintf(params[3], 256, "%u", qualifier);
  hm_node* session = reused;
  // A new login gets session and connection nodes; a re-used one keeps its nodes and only has the
  // negotiated values refreshed, and a missing connection is then tolerated.
  if (!reuse) {
    session = setup_session(target, a.index(), answer.session_handle, nullptr, &answer.session, target, action,
                            params, tag.c_str());
    if (!session ||
        !setup_connection(session, answer.connection_id, &answer.connection, nullptr, nullptr, nullptr))
      return 1;
  } else {
    set_session_login_options(child_group(session, "SessionNegotiatedLoginOptions"), &answer.session);
    hm_node* connection = get_first_instance(session, "Connection");
    if (connection)
      set_connection_login_options(child_group(connection, "ConnectionNegotiatedLoginOptions"), &answer.connection);
  }
  get_session_attribs(a.index(), a.domain, a.port, session);
  char zero[6][256] = {};
  // An incomplete LUN list only leaves a notice, since the session itself is up; other results of
  // the scan are not acted on.
  if (get_all_luns(target, a.domain, a.port, internal_get_node(target, "ReScanLUNS", NODE_ACTION), zero, nullptr) ==
      vexo::status_code(vexo::Status::LoginLunInfoIncomplete))
    vexo::set_status(vexo::Status::LoginLunInfoIncomplete);
  node_handle* h = handle_of(session);
  // A failed time-out leaves its notice; the session still becomes
  // persistent and the boot target is still written.
  if (!h || set_eto_prop(a.index(), a.domain, a.port, target, eto.c_str(), h->handle) != 0)
    vexo::set_status(vexo::Status::EtoNotSetAfterLogin);
  set_prop_val(session, "Persistent", "True");
  // A session that was a boot session before stays one, even if this call does not ask for it.
  const bool boot = same_text(params[4], "True") || same_text(remembered_boot, "True");
  if (boot && get_sw_type(controller) == SW_TYPE_TARQUEL &&
      VEXO_add_boottarget_tlv(a.index(), a.domain, a.port, session) != 0) {
    pdebug(kBackend, 3, "%s: Login succeeded but adding tlv to iSCSI region has failed with status = %d\n", "do_Login",
           1);
    // By now the session is logged in and marked persistent; this failure undoes neither.
    return vexo::fail(vexo::Status::BootTlvAddFailed);
  }
  return 0;
}

}  // extern "C"

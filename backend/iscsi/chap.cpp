/*
 * Sets and clears the CHAP values of login options and carries a change over to a target's
 * persistent sessions. do_ConfigureCHAP checks the whole request first; then store puts each value
 * in the cache and, through the writer picked by owner_of, in its saved line. For a target's
 * options both commands end in VEXO_update_session_authentication, which replaces the persistent
 * entries of sessions whose status is Closed or Login Failed. Storing comes before that step,
 * which passes no login options for the new entries.
 */
#include "backend/iscsi/chap.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/login.h"
#include "backend/iscsi/login_option_files.h"
#include "backend/iscsi/logout.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/saved_lines.h"
#include "backend/iscsi/sessions.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/target_params.h"
#include "backend/adapter/node_handle.h"
#include "backend/iscsi/pending_calls.h"

namespace {

using vexo::Status;
using vexo::adapter::child_group;
using vexo::adapter::same_text;
using vexo::iscsi::text_of;

// A slot counts as absent when it is null, empty or led by the marker character.
bool given(const char* slot) { return slot && slot[0] && slot[0] != VEXO_PARAM_ABSENT; }
const char* value_of(const char* slot) { return given(slot) ? slot : ""; }

using Writer = u32 (*)(hm_node* owner, hm_node* options, hm_node* authentication, const char* property,
                       const char* value);
struct Owner {
  const char* options_group;
  Writer writer;
  // Set when a change must also reach the target's persistent sessions.
  bool target;
};
constexpr Owner kOwners[] = {
    {"InitiatorLoginOptions", VEXO_set_initiator_loginoptions, false},
    {"SendTargetPortalLoginOptions", VEXO_set_stploginoptions, false},
    {"TargetLoginOptions", VEXO_set_target_loginoptions, true},
};

// The owner kind of an Authentication group, from its login-option group.
const Owner* owner_of(hm_node* authentication) {
  hm_node* options = authentication ? authentication->parent : nullptr;
  // store and both commands use options->parent without a test, so a group that lacks it gets no
  // owner.
  if (!options || !options->parent) return nullptr;
  char name[35];
  vexo::display_name(options, name);
  for (const Owner& o : kOwners)
    if (same_text(name, o.options_group)) return &o;
  return nullptr;
}

// Sets the cached value and, for a known owner, its saved line; the write's
// result (0 for a group of another kind).
u32 store(hm_node* authentication, const Owner* owner, const char* property, const char* value) {
  set_prop_val(authentication, property, "%s", value);
  if (!owner) return 0;
  hm_node* options = authentication->parent;
  if (const u32 r = owner->writer(options->parent, options, authentication, property, value)) return r;
  // The initiator's value survives a restart only in its line.
  return owner->writer == VEXO_set_initiator_loginoptions ? vexo::iscsi::ensure_initiator_line(options->parent, options)
                                                          : 0;
}

bool hex_digits(std::string_view s) {
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

namespace vexo::iscsi {

// Judges a secret by its form. After "0x" the rest is hex, and 26 to 34 characters mean 24 to 32
// digits, or 12 to 16 bytes; 27 characters leave 25 digits and fail as odd. Other text needs 12 to
// 16 characters, so an empty secret fails. The prefix decides first: the 12 characters
// "0x1234567890" are refused as too short a hex secret.
Status secret_fault(std::string_view secret, bool initiator) {
  if (secret.size() >= 2 && secret[0] == '0' && (secret[1] == 'x' || secret[1] == 'X')) {
    if (secret.size() < 26 || secret.size() > 34)
      return initiator ? Status::InitiatorSecretHexLength : Status::TargetSecretHexLength;
    if (!hex_digits(secret.substr(2))) return Status::HexDigitsInvalid;
    if ((secret.size() - 2) % 2) return Status::SecretOddDigits;
    return Status::Ok;
  }
  if (secret.size() < 12 || secret.size() > 16)
    return initiator ? Status::InitiatorSecretTextLength : Status::TargetSecretTextLength;
  return Status::Ok;
}

}  // namespace vexo::iscsi

extern "C" {

// The slots are method, initiator name, initiator secret, target name, target secret and
// CHAPParam. The checks come before the first store, so a refused request leaves the cache and the
// lines as they were.
u32 do_ConfigureCHAP(hm_node* authentication, hm_node*, char params[6][256]) {
  if (!authentication || !params || !given(params[0])) return 1;
  // Every value reaches a saved line: none may shift its fields or start a line.
  for (int k = 1; k <= 4; ++k)
    if (given(params[k]) && !vexo::iscsi::safe_field(params[k])) return vexo::fail(Status::ChapValueUnsafe);
  const bool mutual = same_text(params[0], "Mutual CHAP");
  const bool one_way = same_text(params[0], "One-Way CHAP");
  if (!mutual && !one_way) return 1;
  if (mutual && (!given(params[1]) || !given(params[2]))) return vexo::fail(Status::MutualChapNeedsInitiator);
  // Both methods need a target secret: an absent one becomes "" and fails the length rule.
  if (const Status s = vexo::iscsi::secret_fault(value_of(params[4]), false); s != Status::Ok) return vexo::fail(s);
  // This sets a status and the work goes on; the initiator's values are stored as empty below.
  if (one_way && (given(params[1]) || given(params[2]))) vexo::set_status(Status::OneWayChapIgnoresInitiator);
  if (mutual) {
    if (const Status s = vexo::iscsi::secret_fault(params[2], true); s != Status::Ok) return vexo::fail(s);
  }
  // This holds for one-way CHAP as well, even though the initiator's secret is then not stored.
  if (given(params[2]) && std::strcmp(params[2], value_of(params[4])) == 0) return vexo::fail(Status::SameChapSecrets);

  const Owner* owner = owner_of(authentication);
  store(authentication, owner, "CHAPParam", given(params[5]) ? params[5] : "Prohibited");
  // Results are joined with |=, so one failed line does not keep the later values from being
  // stored.
  u32 r = 0;
  r |= store(authentication, owner, "AuthenticationMethod", params[0]);
  r |= store(authentication, owner, "TargetCHAPName", value_of(params[3]));
  r |= store(authentication, owner, "TargetSecret", value_of(params[4]));
  // One-way CHAP clears what an earlier mutual setup left.
  r |= store(authentication, owner, "InitiatorCHAPName", mutual ? params[1] : "");
  r |= store(authentication, owner, "InitiatorSecret", mutual ? params[2] : "");
  if (r) return 1;
  // An owner was found, so both parents exist. The update's result is not passed on: the stored
  // values stand even if the target has no session.
  if (owner && owner->target) VEXO_update_session_authentication(authentication->parent->parent);
  return 0;
}

u32 do_DeleteCHAP(hm_node* authentication, hm_node*, char[6][256]) {
  if (!authentication) return 1;
  static constexpr const char* kCleared[][2] = {
      {"AuthenticationMethod", "None"}, {"InitiatorCHAPName", ""}, {"InitiatorSecret", ""},
      {"TargetCHAPName", ""},           {"TargetSecret", ""},      {"CHAPParam", "Prohibited"},
  };
  // The cache is cleared as a whole before a writer runs, so a writer handed this group does not
  // meet it half cleared.
  for (const auto& c : kCleared) set_prop_val(authentication, c[0], "%s", c[1]);
  const Owner* owner = owner_of(authentication);
  u32 r = 0;
  for (const auto& c : kCleared) r |= store(authentication, owner, c[0], c[1]);
  if (owner && owner->target) VEXO_update_session_authentication(authentication->parent->parent);
  return r;
}

// Handles one session at a time: save the old login values, drop the boot mark, delete the old
// entry, make the new one, rewrite the saved line. Returns 1 at the first failure and when the
// target has no session, and 0 when no session needed replacing.
u32 VEXO_update_session_authentication(hm_node* target) {
  hm_node* lhba = target ? target->parent : nullptr;
  hm_node* controller = lhba && lhba->parent ? lhba->parent->parent : nullptr;
  if (!controller) return 1;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(target);
  if (!a.valid()) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) {
    pdebug(kBackend, 3, "%s:Failed to get sw_type\n", "VEXO_update_session_authentication");
    return 1;
  }
  std::string name, eto;
  if (!text_of(target, "TargetISCSIName", name) || !text_of(target, "ETO", eto)) return 1;
  pdebug(kBackend, 5, "%s:sw_port_number = %d domainid = %d phba_port = %d\n", "VEXO_update_session_authentication",
         a.index(), a.domain, a.port);
  pdebug(kBackend, 5, "%s:eto_value = %s\n", "VEXO_update_session_authentication", eto.c_str());
  if (!get_first_instance(target, "Session")) {
    pdebug(kBackend, 3, "%s:There are no session to update the authentication details.\n",
           "VEXO_update_session_authentication");
    return 1;
  }
  const u32 eto_value = static_cast<u32>(std::strtoul(eto.c_str(), nullptr, 10));
  u32 remade = 0, failed = 0;
  vexo::adapter::for_each_instance(target, "Session", [&](hm_node* session) {
    std::string state, boot;
    if (!text_of(session, "SessionStatus", state)) return true;
    if (!same_text(state, "Closed") && !same_text(state, "Login Failed")) return true;
    hm_node* connection = get_first_instance(session, "Connection");
    // What the new entry needs is copied into strings now, because the session is deleted before
    // the entry is made.
    std::string qualifier, initiator, port, address;
    if (!text_of(session, "iSCSIBoot", boot) || !connection || !text_of(session, "ISIDQualifier", qualifier) ||
        !text_of(session, "SessionInitiatorName", initiator) ||
        !text_of(connection, "DestinationPortNumber", port) || !text_of(connection, "DestinationIPAddress", address)) {
      failed = 1;
      return false;
    }
    // The qualifier is hex text: "1A" gives 26.
    const u16 q = static_cast<u16>(std::strtoul(qualifier.c_str(), nullptr, 16));
    // What the old entry logged in with, to put it back if the new one fails.
    login_options old{};
    bool have_old = false;
    if (node_handle* h = vexo::iscsi::handle_of(session)) {
      if (session_params* s = VEXO_get_session_params(h->handle, a.index(), a.domain, a.port)) {
        old.session = s->session;
        old.connection = s->connection;
        have_old = true;
        vexo_dfree(s);
      }
    }
    if (same_text(boot, "True") && vexo::iscsi::remove_boot_mark(session, type, a.index(), a.domain, a.port) != 0) {
      failed = 1;
      return false;
    }
    if (delete_persistent(a.index(), a.domain, a.port, target, name.c_str(), address.c_str(), port.c_str(), q,
                          initiator.c_str(), 1) != 0) {
      failed = 1;
      return false;
    }
    // From here on neither `session` nor `connection` may be used; the rest works from the
    // strings.
    vexo::iscsi::delete_session(session);
    // No login options are passed here, while the put-back hands over those saved from the old
    // record.
    if (make_session_persistent(target, address.c_str(), port.c_str(), q, nullptr, boot.c_str(), initiator.c_str(),
                                eto_value) != 0) {
      pdebug(kBackend, 3, "%s:the new entry failed; the old one is put back.\n", "VEXO_update_session_authentication");
      if (have_old)
        make_session_persistent(target, address.c_str(), port.c_str(), q, &old, boot.c_str(), initiator.c_str(),
                                eto_value);
      // The walk ends as failed even if the put-back worked, since the new values did not take
      // hold.
      failed = 1;
      return false;
    }
    // The line stayed for a put-back; it takes what the new entry holds.
    vexo::iscsi::rewrite_tgt_entry(lhba, target, address.c_str(), port.c_str(), q, "True");
    ++remade;
    return true;
  });
  if (failed) return 1;
  if (!remade) return 0;
  char scratch[6][256] = {};
  get_all_sessions(lhba, a.index(), a.domain, a.port, target, nullptr, scratch);
  if (type != SW_TYPE_TARQUEL) return 0;
  if (!get_first_instance(target, "Session")) {
    pdebug(kBackend, 3, "%s:There are no session to update the authentication details.\n",
           "VEXO_update_session_authentication");
    return 1;
  }
  // On Tarquel the boot target's record carries the CHAP names and secrets itself, so it is built
  // again for sessions marked as boot once the session list has been refreshed.
  u32 result = 0;
  vexo::adapter::for_each_instance(target, "Session", [&](hm_node* session) {
    std::string state, boot;
    if (!text_of(session, "SessionStatus", state) || !text_of(session, "iSCSIBoot", boot)) return true;
    if ((!same_text(state, "Closed") && !same_text(state, "Login Failed")) || !same_text(boot, "True")) return true;
    pdebug(kBackend, 5, "%s:NODE_INSTANCE(session_node) = %d\n", "VEXO_update_session_authentication",
           vexo::adapter::instance_of(session));
    if (VEXO_add_boottarget_tlv(a.index(), a.domain, a.port, session) != 0) {
      result = vexo::fail(Status::BootTlvAddFailed);
      return false;
    }
    return true;
  });
  return result;
}

}  // extern "C"

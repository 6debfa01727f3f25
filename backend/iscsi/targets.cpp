/*
 * Adds static targets and portals to the node tree, to the saved file and to the firmware, and
 * looks up targets, portals and sessions by text. Both actions check their parameters first, then
 * create nodes, write the saved line, make the session persistent and finally refresh the target's
 * sessions. That order lets a refused parameter leave no node or line behind. Addresses and ports
 * are brought to one stored form before they are compared, so different spellings of the same
 * portal meet as equal.
 */
#include "backend/iscsi/targets.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/eto.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/isid.h"
#include "backend/iscsi/login.h"
#include "backend/iscsi/pending_calls.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/sessions.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/target_params.h"
#include "engine/status_catalogue.h"
#include "hierarchy/iscsi/builders.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::for_each_instance;
using vexo::adapter::same_text;
using vexo::iscsi::text_of;

// A slot counts as not given when it is null, empty or starts with the absent marker.
bool given(const char* slot) { return slot && slot[0] && slot[0] != VEXO_PARAM_ABSENT; }

// The controller group above a LogicalHBA and its known ASIC type; 0 when
// either is missing.
u32 asic_of(hm_node* lhba) {
  hm_node* controller = lhba && lhba->parent ? lhba->parent->parent : nullptr;
  if (!controller) {
    pdebug(kBackend, 3, "%s: Failed to get %s node\n", "asic_of", "Stoneweaver");
    return 0;
  }
  // A failed lookup is turned into 0, so callers have a single value to test.
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) {
    pdebug(kBackend, 3, "%s:Failed to get sw_type\n", "asic_of");
    return 0;
  }
  return type;
}

// The types for which the actions below refuse IPv6 and do_AddTarget also limits the number of
// targets.
bool older_asic(u32 type) { return type == SW_TYPE_SW2 || type == SW_TYPE_SW3; }

// The address as typed, IPv6 in its normalised form; false for a text that
// is no address, also one longer than any address (cut to its field it
// would name another one).
bool normalise_address(const char* typed, char (&out)[256]) {
  const size_t length = strnlen(typed, sizeof out);
  // strnlen stops at the size of out, so an overlong text is measured without running past that
  // and refused before it could be cut.
  if (length > kIpv6TextMax) return false;
  std::snprintf(out, sizeof out, "%s", typed);
  // The result is not needed here: fill_target_address checks the text again below, with "3260" as
  // a port that passes.
  if (vexo::iscsi::is_ipv6_text(out)) validateIPv6Address(out);
  target_params probe{};
  return vexo::iscsi::fill_target_address(probe, out, "3260") == 0;
}

// Reads the name through its handler and logs which of the two steps failed.
bool initiator_name(hm_node* lhba, std::string& name) {
  hm_node* names = child_group(lhba, "InitiatoriSCSIName");
  if (!names) {
    pdebug(kBackend, 3, "%s:Failed to get the initiator iscsi node.\n", "initiator_name");
    return false;
  }
  if (!text_of(names, "InitiatoriSCSIName", name)) {
    pdebug(kBackend, 3, "%s:Failed to get InitiatoriSCSIName.\n", "initiator_name");
    return false;
  }
  return true;
}

u32 count_targets(hm_node* lhba) {
  u32 n = 0;
  // Returning true keeps the walk going; the lookups below return false to stop it at a match.
  for_each_instance(lhba, "Target", [&](hm_node*) {
    ++n;
    return true;
  });
  return n;
}

// Empties each slot, which given() then reports as not given.
void clear_slots(char params[6][256]) {
  for (int k = 0; k < 6; ++k) std::memset(params[k], 0, 256);
}

}  // namespace

extern "C" {

// A target whose name cannot be read is passed over, not reported, so null means that no readable
// target has the name.
hm_node* find_target(hm_node* lhba, const char* name) {
  if (!lhba || !name) return nullptr;
  hm_node* found = nullptr;
  for_each_instance(lhba, "Target", [&](hm_node* t) {
    std::string held;
    if (text_of(t, "TargetISCSIName", held) && same_text(held, name)) found = t;
    return found == nullptr;
  });
  return found;
}

// An empty address or port matches any: address "" with port "3260" finds the first portal on that
// port. Null is refused instead, and a portal with an unreadable text never matches.
hm_node* find_target_portal(hm_node* target, const char* address, const char* port) {
  if (!target || !address || !port) return nullptr;
  hm_node* found = nullptr;
  for_each_instance(target, "TargetPortal", [&](hm_node* p) {
    std::string a, q;
    if (text_of(p, "TargetIPAddress", a) && text_of(p, "TargetPortNumber", q) && (!*address || a == address) &&
        (!*port || q == port))
      found = p;
    return found == nullptr;
  });
  return found;
}

// Writes instance only when a portal matches and returns 0 then. A null or empty port matches any
// port, but the address must be equal, so an empty one is no wildcard as it is in
// find_target_portal.
u32 validate_target_portal(hm_node* target, i32* instance, const char* address, const char* port) {
  if (!target || !instance || !address) return 1;
  pdebug(kBackend, 5, "%s:ip = %s port = %s\n", "validate_target_portal", address, port ? port : "");
  u32 result = 1;
  for_each_instance(target, "TargetPortal", [&](hm_node* p) {
    std::string a, q;
    if (!text_of(p, "TargetIPAddress", a) || !text_of(p, "TargetPortNumber", q)) return true;
    pdebug(kBackend, 5, "%s:tip = %s tport = %s\n", "validate_target_portal", a.c_str(), q.c_str());
    if (a == address && (!port || !*port || q == port)) {
      *instance = vexo::adapter::instance_of(p);
      result = 0;
    }
    return result != 0;
  });
  return result;
}

// Matches on the destination of a session's connections, as the address is held there and not on
// the session. One match ends both walks, because each tests found.
hm_node* find_session(hm_node* target, const char* address, const char* port) {
  if (!target || !address || !port) return nullptr;
  hm_node* found = nullptr;
  for_each_instance(target, "Session", [&](hm_node* s) {
    for_each_instance(s, "Connection", [&](hm_node* c) {
      std::string a, q;
      if (text_of(c, "DestinationIPAddress", a) && text_of(c, "DestinationPortNumber", q) && same_text(a, address) &&
          same_text(q, port))
        found = s;
      return found == nullptr;
    });
    return found == nullptr;
  });
  return found;
}

u32 check_for_stp_in_VEXO(hm_node* discovery, const char* address, const char* port) {
  if (!discovery || !address || !port) return 0;
  bool found = false;
  for_each_instance(discovery, "SendTargetPortal", [&](hm_node* p) {
    std::string a, q;
    // found is assigned anew for each portal, so the walk has to stop at the first match or a
    // later portal would reset it.
    found = text_of(p, "IPAddress", a) && text_of(p, "PortNumber", q) && same_text(a, address) && same_text(q, port);
    return !found;
  });
  return found ? 1 : 0;
}

// Returns null for a duplicate name as well as for a failure; only a failed initialize_Target sets
// a status here. The caller owns the next step: the target has no portal yet.
hm_node* setup_target(hm_node* lhba, const char* name, hm_node* persist_parent, hm_node* action, char params[6][256],
                      u32 discovered) {
  if (!lhba || !name) return nullptr;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(lhba);
  if (!a.valid() || find_target(lhba, name)) return nullptr;
  hm_node* target = initialize_Target(lhba, persist_parent, action, params);
  if (!target) {
    vexo::set_status(vexo::Status::MaxTargetsReached);
    pdebug(kBackend, 3, "%s: initialize_Target failed ,MAX Targets Reached!!\n", "setup_target");
    return nullptr;
  }
  pdebug(kBackend, 5, "%s:target_type = %d\n", "setup_target", discovered);
  set_prop_val(target, "TargetISCSIName", "%s", name);
  set_prop_val(target, "TargetType", "%s", discovered ? "Discovered" : "Static");
  char eto[256];
  // The ETO starts from the function's default. If it cannot be read or stored, the new node is
  // deleted so that no half-built target stays in the tree.
  if (vexo::iscsi::default_eto(a.index(), a.domain, a.port, eto) != 0 || set_prop_val(target, "ETO", "%s", eto) != 0) {
    delete_node(target);
    return nullptr;
  }
  // Both login option groups must exist, the target's own and the initiator's, or the target is
  // taken back.
  if (!child_group(target, "TargetLoginOptions") || !child_group(lhba, "InitiatorLoginOptions")) {
    delete_node(target);
    return nullptr;
  }
  return target;
}

// Creates a portal with its three texts, or none at all: when one store fails the node is deleted.
// Address and port are stored as given, so callers pass them in normalised form.
hm_node* setup_portal(hm_node* target, const char* address, const char* port, const char* tag, hm_node* persist_parent,
                      hm_node* action, char params[6][256]) {
  if (!target || !address || !port || !tag) return nullptr;
  pdebug(kBackend, 5, "%s:ip:port = %s:%s\n", "setup_portal", address, port);
  hm_node* portal = initialize_TargetPortal(target, persist_parent, action, params);
  if (!portal) return nullptr;
  if (set_prop_val(portal, "TargetIPAddress", "%s", address) || set_prop_val(portal, "TargetPortNumber", "%s", port) ||
      set_prop_val(portal, "PortalGroupTag", "%s", tag)) {
    delete_node(portal);
    return nullptr;
  }
  return portal;
}

// Slots: 0 name, 1 address, 2 port (default 3260), 3 boot flag. Slots 1 and 2 are overwritten with
// the stored forms, so the caller's array is changed on return.
u32 do_AddTarget(hm_node* lhba, hm_node* action, char params[6][256]) {
  if (!lhba || !params || !given(params[0]) || !given(params[1])) {
    pdebug(kBackend, 3, "%s:Invalid TargetISCSIName or TargetIPAddress\n", "do_AddTarget");
    return 1;
  }
  // Checked before anything is created, because the name is later written to the saved line.
  if (!vexo::iscsi::storable_target_name(params[0])) return vexo::fail(vexo::Status::IscsiNameInvalid);
  const u32 type = asic_of(lhba);
  if (!type) return 1;
  char address[256];
  if (!normalise_address(params[1], address)) return vexo::fail(vexo::Status::IpInvalidValue);
  if (older_asic(type)) {
    if (std::strlen(address) > kIpv4TextMax) return vexo::fail(vexo::Status::Ipv6TargetUnsupported);
    // With 127 targets present the add goes on; with 128 it is refused.
    if (count_targets(lhba) >= 128) return vexo::fail(vexo::Status::TargetCountExceeded);
  }
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(lhba);
  std::string initiator;
  if (!a.valid() || !initiator_name(lhba, initiator)) return 1;
  // setup_target would refuse a duplicate too, but only with null; asking here gives the caller
  // the precise status.
  if (find_target(lhba, params[0])) return vexo::fail(vexo::Status::DuplicateTarget);
  // "0x0CBC" and "03260" both become "3260", the form that later comparisons rely on.
  const std::optional<std::string> port = vexo::iscsi::decimal_port(given(params[2]) ? params[2] : "3260");
  if (!port) return vexo::fail(vexo::Status::IpInvalidValue);
  const std::string name = params[0];
  const bool boot = given(params[3]) && same_text(params[3], "True");
  // The persistence record holds what is replayed: the address and port as stored.
  std::snprintf(params[1], 256, "%s", address);
  // An omitted port becomes explicit here: slot 2 then holds "3260" before setup_target passes the
  // array on.
  std::snprintf(params[2], 256, "%s", port->c_str());
  hm_node* target = setup_target(lhba, name.c_str(), lhba, action, params, 0);
  if (!target) return 1;
  // The portal gets no action or slots of its own, since the target's slots already carry its
  // address and port. Without a portal the target is of no use, so it is deleted whole.
  if (!setup_portal(target, address, port->c_str(), "0", nullptr, nullptr, nullptr)) {
    vexo::iscsi::delete_target(target);
    return 1;
  }
  VEXO_add_target_into_file(lhba, target, name.c_str(), address, port->c_str(), "", "True");
  // Derived from the target and initiator names, after both are known to be readable.
  const u16 qualifier = generate_isid_qualifier(name.c_str(), initiator.c_str());
  pdebug(kBackend, 5, "%s:isid = %d\n", "do_AddTarget", qualifier);
  if (make_session_persistent(target, address, port->c_str(), qualifier, nullptr, boot ? "True" : "False",
                              initiator.c_str(), 0) != 0)
    return 1;
  char scratch[6][256];
  clear_slots(scratch);
  // The refresh comes before the boot step, which looks for a Session below the target. It works
  // on scratch slots, so the action's own parameters stay as they are.
  get_all_sessions(lhba, a.index(), a.domain, a.port, target, nullptr, scratch);
  // Needs the boot flag, this ASIC type and a session; when one is lacking the step is skipped and
  // the add still succeeds.
  if (boot && type == SW_TYPE_TARQUEL && get_first_instance(target, "Session") &&
      VEXO_add_boottarget_tlv(a.index(), a.domain, a.port, get_first_instance(target, "Session")) != 0)
    return vexo::fail(vexo::Status::BootTlvAddFailed);
  return 0;
}

// Slots: 0 address, 1 port (default 3260). The name comes from the target itself, and the action
// node is not used.
u32 do_AddTargetPortal(hm_node* target, hm_node*, char params[6][256]) {
  if (!target || !params || !given(params[0])) {
    pdebug(kBackend, 3, "%s:Invalid TargetIPAddress\n", "do_AddTargetPortal");
    return 1;
  }
  hm_node* lhba = target->parent;
  const u32 type = asic_of(lhba);
  if (!type) return 1;
  char address[256];
  if (!normalise_address(params[0], address)) return vexo::fail(vexo::Status::IpInvalidValue);
  if (older_asic(type) && std::strlen(address) >= 16) return vexo::fail(vexo::Status::Ipv6TargetUnsupported);
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(lhba);
  const std::optional<std::string> port = vexo::iscsi::decimal_port(given(params[1]) ? params[1] : "3260");
  if (!port) return vexo::fail(vexo::Status::IpInvalidValue);
  std::string name, initiator;
  if (!a.valid() || !text_of(target, "TargetISCSIName", name) || !initiator_name(lhba, initiator)) return 1;
  bool failed = false, exists = false;
  for_each_instance(target, "TargetPortal", [&](hm_node* p) {
    std::string pa, pp;
    // An unreadable portal fails the action, because it could be the very one being added.
    if (!text_of(p, "TargetIPAddress", pa) || !text_of(p, "TargetPortNumber", pp)) {
      failed = true;
      return false;
    }
    // Both sides are in stored form, so a typed "03260" is recognised as an existing "3260".
    exists = same_text(pa, address) && same_text(pp, *port);
    return !exists;
  });
  if (failed) return 1;
  if (exists) return vexo::fail(vexo::Status::PortalExists);
  if (!setup_portal(target, address, port->c_str(), "0", nullptr, nullptr, nullptr)) return 1;
  VEXO_add_target_into_file(lhba, target, name.c_str(), address, port->c_str(), "", "True");
  const u16 qualifier = generate_isid_qualifier(name.c_str(), initiator.c_str());
  pdebug(kBackend, 5, "%s:isid = %d\n", "do_AddTargetPortal", qualifier);
  // Boot is fixed to "False": this action has no boot slot.
  if (make_session_persistent(target, address, port->c_str(), qualifier, nullptr, "False", initiator.c_str(), 0) != 0)
    return 1;
  char scratch[6][256];
  clear_slots(scratch);
  // Brings the target's Session nodes up to date with what the step above changed.
  get_all_sessions(lhba, a.index(), a.domain, a.port, target, nullptr, scratch);
  return 0;
}

}  // extern "C"

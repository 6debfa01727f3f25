/*
 * Logs sessions out and deletes targets and target portals, keeping the firmware's persistent
 * entries, the saved lines and the node tree in step. do_Logout ends one session and then drops
 * its persistent entry. The two delete actions first call VEXO_check_session_status, which cleans
 * up after closed sessions and reports active ones, and an active session refuses the delete.
 * After that, order matters: the saved lines name the firmware entries to delete, so they are read
 * before they are removed, and the node goes last.
 */
#include "backend/iscsi/logout.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/ip_text.h"
#include "backend/iscsi/pending_calls.h"
#include "backend/iscsi/saved_files.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/target_params.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"
#include "transport/os_variant.h"
#include "transport/records/iscsi_target_records.h"

namespace {

using vexo::adapter::for_each_instance;
using vexo::adapter::same_text;
using vexo::iscsi::handle_of;
using vexo::iscsi::iscsi_address;
using vexo::iscsi::text_of;

// A session whose login failed counts as closed, so it does not block a delete and its entry is
// cleaned up.
bool closed(const std::string& status) { return same_text(status, "Closed") || same_text(status, "Login Failed"); }

// An action parameter counts as absent when it is empty or starts with the VEXO_PARAM_ABSENT mark.
bool given(const char* slot) { return slot && slot[0] && slot[0] != VEXO_PARAM_ABSENT; }

// The instance of that kind and number under a parent, or none.
hm_node* instance_numbered(hm_node* parent, const char* kind, const char* number) {
  char* end = nullptr;
  // strtol reports overflow only through errno, so it is cleared first. The whole text has to be a
  // decimal number: "3" is accepted, "3x" and an empty text are not.
  errno = 0;
  const long n = std::strtol(number, &end, 10);
  if (end == number || *end || errno) return nullptr;
  hm_node* found = nullptr;
  for_each_instance(parent, kind, [&](hm_node* g) {
    if (vexo::adapter::instance_of(g) == n) found = g;
    // Returning false stops the walk, so it ends at the first instance with that number.
    return found == nullptr;
  });
  return found;
}

// The session's qualifier property is read as hex, whereas the saved lines hold it in decimal:
// "10" gives 16 here. Text without hex digits gives 0.
u32 hex_qualifier(const std::string& text) { return static_cast<u32>(std::strtoul(text.c_str(), nullptr, 16)); }

// A closed session loses its boot mark (and on Tarquel its boot TLV) before
// its persistent entry goes.
u32 clear_boot_mark(hm_node* session, u32 type, u32 index, u8 domain, u8 port) {
  node_handle* h = handle_of(session);
  if (!h) {
    pdebug(kBackend, 3, "%s:Failed: Invalid session handle.\n", "clear_boot_mark");
    return 1;
  }
  // The record belongs to this function from here on and is released at the end on success and
  // failure alike.
  session_params* s = VEXO_get_session_params(h->handle, index, domain, port);
  if (!s) {
    pdebug(kBackend, 3, "%s:pGetASessionParams is NULL.\n", "clear_boot_mark");
    return 1;
  }
  // Passing the session's present flags keeps the others as they are; only the boot bit is taken
  // out.
  u32 r = VEXO_configure_boot_target(session, s->flags, "False", index, domain, port);
  if (r) pdebug(kBackend, 3, "%s:Failed to set iSCSIBoot property to False.\n", "clear_boot_mark");
  // The TLV is deleted only once the mark is gone, so a failure above leaves both in place.
  if (!r && type == SW_TYPE_TARQUEL && VEXO_delete_boottarget_tlv(index, domain, port, s) != 0)
    r = vexo::fail(vexo::Status::BootTlvDeleteFailed);
  vexo_dfree(s);
  return r ? 1 : 0;
}

u32 known_asic(hm_node* target) {
  // The controller sits three levels above the target, and any missing level on the way gives
  // none.
  hm_node* controller = target && target->parent && target->parent->parent ? target->parent->parent->parent : nullptr;
  if (!controller) {
    pdebug(kBackend, 3, "%s: Failed to get %s node\n", "known_asic", "Stoneweaver");
    return 0;
  }
  const u32 type = get_sw_type(controller);
  // The lookup's failure value becomes 0, so callers have one value to test for an unknown type.
  return type == SW_TYPE_LOOKUP_FAILED ? 0 : type;
}

// Deletes from the firmware the persistent entries of one portal of a target
// that its session lines name (qualifier and initiator name); the lines go
// with the portal's. An entry whose session the tree never showed (the
// firmware had not logged in to it) would stay, and the target would come
// back from the firmware's table at the next start.
void delete_saved_entries(const vexo::adapter::CommandAddress& a, hm_node* target, const std::string& name,
                          const std::string& address, const std::string& port) {
  std::vector<std::string> lines;
  // When the lines cannot be read, nothing is deleted and the caller is not told; the delete goes
  // on.
  if (!target->parent || !vexo::iscsi::read_saved_lines(vexo::iscsi::SavedKind::Target, lines)) return;
  const std::string key = vexo::iscsi::key_text(vexo::iscsi::entry_key_of(target->parent),
                                                {name.c_str(), address.c_str(), port.c_str()}, vexo::iscsi::kNoQualifier);
  for (const std::string& line : lines) {
    if (!vexo::iscsi::matches_key_text(line, key, true)) continue;
    const std::vector<std::string> f = vexo::iscsi::split_fields(line);
    // Fields 7 and 8 hold the qualifier and the initiator name. A line without a qualifier is the
    // target's own and names no session entry.
    if (f.size() < 8 || f[6].empty()) continue;
    char* end = nullptr;
    errno = 0;
    const unsigned long qualifier = std::strtoul(f[6].c_str(), &end, 10);
    // A qualifier that is not wholly decimal or does not fit 16 bits is skipped, since cutting it
    // down could name another entry.
    if (*end || errno || qualifier > 0xFFFF) continue;
    // The final 1 keeps the saved line, which the caller removes afterwards. The result is not
    // looked at, so one refused entry does not stop the others.
    delete_persistent(a.index(), a.domain, a.port, target, name.c_str(), address.c_str(), port.c_str(),
                      static_cast<u32>(qualifier), f[7].c_str(), 1);
  }
}

}  // namespace

extern "C" {

// Removes one persistent entry, from the firmware first and then from the saved file. Only domain
// 0 has the firmware step; for other domains just the line goes. A failing firmware delete returns
// before the line is touched, so the line still names the entry. Unless keep_line is 1, the target
// must have a parent.
u32 delete_persistent(u32 index, u8 domain, u8 port, hm_node* target, const char* target_name, const char* address,
                      const char* port_text, u32 qualifier, const char* initiator_name, u32 keep_line) {
  if (!target || !target_name || !address || !port_text || !initiator_name) return 1;
  if (domain == 0) {
    del_persistent_target record{};
    std::snprintf(record.target_name, sizeof record.target_name, "%.223s", target_name);
    record.always_24 = 24;
    target_params where{};
    // The address text is parsed into a scratch record, from which type, bytes and port are
    // copied; text it cannot turn into an address ends the call before anything is sent.
    if (vexo::iscsi::fill_target_address(where, address, port_text) != 0) return 1;
    record.ip_type = where.ip_type;
    std::memcpy(record.address, where.address, sizeof record.address);
    record.port = where.port;
    // Only the low 16 bits are the qualifier; the added bit tells a given qualifier of 0 from
    // none. 0x12345 would be sent as 0x2345 plus that bit.
    record.isid_qualifier = (qualifier & 0xFFFF) | kQualifierGiven;
    std::snprintf(record.initiator_name, sizeof record.initiator_name, "%.223s", initiator_name);
    const vexo::adapter::CommandResult r = send(iscsi_address(index, 0, port), ioctl_del_persistent_target, &record);
    if (r.rebuilt) return 1;
    if (r.status != 0) {
      pdebug(kBackend, 3, "%s:ioctl_del_persistent_target is failed\n", "delete_persistent");
      vexo::set_status(vexo::Status::PersistencyDeleteFailed);
      return r.status;
    }
  }
  if (keep_line != 1) VEXO_remove_entry_from_file(target->parent, target_name, address, port_text, qualifier, 0);
  return 0;
}

u32 VEXO_configure_boot_target(hm_node* session, u32 flags, const char* value, u32 index, u8 domain, u8 port) {
  std::string current;
  if (!session || !value || !text_of(session, "iSCSIBoot", current)) return 1;
  // A session that already has the value needs no command and counts as success.
  if (same_text(current, value)) {
    pdebug(kBackend, 5, "%s:Given value is already configured.\n", "VEXO_configure_boot_target");
    return 0;
  }
  node_handle* h = handle_of(session);
  if (!h) {
    pdebug(kBackend, 3, "%s:Failed: Invalid session handle.\n", "VEXO_configure_boot_target");
    return 1;
  }
  boot_target_params record{};
  record.session_handle = h->handle;
  record.flags = flags;
  // The caller's flags are the base and just the boot bit changes; a value other than True or
  // False sends them as they came.
  if (same_text(value, "True")) record.flags |= kSessionBoot;
  if (same_text(value, "False")) record.flags &= ~kSessionBoot;
  return send(iscsi_address(index, domain, port), ioctl_set_boot_target_params, &record).ok() ? 0 : 1;
}

// Sorts a target's sessions into active and closed, and cleans up after the closed ones. Mode 1
// looks only at sessions connected to the given portal, other modes at all of them. active is set
// to 1 but not reset, so the caller must start it at 0.
u32 VEXO_check_session_status(hm_node* target, const char* target_name, u32 index, u32* active, hm_node* addressing,
                              hm_node* portal, u32 mode) {
  if (!target_name || !target || !addressing || !active || (mode == 1 && !portal)) return 1;
  const u8 domain = vexo::adapter::domain_of(addressing), port = vexo::adapter::port_of(addressing);
  const u32 type = known_asic(target);
  if (!type) return 1;
  std::string portal_address, portal_port;
  if (mode == 1 && (!text_of(portal, "TargetIPAddress", portal_address) ||
                    !text_of(portal, "TargetPortNumber", portal_port)))
    return 1;
  u32 result = 0;
  for_each_instance(target, "Session", [&](hm_node* session) {
    std::string status, address, dport, boot, qualifier, initiator;
    hm_node* c = get_first_instance(session, "Connection");
    // A session that cannot be read stops the walk with an error, so the caller does not delete a
    // target whose state is unknown.
    if (!text_of(session, "SessionStatus", status) || !c || !text_of(c, "DestinationIPAddress", address) ||
        !text_of(c, "DestinationPortNumber", dport)) {
      result = 1;
      return false;
    }
    if (mode == 1 && (!same_text(address, portal_address) || !same_text(dport, portal_port))) return true;
    // The walk goes on past an active session, so closed ones after it are still cleaned up even
    // though the delete will be refused.
    if (!closed(status)) {
      *active = 1;
      return true;
    }
    // The boot mark has to go before the persistent entry; if it cannot be cleared, the entry is
    // kept and the walk ends.
    if (text_of(session, "iSCSIBoot", boot) && same_text(boot, "True") &&
        clear_boot_mark(session, type, index, domain, port) != 0) {
      result = 1;
      return false;
    }
    if (!text_of(session, "ISIDQualifier", qualifier) || !text_of(session, "SessionInitiatorName", initiator)) {
      result = 1;
      return false;
    }
    // The result is not looked at: a refused delete does not make the check fail. The 0 removes
    // the saved line as well.
    delete_persistent(index, domain, port, target, target_name, address.c_str(), dport.c_str(),
                      hex_qualifier(qualifier), initiator.c_str(), 0);
    return true;
  });
  return result;
}

u32 do_Logout(hm_node* target, hm_node* action, char params[6][256]) {
  if (!target || !action || !params) return 1;
  const u8 domain = vexo::adapter::domain_of(action), port = vexo::adapter::port_of(action);
  hm_node* session = nullptr;
  // Without a session number the first session of the target is logged out.
  if (!given(params[0])) {
    session = get_first_instance(target, "Session");
    if (!session) return vexo::fail(vexo::Status::NoSessionsToLogout);
  } else {
    session = instance_numbered(target, "Session", params[0]);
    if (!session) return vexo::fail(vexo::Status::InvalidInstanceNumber);
  }
  const u32 type = known_asic(target);
  std::string boot, status;
  if (!type || !text_of(session, "iSCSIBoot", boot) || !text_of(session, "SessionStatus", status)) return 1;
  node_handle* h = handle_of(session);
  if (!h) return 1;
  const u32 index = h->function_index;
  // An open boot session is refused. One in another state only loses its boot mark, and the logout
  // carries on.
  if (same_text(boot, "True")) {
    if (same_text(status, "Open")) {
      pdebug(kBackend, 3, "%s:Boot Target is configured.\n", "do_Logout");
      return vexo::fail(vexo::Status::BootSessionLogout);
    }
    if (clear_boot_mark(session, type, index, domain, port) != 0) return 1;
  }
  std::string name, persistent, address, dport, qualifier, initiator;
  hm_node* connection = get_first_instance(session, "Connection");
  // All texts needed later are copied before the logout, because the session and its connection
  // are gone from the tree when delete_persistent runs.
  if (!text_of(target, "TargetISCSIName", name) || !text_of(session, "Persistent", persistent) || !connection ||
      !handle_of(connection) || !text_of(connection, "DestinationIPAddress", address) ||
      !text_of(connection, "DestinationPortNumber", dport) || !text_of(session, "ISIDQualifier", qualifier) ||
      !text_of(session, "SessionInitiatorName", initiator))
    return 1;
  // Runs before the logout, while the devices are still there, once for each LUN that has both a
  // vendor and a model.
  for_each_instance(target, "LUN", [&](hm_node* lun) {
    std::string vendor, model;
    if (text_of(lun, "DeviceVendorName", vendor) && text_of(lun, "DeviceModelNumber", model))
      os_prepare_device_for_removal();
    return true;
  });
  logout_params record{h->handle};
  vexo::adapter::CommandResult r{1, false};
  // Up to three tries. A rebuilt result ends the action at once, before the nodes held here are
  // used again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    r = send(iscsi_address(index, domain, port), ioctl_logout_target, &record);
    if (r.rebuilt) return 1;
    if (r.status == 0) break;
  }
  // After three failures the session node, the persistent entry and the saved line all stay.
  if (r.status != 0) return r.status;
  // The node goes only after the logout has succeeded, so the LUN scan that follows sees the
  // target without this session.
  vexo::iscsi::delete_session(session);
  char zero[6][256] = {};
  // An incomplete LUN list is kept as a status but does not fail the logout; other results of the
  // scan are ignored.
  if (get_all_luns(target, domain, port, internal_get_node(target, "ReScanLUNS", NODE_ACTION), zero, nullptr) ==
      vexo::status_code(vexo::Status::LogoutLunInfoIncomplete))
    vexo::set_status(vexo::Status::LogoutLunInfoIncomplete);
  // Only a persistent session has an entry to delete. A failure here returns 1 although the
  // session is already logged out.
  if (same_text(persistent, "True") &&
      delete_persistent(index, domain, port, target, name.c_str(), address.c_str(), dport.c_str(),
                        hex_qualifier(qualifier), initiator.c_str(), 0) != 0) {
    pdebug(kBackend, 3, "%s:delete_persistent failed\n", "do_Logout");
    return 1;
  }
  return 0;
}

u32 do_DeleteTarget(hm_node* lhba, hm_node* action, char params[6][256]) {
  if (!lhba || !action || !params) return 1;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(lhba);
  if (!a.valid()) return 1;
  // Unlike a logout there is no default: an absent number is refused, so a target is not deleted
  // by omission.
  hm_node* target = given(params[0]) ? instance_numbered(lhba, "Target", params[0]) : nullptr;
  if (!target) return vexo::fail(vexo::Status::InvalidInstanceNumber);
  std::string name;
  if (!text_of(target, "TargetISCSIName", name)) return 1;
  u32 active = 0;
  // Closed sessions are cleaned up during this check, so their entries are gone even when an
  // active session then refuses the delete.
  if (VEXO_check_session_status(target, name.c_str(), a.index(), &active, action, nullptr, 0) != 0) return 1;
  if (active) return vexo::fail(vexo::Status::TargetHasActiveSession);
  for_each_instance(target, "TargetPortal", [&](hm_node* p) {
    std::string address, port;
    if (text_of(p, "TargetIPAddress", address) && text_of(p, "TargetPortNumber", port)) {
      // Has to come before the lines are removed, since it finds the firmware entries through
      // them.
      delete_saved_entries(a, target, name, address, port);
      VEXO_remove_entry_from_file(lhba, name.c_str(), address.c_str(), port.c_str(), vexo::iscsi::kNoQualifier, 0);
    }
    return true;
  });
  return vexo::iscsi::delete_target(target);
}

u32 do_DeleteTargetPortal(hm_node* target, hm_node* action, char params[6][256]) {
  if (!target || !target->parent || !params) return 1;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(target);
  if (!a.valid()) return 1;
  // An absent number is passed as empty text, which instance_numbered turns down, so it ends as an
  // invalid instance number.
  hm_node* portal = instance_numbered(target, "TargetPortal", given(params[0]) ? params[0] : "");
  if (!portal) return vexo::fail(vexo::Status::InvalidInstanceNumber);
  std::string name;
  u32 active = 0;
  if (!text_of(target, "TargetISCSIName", name)) return 1;
  // Mode 1 limits the check to this portal, so active sessions through other portals do not block
  // it. The target stands in for a missing action when domain and port are looked up.
  if (VEXO_check_session_status(target, name.c_str(), a.index(), &active, action ? action : target, portal, 1) != 0)
    return 1;
  if (active) return vexo::fail(vexo::Status::TargetHasActiveSession);
  std::string address, port;
  if (!text_of(portal, "TargetIPAddress", address) || !text_of(portal, "TargetPortNumber", port)) return 1;
  delete_saved_entries(a, target, name, address, port);
  VEXO_remove_entry_from_file(target->parent, name.c_str(), address.c_str(), port.c_str(), vexo::iscsi::kNoQualifier,
                              0);
  // Only the portal's node is removed; the target stays, even if this was its last portal.
  return delete_node(portal);
}

}  // extern "C"

namespace vexo::iscsi {
// Makes the file-local clear_boot_mark callable from elsewhere, with the same result: 0 when done,
// 1 on failure.
u32 remove_boot_mark(hm_node* session, u32 type, u32 index, u8 domain, u8 port) {
  return clear_boot_mark(session, type, index, domain, port);
}
}  // namespace vexo::iscsi

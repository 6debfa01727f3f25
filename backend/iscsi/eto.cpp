/*
 * Moves the ETO value between the firmware's session configuration and the "ETO" property of
 * Target nodes. Property requests enter at handle_Target_ETO, which goes through get_eto_prop or
 * set_eto_prop; both fetch the session's record with read_conf, and a set ends by reading the
 * value back. Targets without a session have no such record, so refresh_eto fills their property
 * from the controller attributes instead. The handlers report failure as a non-zero result, while
 * the walk over the whole tree carries on past it.
 */
#include "backend/iscsi/eto.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/adapter/cntr_attribs.h"
#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/target_nodes.h"
#include "transport/commands.h"
#include "transport/records/iscsi_target_records.h"

namespace {

using vexo::adapter::for_each_instance;
using vexo::iscsi::handle_of;
using vexo::iscsi::iscsi_address;

// The session configuration of one session: its length asked first, then
// the record, never shorter than the fields read from it.
u32 read_conf(u32 index, u8 domain, u8 port, u32 session_handle, const char* size_failure, session_conf& out) {
  const vexo::adapter::CommandAddress a = iscsi_address(index, domain, port);
  session_conf query{};
  query.session_handle = session_handle;
  u16 size = 0;
  const vexo::adapter::CommandResult q =
      vexo::adapter::send_call([&] { return ioctl_get_sessionconfig_size(a.index(), &query, &size, a.domain, a.port); });
  // A rebuilt result ends the call with a plain 1 before the status is looked at, and without
  // setting a status here.
  if (q.rebuilt) return 1;
  if (q.status != 0 || size == 0) {
    pdebug(kBackend, 3, "%s", size_failure);
    vexo::set_status(vexo::Status::InsufficientBuffer);
    // A size of 0 with status 0 is a failure too, so it is turned into 1; returning the status
    // alone would tell the caller that `out` was filled.
    return q.status ? q.status : 1;
  }
  // A short length from the firmware still gets the whole record's room.
  const u16 room = size < sizeof(session_conf) ? static_cast<u16>(sizeof(session_conf)) : size;
  vexo::adapter::FirmwareBuffer<u8> record(room);
  if (!record) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  // The buffer serves both ways: the session handle at its front selects the session, and the
  // answer is then read from the same bytes.
  std::memcpy(record.get(), &session_handle, sizeof session_handle);
  const vexo::adapter::CommandResult r = send(a, ioctl_get_session_conf, record.get(), room);
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, " ioctl_get_session_conf failed\n");
    vexo::set_status(vexo::Status::SessionConfigGetFailed);
    return r.status;
  }
  // Copies exactly one session_conf. This stays inside the buffer because `room` was raised to at
  // least that size, and anything the firmware sent beyond it is left behind.
  std::memcpy(&out, record.get(), sizeof out);
  return 0;
}

}  // namespace

namespace vexo::iscsi {

u32 default_eto(u32 index, u8 domain, u8 port, char* out) {
  cntr_attribs attribs;
  if (VEXO_get_cntr_attribs(index, port, domain, VEXO_PROTO_ISCSI, &attribs) != 0) {
    pdebug(kBackend, 3, "ioctl_fetch_controller_attribs for ETO failed\n");
    return 1;
  }
  std::snprintf(out, 256, "%d", static_cast<int>(attribs.default_eto));
  return 0;
}

}  // namespace vexo::iscsi

extern "C" {

// Only the first Session is asked, and its value stands for the whole target. Without a session
// handle the result is 1 and the property keeps its old value, so callers check for a session
// first.
u32 get_eto_prop(u32 index, u8 domain, u8 port, hm_node* target) {
  hm_node* session = get_first_instance(target, "Session");
  node_handle* h = handle_of(session);
  if (!h) return 1;
  session_conf conf{};
  if (const u32 r = read_conf(index, domain, port, h->handle, "%s: ioctl_get_sessionconfig_size failed.\n", conf))
    return r;
  pdebug(kBackend, 5, " ETO is %d\n", conf.eto);
  if (set_prop_val(target, "ETO", "%d", static_cast<int>(conf.eto)) != 0) {
    pdebug(kBackend, 3, " set_prop_val for eto failed\n");
    return 1;
  }
  return 0;
}

// Changes one field by reading the session's present record, copying it into a set record and
// replacing the ETO. The closing get_eto_prop reads the target's first session, which need not be
// the one just written.
u32 set_eto_prop(u32 index, u8 domain, u8 port, hm_node* target, const char* eto, u32 session_handle) {
  if (!target || !eto) return 1;
  session_conf conf{};
  if (const u32 r = read_conf(index, domain, port, session_handle, " ioctl_get_sessionconfig_size failed\n", conf))
    return r;
  session_conf_set set{};
  set.session_handle = conf.session_handle;
  set.always_1 = 1;
  // Base 0 lets the prefix choose the number base: "30", "0x1E" and "036" all give 30. Text that
  // does not start with a number gives 0.
  set.eto = static_cast<u32>(std::strtoul(eto, nullptr, 0));
  // The carried fields go back as they were read; left at the zeros of `set`, they would be sent
  // to the firmware in place of the session's present values.
  set.carried8 = conf.carried8;
  set.carried12 = conf.carried12;
  std::memcpy(set.carried240, conf.carried240, sizeof set.carried240);
  const vexo::adapter::CommandResult r = send(iscsi_address(index, domain, port), ioctl_set_session_conf, &set);
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, " ioctl_set_session_conf1 failed\n");
    vexo::set_status(vexo::Status::SessionConfigSetFailed);
    return r.status;
  }
  const u32 result = get_eto_prop(index, domain, port, target);
  if (result) pdebug(kBackend, 3, " get_eto_prop1 failed\n");
  return result;
}

// A get refreshes the property from the firmware if the target has a session, and otherwise
// answers with the cached value. A set writes to the sessions one after another and updates the
// cache last. Operations other than get and set return 0 and do nothing.
u32 handle_Target_ETO(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  hm_node* target = property->parent;
  if (!target) return 1;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(property);
  if (!a.valid()) return 1;
  if (op == PROP_OP_GET) {
    if (get_first_instance(target, "Session"))
      if (const u32 r = get_eto_prop(a.index(), a.domain, a.port, target)) return r;
    vexo::adapter::answer_cached(property, buffer);
    return 0;
  }
  if (op != PROP_OP_SET) return 0;
  u32 result = 0;
  // The walk ends at the first failing session; those before it already have the new value. With
  // no session at all `result` stays 0, so the set changes the cached text alone.
  for_each_instance(target, "Session", [&](hm_node* s) {
    node_handle* h = handle_of(s);
    result = h ? set_eto_prop(a.index(), a.domain, a.port, target, buffer, h->handle) : 1;
    if (result) pdebug(kBackend, 3, " set_eto_prop failed\n");
    return result == 0;
  });
  if (result) return result;
  SET_CACHE_PROP_VAL(property, "%.255s", buffer);
  return 0;
}

// Gives the controller's default to targets that have no session and skips the others, whose value
// belongs to the firmware. The first failure ends the walk with 1, leaving the targets already
// passed updated.
u32 refresh_eto(hm_node* lhba, u8 domain, u8 port) {
  if (!lhba || !lhba->parent) return 1;
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(lhba);
  if (!a.valid()) return 1;
  pdebug(kBackend, 5, "inside %s\n", "refresh_eto");
  u32 result = 0;
  for_each_instance(lhba, "Target", [&](hm_node* target) {
    if (get_first_instance(target, "Session")) return true;
    char eto[256];
    if (vexo::iscsi::default_eto(a.index(), domain, port, eto) != 0) {
      result = 1;
      return false;
    }
    if (set_prop_val(target, "ETO", "%s", eto) != 0) {
      pdebug(kBackend, 3, "set ETO failed\n");
      result = 1;
      return false;
    }
    return true;
  });
  return result;
}

// Returns 0 whatever happens below it, since the result of refresh_eto is dropped so that one
// failing function does not keep the following ones from their refresh.
u32 VEXO_refresh_backend_client_iscsi_targets(void) {
  for_each_instance(&ROOT, "Stoneweaver", [](hm_node* controller) {
    for_each_instance(controller, "iSCSIPhysicalHBA", [](hm_node* function) {
      // A function without its LogicalHBA has nothing to refresh; the next one may.
      for_each_instance(function, "LogicalHBA", [&](hm_node* lhba) {
        refresh_eto(lhba, static_cast<u8>(vexo::adapter::instance_of(lhba)),
                    static_cast<u8>(get_phba_port_number(function)));
        return true;
      });
      return true;
    });
    return true;
  });
  return 0;
}

}  // extern "C"

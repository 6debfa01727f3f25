// The iSCSIBoot property of a Session: the firmware's boot mark of the
// session and, on Tarquel, the boot target in the adapter's iSCSI region.
#include "backend/iscsi/boot_session.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/node_handle.h"
#include "backend/adapter/prop_util.h"
#include "backend/iscsi/flash_regions.h"
#include "backend/iscsi/logout.h"
#include "backend/iscsi/target_nodes.h"
#include "backend/iscsi/target_params.h"
#include "engine/status_catalogue.h"

using vexo::Status;
using vexo::adapter::same_text;

namespace {

using SessionRecord = std::unique_ptr<session_params, vexo::iscsi::RegionFree>;

hm_node* group_named(hm_node* group, const char* kind) {
  return group && group->kind == NODE_GROUP && group->name && same_text(group->name, kind) ? group : nullptr;
}

// The Stoneweaver group under ROOT of the function's controller.
hm_node* controller_of_function(hm_node* node) {
  char name[40];
  // The group's name is built from the instance number: 0 gives "Stoneweaver0".
  std::snprintf(name, sizeof name, "Stoneweaver%d", get_sw_instance(node));
  return internal_get_node(&ROOT, name, NODE_GROUP);
}

}  // namespace

extern "C" {

// Serves reads and writes of the mark. Both first find the controller type and read the session's
// record from the firmware; a read answers from that record, while a write changes the firmware's
// mark, then Tarquel's region, and last the cache.
u32 handle_boot_session(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer || property->kind != NODE_PROPERTY) return 1;
  hm_node* session = group_named(property->parent, "Session");
  // The buffer is the caller's 256 bytes: read no further, whatever it holds.
  const std::string given(buffer, strnlen(buffer, 255));
  const std::string cached = vexo::value_of(property->u.prop);
  // For a write of the cached value the work ends here, before the firmware is asked.
  if (same_text(given, cached)) return 0;
  if (!session || !group_named(session->parent, "Target")) {
    pdebug(kBackend, 3, "%s: Failed to get the Session or its Target\n", __func__);
    return 1;
  }
  hm_node* controller = controller_of_function(session);
  if (!controller) {
    pdebug(kBackend, 3, "%s: Failed to get %s node\n", __func__, "Stoneweaver");
    return 1;
  }
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) {
    pdebug(kBackend, 3, "%s: unknown ASIC type\n", __func__);
    return 1;
  }
  node_handle* h = vexo::iscsi::handle_of(session);
  if (!h) {
    pdebug(kBackend, 3, "%s:Failed: Invalid session handle.\n", __func__);
    return 1;
  }
  const vexo::adapter::CommandAddress a = vexo::adapter::command_address(session);
  // The unique_ptr frees the record on each return below.
  SessionRecord s(VEXO_get_session_params(h->handle, a.index(), a.domain, a.port));
  if (!s) {
    pdebug(kBackend, 3, "%s:pGetASessionParams is NULL.\n", __func__);
    return 1;
  }
  if (op == PROP_OP_GET) {
    set_prop_val(session, "iSCSIBoot", "%s", (s->flags & kSessionBoot) ? "True" : "False");
    vexo::adapter::answer_cached(property, buffer);
    return 0;
  }
  if (op != PROP_OP_SET) return 0;
  // Any text but "True" takes the mark away.
  const bool boot = same_text(given, "True");
  if (VEXO_configure_boot_target(session, s->flags, boot ? "True" : "False", a.index(), a.domain, a.port) != 0)
    return vexo::fail(Status::BootTargetSetFailed);
  if (type == SW_TYPE_TARQUEL) {
    if (boot && VEXO_add_boottarget_tlv(a.index(), a.domain, a.port, session) != 0)
      return vexo::fail(Status::BootTlvAddFailed);
    // This record was read before the mark was cleared, and that matters: match_session uses the
    // record's boot flags to pick the TLV, so a record read after the clearing could match
    // nothing. The add takes the session node instead and reads a newer record itself.
    if (!boot && VEXO_delete_boottarget_tlv(a.index(), a.domain, a.port, s.get()) != 0)
      return vexo::fail(Status::BootTlvDeleteFailed);
  }
  // The cache changes last. After a failed step it still holds the old value, so the same write
  // can be tried again and is not cut short by the compare at the top.
  set_prop_val(session, "iSCSIBoot", "%s", boot ? "True" : "False");
  return 0;
}

}  // extern "C"

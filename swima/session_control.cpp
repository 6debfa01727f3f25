// Opening and closing sessions: logins to the portals without a live session,
// logouts of a target's sessions or of the one session an id names.
#include <string>

#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"
#include "swima/rediscovery.h"

namespace vexo::ima {
namespace {

// Logs out the session of target with this instance number.
uint32_t logout(uint32_t target, int32_t instance) {
  ActionParams params;
  params.set(0, std::to_string(instance));
  return run_action(target, "Logout", params);
}

// Logs out the lowest-numbered session of a target that has one.
uint32_t logout_first(uint32_t target) {
  Tags sessions;
  if (uint32_t r = Vexo_Get_Child_Tags(target, "Session", sessions); r != 0) return r;
  if (sessions.empty()) return 0;
  const int32_t instance = instance_number(sessions.front());
  if (instance < 0) return 1;
  return logout(target, instance);
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_VMW_AddSession(IMA_OID oid) {
  using namespace vexo::ima;
  if (IMA_STATUS s = check_oid(oid, kLhba | kTarget | kSession); s != IMA_STATUS_SUCCESS) return s;
  const uint32_t tag = oid_tag(oid);
  if (oid.objectType == IMA_OBJECT_TYPE_SESSION) {
    uint32_t target = 0;
    Value address, port;
    if (uint32_t r = GetVexoVal(tag, "Connection0", "DestinationIPAddress", address); r != 0) return ErrorCheck(r);
    if (uint32_t r = GetVexoVal(tag, "Connection0", "DestinationPortNumber", port); r != 0) return ErrorCheck(r);
    if (uint32_t r = VEXO_get_parent_tag(tag, &target); r != 0) return ErrorCheck(r);
    ActionParams params;
    params.set(0, address);
    params.set(1, port);
    return ErrorCheck(run_action(target, "Login", params));
  }
  Tags targets;
  if (uint32_t r = targets_of(oid, targets); r != 0) return ErrorCheck(r);
  for (uint32_t target : targets)
    if (IMA_STATUS s = IMA_check_session_status(target); s != IMA_STATUS_SUCCESS) return s;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_VMW_RemoveSession(IMA_OID oid) {
  using namespace vexo::ima;
  if (IMA_STATUS s = check_oid(oid, kLhba | kTarget | kSession); s != IMA_STATUS_SUCCESS) return s;
  const uint32_t tag = oid_tag(oid);
  if (oid.objectType == IMA_OBJECT_TYPE_SESSION) {
    // The session the id names, not the target's first one.
    uint32_t target = 0;
    if (uint32_t r = VEXO_get_parent_tag(tag, &target); r != 0) return ErrorCheck(r);
    const int32_t instance = instance_number(tag);
    if (instance < 0) return IMA_ERROR_OBJECT_NOT_FOUND;
    return ErrorCheck(logout(target, instance));
  }
  Tags targets;
  if (uint32_t r = targets_of(oid, targets); r != 0) return ErrorCheck(r);
  for (uint32_t target : targets)
    if (uint32_t r = logout_first(target); r != 0) return ErrorCheck(r);
  return IMA_STATUS_SUCCESS;
}

}  // extern "C"

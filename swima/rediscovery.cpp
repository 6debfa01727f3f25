// Rediscovery: every SendTargets portal asked again, the targets refreshed
// and every target address without a live session logged in.
#include "swima/rediscovery.h"

#include <cstring>

#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

constexpr int32_t kDiscoveryFailed = 2;

// Only records the failure in the plugin-wide state and stops nothing, so each caller decides
// whether to go on or return.
void mark_failed() { state().discover_status = kDiscoveryFailed; }

// Login on target to address and port (slots 2 and 3 not given, not a boot target).
uint32_t login(uint32_t target, const char* address, const char* port) {
  ActionParams params;
  // A null address or port leaves its slot unset, which IMA_check_session_status uses for a target
  // without sessions.
  if (address) params.set(0, address);
  if (port) params.set(1, port);
  params.set(4, "False");
  return run_action(target, "Login", params);
}

// Looks the action up without running it; the tag is needed for the call only and is dropped.
bool has_action(uint32_t group, const char* name) {
  uint32_t tag = 0;
  return VEXO_get_node_tag(group, name, &tag, NODE_ACTION) == 0;
}

// One initiator of a rediscovery; false when a group, an action, a listing or
// an address cannot be had.
bool rediscover_initiator(uint32_t lhba) {
  uint32_t discovery = 0;
  Tags portals;
  if (child_group(lhba, "Discovery", &discovery) != 0 || Vexo_Get_Child_Tags(discovery, "SendTargetPortal", portals))
    return false;
  for (uint32_t portal : portals) {
    if (!has_action(portal, "DiscoverTargets")) return false;
    ActionParams params;
    // A portal that fails to answer is marked, but the remaining portals are still asked and the
    // function can still return true. IMA_VMW_Rediscover may therefore succeed while
    // IMA_VMW_GetDiscoveryStatus reports the failure.
    if (run_action(portal, "DiscoverTargets", params) != 0) mark_failed();
  }
  ActionParams refresh;
  // The refresh comes after all portals were asked and before the targets are listed, so that the
  // list below can hold what they reported. Its failure is logged but not marked.
  if (run_action(discovery, "RefreshAvailableTargets", refresh) != 0)
    ppdebug("Failed to do RefreshAvailableTargets \n");
  Tags targets;
  if (Vexo_Get_Child_Tags(lhba, "Target", targets) != 0) return false;
  for (uint32_t target : targets) {
    // The session list is taken once per target, before its logins, so a session opened for one
    // portal is not seen when the next portal is checked.
    Tags target_portals, sessions;
    if (Vexo_Get_Child_Tags(target, "TargetPortal", target_portals) != 0 ||
        Vexo_Get_Child_Tags(target, "Session", sessions) != 0)
      return false;
    for (uint32_t portal : target_portals) {
      // A target without a Login action is passed over, whereas a portal without DiscoverTargets
      // ends the whole initiator.
      if (!has_action(target, "Login")) continue;
      Value ip, port;
      if (GetVexoPropertyVal(portal, "TargetIPAddress", ip) != 0 ||
          GetVexoPropertyVal(portal, "TargetPortNumber", port) != 0)
        return false;
      // The login runs only when check_session returns 0; if it fails, the failure is marked and
      // the next portal follows.
      if (!check_session(sessions, ip, port) && login(target, ip, port) != 0) mark_failed();
    }
  }
  return true;
}

}  // namespace

// Address and port are compared as exact text, so both sides must be spelled the same way. A
// session with an unreadable property ends the search with 0, which makes the callers try a login.
uint32_t check_session(const Tags& sessions, const char* address, const char* port) {
  for (uint32_t session : sessions) {
    Value session_status, destination, destination_port, status;
    uint32_t connection = 0;
    if (GetVexoPropertyVal(session, "SessionStatus", session_status) != 0 ||
        child_group(session, "Connection0", &connection) != 0 ||
        GetVexoPropertyVal(connection, "DestinationIPAddress", destination) != 0 ||
        GetVexoPropertyVal(connection, "DestinationPortNumber", destination_port) != 0 ||
        GetVexoPropertyVal(connection, "Status", status) != 0)
      return 0;
    if (std::strcmp(destination, address) != 0 || std::strcmp(destination_port, port) != 0) continue;
    // A closed connection counts as live only when the session says "Login failed"; any other
    // connection counts unless the session is "Closed". So "Logged-in" with "Open" returns 1,
    // while "Connection closed" with "Open" moves on to the next session.
    const bool live = std::strcmp(status, "Connection closed") == 0 ? std::strcmp(session_status, "Login failed") == 0
                                                                    : std::strcmp(session_status, "Closed") != 0;
    if (live) return 1;
  }
  return 0;
}

IMA_STATUS IMA_check_session_status(uint32_t target) {
  uint32_t login_tag = 0;
  // The tag itself is not used: the lookup makes a target that cannot log in fail here, before
  // anything is listed.
  if (uint32_t r = VEXO_get_node_tag(target, "Login", &login_tag, NODE_ACTION); r != 0) return ErrorCheck(r);
  Tags portals, sessions;
  if (uint32_t r = Vexo_Get_Child_Tags(target, "TargetPortal", portals); r != 0) return ErrorCheck(r);
  if (uint32_t r = Vexo_Get_Child_Tags(target, "Session", sessions); r != 0) return ErrorCheck(r);
  // Decided once before the loop, so logins made in it do not change the branch taken for later
  // portals.
  const bool had_sessions = !sessions.empty();
  for (uint32_t portal : portals) {
    if (!had_sessions) {
      // Without sessions the login names no address or port and is repeated for each portal; the
      // first failure ends the call with its mapped status.
      if (uint32_t r = login(target, nullptr, nullptr); r != 0) {
        ppdebug("%s:Login Failed\n", "IMA_check_session_status");
        return ErrorCheck(r);
      }
      continue;
    }
    Value ip, port;
    if (uint32_t r = GetVexoPropertyVal(portal, "TargetIPAddress", ip); r != 0) return ErrorCheck(r);
    if (uint32_t r = GetVexoPropertyVal(portal, "TargetPortNumber", port); r != 0) return ErrorCheck(r);
    // In this branch a failed login is only logged, so the remaining portals are still tried and
    // the call can return success.
    if (!check_session(sessions, ip, port) && login(target, ip, port) != 0)
      ppdebug("%s:Login Failed\n", "IMA_check_session_status");
  }
  return IMA_STATUS_SUCCESS;
}

}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_VMW_Rediscover(IMA_OID oid) {
  using namespace vexo::ima;
  if (IMA_STATUS s = check_oid(oid, kLhba | kPhba); s != IMA_STATUS_SUCCESS) return s;
  // An LHBA id has no LogicalHBA below it: nothing to do.
  Tags initiators;
  if (Vexo_Get_Child_Tags(oid_tag(oid), "LogicalHBA", initiators) != 0) {
    mark_failed();
    return IMA_STATUS_ERROR;
  }
  for (uint32_t lhba : initiators) {
    // The first initiator that fails ends the run, and the ones after it are not asked. Logins
    // already made stay in place.
    if (!rediscover_initiator(lhba)) {
      mark_failed();
      return IMA_STATUS_ERROR;
    }
  }
  return IMA_STATUS_SUCCESS;
}

// The id is checked but does not select an adapter, because the answer comes from the one
// plugin-wide state. A discover_status of 2 is reported as 3, any other value as 2, also before
// the first rediscovery.
IMA_STATUS IMA_VMW_GetDiscoveryStatus(IMA_OID phba, IMA_UINT* status) {
  using namespace vexo::ima;
  if (!status) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(phba, kPhba); s != IMA_STATUS_SUCCESS) return s;
  *status = state().discover_status == kDiscoveryFailed ? 3 : 2;
  return IMA_STATUS_SUCCESS;
}

}  // extern "C"

// Adding and removing static discovery targets: a Target with its portals.
#include <cstring>
#include <string>

#include "swima/codeset.h"
#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

// Library status of AddTarget for a target name the initiator already has.
constexpr uint32_t kTargetExists = 21;

// The targets of the initiator named `name` (letter case significant), in order.
uint32_t targets_named(uint32_t lhba, const char* name, Tags& named) {
  Tags targets;
  // Cleared before the listing, so a failure leaves an empty list rather than entries of an
  // earlier call.
  named.clear();
  if (uint32_t r = Vexo_Get_Child_Tags(lhba, "Target", targets); r != 0) return r;
  for (uint32_t target : targets) {
    Value target_name;
    // A target whose name cannot be read is treated as not matching and does not fail the search.
    if (GetVexoPropertyVal(target, "TargetISCSIName", target_name) == 0 && std::strcmp(target_name, name) == 0)
      named.push_back(target);
  }
  return 0;
}

// The portal of the target named `name` with this address (case ignored) and
// port: another target behind the same address and port is not this one.
uint32_t find_target_portal(uint32_t lhba, const char* name, const std::string& address, const std::string& port,
                            uint32_t* found) {
  Tags targets;
  if (uint32_t r = targets_named(lhba, name, targets); r != 0) return r;
  // Several targets may carry the name, so each one is searched; one whose portals cannot be
  // listed is skipped. The final 1 means not found, and the caller treats it like any other
  // failure.
  for (uint32_t target : targets) {
    Tags portals;
    if (Vexo_Get_Child_Tags(target, "TargetPortal", portals) != 0) continue;
    for (uint32_t portal : portals) {
      if (portal_at(portal, "TargetIPAddress", "TargetPortNumber", address, port)) {
        *found = portal;
        return 0;
      }
    }
  }
  return 1;
}

// AddTargetPortal on the first target of the initiator named `name`.
uint32_t add_portal_to_existing(uint32_t lhba, const char* name, const std::string& address, const std::string& port) {
  Tags targets;
  // When no target has the name, r is 0 and nothing is added. The caller notices because its
  // find_target_portal then finds no portal and it returns IMA_STATUS_ERROR.
  if (uint32_t r = targets_named(lhba, name, targets); r != 0 || targets.empty()) return r;
  ActionParams params;
  params.set(0, address);
  params.set(1, port);
  return run_action(targets.front(), "AddTargetPortal", params);
}

// Logs out every session of the target that runs to this portal.
uint32_t logout_portal_sessions(uint32_t target, uint32_t portal, const Tags& sessions) {
  Value ip, port;
  if (uint32_t r = GetVexoPropertyVal(portal, "TargetIPAddress", ip); r != 0) return r;
  if (uint32_t r = GetVexoPropertyVal(portal, "TargetPortNumber", port); r != 0) return r;
  for (uint32_t session : sessions) {
    Value destination, destination_port;
    // A session whose Connection0 has no readable destination cannot be tied to the portal, so it
    // is left alone and the next one is examined.
    if (GetVexoVal(session, "Connection0", "DestinationIPAddress", destination) != 0 ||
        GetVexoVal(session, "Connection0", "DestinationPortNumber", destination_port) != 0)
      continue;
    // The comparison is by exact text, and sessions to the target's other portals stay logged in.
    if (std::strcmp(destination, ip) != 0 || std::strcmp(destination_port, port) != 0) continue;
    char session_name[VEXO_VALUE_LEN] = {};
    // The name serves the log only; the Logout action identifies the session by its instance
    // number.
    VEXO_get_node_name(session, session_name, NODE_GROUP);
    const int32_t instance = instance_number(session);
    ppdebug("SessionName is %s\n", session_name);
    ppdebug("SessionInstNum is %d\n", instance);
    ActionParams params;
    params.set(0, std::to_string(instance));
    // The first failed logout stops the loop. Sessions logged out before it stay so, and
    // IMA_RemoveStaticDiscoveryTarget then returns without deleting anything.
    if (uint32_t r = run_action(target, "Logout", params); r != 0) {
      ppdebug("After VEXO_do_action  status is %d  \n", static_cast<int>(r));
      return r;
    }
  }
  return 0;
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_AddStaticDiscoveryTarget(IMA_OID oid, IMA_STATIC_DISCOVERY_TARGET target, IMA_OID* new_oid) {
  using namespace vexo::ima;
  if (!new_oid) return IMA_ERROR_INVALID_PARAMETER;
  // Cleared ahead of the remaining checks, so later failures hand back a zeroed id rather than the
  // caller's old content.
  std::memset(static_cast<void*>(new_oid), 0, sizeof *new_oid);
  if (IMA_STATUS s = check_oid(oid, kLhba | kPnp); s != IMA_STATUS_SUCCESS) return s;
  // Targets are reached by address only (see IMA_AddDiscoveryAddress).
  if (target.targetAddress.hostnameIpAddress.hostnameInUse != 0) return IMA_ERROR_INVALID_PARAMETER;
  uint32_t lhba = 0;
  if (uint32_t r = initiator_of(oid, &lhba); r != 0) return ErrorCheck(r);
  Value name;
  if (IMA_STATUS s = to_utf8_field(name, target.targetName, IMA_NODE_NAME_UNITS, sizeof name); s) return s;
  // These same texts go to AddTarget, to AddTargetPortal and to the search afterwards, so the
  // portal is looked up in the form in which it was added.
  const std::string ip = address_text(target.targetAddress.hostnameIpAddress.id.ipAddress);
  const std::string port = port_text(target.targetAddress.portNumber);
  ActionParams params;
  params.set(0, name);
  params.set(1, ip);
  params.set(2, port);
  params.set(3, "False");
  if (run_action(lhba, "AddTarget", params) != 0) {
    uint32_t code = 0;
    char message[VEXO_MESSAGE_LEN] = {};
    // run_action only shows that AddTarget failed; the code that tells why is fetched before any
    // other library call. Code 21 means the name is already there, so the address becomes a
    // further portal of that target. Any other code ends the call.
    VEXO_get_last_status(&code, message);
    if (code != kTargetExists) return IMA_ERROR_INVALID_PARAMETER;
    if (uint32_t r = add_portal_to_existing(lhba, name, ip, port); r != 0) return ErrorCheck(r);
  }
  uint32_t portal = 0;
  // The add actions return no tag, so the portal is found again by name, address and port. An
  // error here does not undo the addition.
  if (find_target_portal(lhba, name, ip, port, &portal) != 0) return IMA_STATUS_ERROR;
  // The id is built from the portal, not the target, which is why IMA_RemoveStaticDiscoveryTarget
  // first has to climb from the id's tag to the target.
  const IMA_OID id = make_oid(IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET, portal);
  *new_oid = id;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_RemoveStaticDiscoveryTarget(IMA_OID oid) {
  using namespace vexo::ima;
  if (IMA_STATUS s = check_oid(oid, kTarget | kStaticTarget); s != IMA_STATUS_SUCCESS) return s;
  const uint32_t portal = oid_tag(oid);
  uint32_t target = 0, lhba = 0;
  if (uint32_t r = Get_Target_tag(portal, &target); r != 0) return ErrorCheck(r);
  if (uint32_t r = VEXO_get_parent_tag(target, &lhba); r != 0) return ErrorCheck(r);
  // Sessions and LUNs are read again first.
  if (uint32_t r = VEXO_refresh_group(target); r != 0) return ErrorCheck(r);
  // Listed after the refresh, so sessions that came or went since the last read are taken into
  // account.
  Tags sessions;
  if (uint32_t r = Vexo_Get_Child_Tags(target, "Session", sessions); r != 0) return ErrorCheck(r);
  ppdebug("After Vexo_Get_Child_Tags  Scount is %d\n", static_cast<int>(sessions.size()));
  if (!sessions.empty()) {
    // The logouts come before the deletion, and a failure here keeps both portal and target in
    // place.
    if (uint32_t r = logout_portal_sessions(target, portal, sessions); r != 0) return ErrorCheck(r);
  }
  Tags portals;
  if (uint32_t r = Vexo_Get_Child_Tags(target, "TargetPortal", portals); r != 0) return ErrorCheck(r);
  ActionParams params;
  uint32_t r = 0;
  // The last portal takes the whole target with it, while a target with three portals loses one
  // and keeps two. DeleteTarget runs on the initiator and takes the target's instance number;
  // DeleteTargetPortal runs on the target and takes the portal's.
  if (portals.size() < 2) {
    ppdebug("before VEXO_do_action  status is %d  \n", 0);
    params.set(0, std::to_string(instance_number(target)));
    r = run_action(lhba, "DeleteTarget", params);
  } else {
    char portal_name[VEXO_VALUE_LEN] = {};
    VEXO_get_node_name(portal, portal_name, NODE_GROUP);
    const int32_t instance = instance_number(portal);
    ppdebug("TargetPortalName is %s\n", portal_name);
    ppdebug("TargetPortalInst is %d\n", instance);
    params.set(0, std::to_string(instance));
    r = run_action(target, "DeleteTargetPortal", params);
    if (r != 0) ppdebug("After VEXO_do_action  status is %d  \n", static_cast<int>(r));
  }
  // Both branches end here: 0 stays success, and a plain library code such as 5 becomes an invalid
  // parameter.
  return ErrorCheck(r);
}

}  // extern "C"

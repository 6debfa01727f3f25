// Adding and removing SendTargets discovery addresses.
#include <string>

#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

// The SendTargetPortal of Discovery with this address (case ignored) and this
// port: an older portal of the same address and another port is another
// discovery address.
uint32_t find_send_target_portal(uint32_t discovery, const std::string& address, const std::string& port,
                                 uint32_t* found) {
  Tags portals;
  if (uint32_t r = Vexo_Get_Child_Tags(discovery, "SendTargetPortal", portals); r != 0) return r;
  for (uint32_t portal : portals) {
    if (portal_at(portal, "IPAddress", "PortNumber", address, port)) {
      *found = portal;
      return 0;
    }
  }
  return 0xFFFFFFFFu;
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_AddDiscoveryAddress(IMA_OID oid, IMA_TARGET_ADDRESS address, IMA_OID* new_oid) {
  using namespace vexo::ima;
  // The initiator reaches portals by address only; a host name read as an
  // address would add a portal nobody asked for.
  if (!new_oid || address.hostnameIpAddress.hostnameInUse != 0) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kLhba | kPnp); s != IMA_STATUS_SUCCESS) return s;
  uint32_t lhba = 0, discovery = 0;
  if (uint32_t r = initiator_of(oid, &lhba); r != 0) return ErrorCheck(r);
  if (uint32_t r = child_group(lhba, "Discovery", &discovery); r != 0) return ErrorCheck(r);
  const std::string ip = address_text(address.hostnameIpAddress.id.ipAddress);
  const std::string port = port_text(address.portNumber);
  ActionParams params;
  params.set(0, ip);
  params.set(1, port);
  if (uint32_t r = run_action(discovery, "AddSendTargetPortal", params); r != 0) return ErrorCheck(r);
  uint32_t portal = 0;
  if (uint32_t r = find_send_target_portal(discovery, ip, port, &portal); r != 0) return ErrorCheck(r);
  // The new portal is kept when its discovery fails.
  ActionParams discover;
  run_action(portal, "DiscoverTargets", discover);
  const IMA_OID id = make_oid(IMA_OBJECT_TYPE_DISCOVERY_ADDRESS, portal);
  *new_oid = id;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_RemoveDiscoveryAddress(IMA_OID oid) {
  using namespace vexo::ima;
  if (IMA_STATUS s = check_oid(oid, kDiscoveryAddress); s != IMA_STATUS_SUCCESS) return s;
  const uint32_t portal = oid_tag(oid);
  uint32_t discovery = 0;
  if (uint32_t r = VEXO_get_parent_tag(portal, &discovery); r != 0) return ErrorCheck(r);
  const int32_t instance = instance_number(portal);
  if (instance < 0) return IMA_ERROR_OBJECT_NOT_FOUND;
  ActionParams params;
  params.set(0, std::to_string(instance));
  return ErrorCheck(run_action(discovery, "DeleteSendTargetPortal", params));
}

}  // extern "C"

// Id lists of targets, static discovery targets and discovery addresses.
#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

// Target lists take a different second kind of id than the discovery lists: a kPnp id is refused
// by target_list and a kLnp id by the two discovery calls.
constexpr uint32_t kInitiatorIds = kLhba | kLnp;
constexpr uint32_t kDiscoveryIds = kLhba | kPnp;

// The initiator an id names after its checks, or the status to return.
IMA_STATUS checked_initiator(const IMA_OID& oid, uint32_t mask, uint32_t* lhba) {
  // The kind of the id is checked before initiator_of looks up its LHBA. check_oid already returns
  // an IMA status and is passed on as it is, while the library code of initiator_of has to go
  // through ErrorCheck.
  if (IMA_STATUS s = check_oid(oid, mask); s != IMA_STATUS_SUCCESS) return s;
  return ErrorCheck(initiator_of(oid, lhba));
}

IMA_STATUS target_list(const IMA_OID& oid, IMA_OID_LIST** list) {
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  uint32_t lhba = 0;
  if (IMA_STATUS s = checked_initiator(oid, kInitiatorIds, &lhba); s != IMA_STATUS_SUCCESS) return s;
  Tags targets;
  if (uint32_t r = Vexo_Get_Child_Tags(lhba, "Target", targets); r != 0) return ErrorCheck(r);
  // Each target shows through its first portal; one without a portal (a
  // target is created with one) has nothing to show and is left out.
  Tags first_portals;
  // The vector is declared inside the loop so that front() is the first portal of this target and
  // not one left from the target before.
  for (uint32_t target : targets) {
    Tags portals;
    if (uint32_t r = Vexo_Get_Child_Tags(target, "TargetPortal", portals); r != 0) return ErrorCheck(r);
    // front() on an empty vector is undefined, so the test must stay. Targets with 2, 0 and 1
    // portals give a list of two ids.
    if (!portals.empty()) first_portals.push_back(portals.front());
  }
  // The ids have the target type but carry portal tags. IMA_GetTargetProperties relies on this and
  // climbs from the portal to its target, so a target's own tag must not be put here.
  return build_oid_list(IMA_OBJECT_TYPE_TARGET, first_portals.data(), first_portals.size(), list)
             ? IMA_STATUS_SUCCESS
             : IMA_ERROR_INVALID_PARAMETER;
}

IMA_STATUS static_target_list(const IMA_OID& oid, IMA_OID_LIST** list) {
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  uint32_t lhba = 0;
  if (IMA_STATUS s = checked_initiator(oid, kDiscoveryIds, &lhba); s != IMA_STATUS_SUCCESS) return s;
  Tags targets;
  Tags portals;
  if (uint32_t r = Vexo_Get_Child_Tags(lhba, "Target", targets); r != 0) return ErrorCheck(r);
  // Portals are gathered for the whole set of targets at once and not cut to the first one, so
  // here a target may stand behind several ids.
  if (uint32_t r = Vexo_Get_TargetPortal_Tags(targets, portals); r != 0) return ErrorCheck(r);
  return build_oid_list(IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET, portals.data(), portals.size(), list)
             ? IMA_STATUS_SUCCESS
             : IMA_ERROR_INVALID_PARAMETER;
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_GetTargetOidList(IMA_OID oid, IMA_OID_LIST** list) { return vexo::ima::target_list(oid, list); }
IMA_STATUS IMA_VMW_GetTargetOidList(IMA_OID oid, IMA_OID_LIST** list) { return vexo::ima::target_list(oid, list); }

IMA_STATUS IMA_GetStaticDiscoveryTargetOidList(IMA_OID oid, IMA_OID_LIST** list) {
  return vexo::ima::static_target_list(oid, list);
}
IMA_STATUS IMA_VMW_GetStaticDiscoveryTargetOidList(IMA_OID oid, IMA_OID_LIST** list) {
  return vexo::ima::static_target_list(oid, list);
}

IMA_STATUS IMA_GetDiscoveryAddressOidList(IMA_OID oid, IMA_OID_LIST** list) {
  using namespace vexo::ima;
  // A null list is refused before the id is looked at, as in the two helpers above.
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  uint32_t lhba = 0;
  uint32_t discovery = 0;
  if (IMA_STATUS s = checked_initiator(oid, kDiscoveryIds, &lhba); s != IMA_STATUS_SUCCESS) return s;
  // The group tag is needed twice: for the refresh and then for reading the children. Reading the
  // children before the refresh could list portals that the saved file no longer has.
  if (uint32_t r = child_group(lhba, "Discovery", &discovery); r != 0) return ErrorCheck(r);
  // The portals are brought in line with the saved file first.
  if (uint32_t r = VEXO_refresh_group(discovery); r != 0) return ErrorCheck(r);
  Tags portals;
  if (uint32_t r = Vexo_Get_Child_Tags(discovery, "SendTargetPortal", portals); r != 0) return ErrorCheck(r);
  // A list that can't be built is reported as IMA_STATUS_ERROR here, while the target lists report
  // IMA_ERROR_INVALID_PARAMETER.
  return build_oid_list(IMA_OBJECT_TYPE_DISCOVERY_ADDRESS, portals.data(), portals.size(), list) ? IMA_STATUS_SUCCESS
                                                                                                 : IMA_STATUS_ERROR;
}

}  // extern "C"

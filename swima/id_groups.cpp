// From an id to the initiator and the function it belongs to.
#include "swima/id_groups.h"

#include "swima/glue.h"
#include "swima/object_ids.h"

namespace vexo::ima {

uint32_t initiator_of(const IMA_OID& oid, uint32_t* lhba) {
  uint32_t tag = oid_tag(oid);
  switch (oid.objectType) {
    case IMA_OBJECT_TYPE_LHBA:
      *lhba = tag;
      return 0;
    case IMA_OBJECT_TYPE_PNP: {
      uint32_t network = 0;
      if (uint32_t r = VEXO_get_parent_tag(tag, &network); r != 0) return r;
      if (uint32_t r = VEXO_get_parent_tag(network, &tag); r != 0) return r;
      [[fallthrough]];
    }
    case IMA_OBJECT_TYPE_LNP:
    case IMA_OBJECT_TYPE_PHBA:
      return child_group(tag, "LogicalHBA0", lhba);
    default:
      return 1;
  }
}

uint32_t function_of(const IMA_OID& oid, uint32_t* function) {
  const uint32_t tag = oid_tag(oid);
  switch (oid.objectType) {
    case IMA_OBJECT_TYPE_PHBA:
    case IMA_OBJECT_TYPE_LNP:
      *function = tag;
      return 0;
    case IMA_OBJECT_TYPE_LHBA:
      return VEXO_get_parent_tag(tag, function);
    case IMA_OBJECT_TYPE_NETWORK_PORTAL: {
      uint32_t network = 0;
      if (uint32_t r = VEXO_get_parent_tag(tag, &network); r != 0) return r;
      return VEXO_get_parent_tag(network, function);
    }
    default:
      return 1;
  }
}

}  // namespace vexo::ima

namespace vexo::ima {

uint32_t login_group_of(const IMA_OID& oid, uint32_t* group) {
  const uint32_t tag = oid_tag(oid);
  switch (oid.objectType) {
    case IMA_OBJECT_TYPE_LHBA:
      return child_group(tag, "InitiatorLoginOptions", group);
    case IMA_OBJECT_TYPE_TARGET:
    case IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET: {
      uint32_t target = 0;
      if (uint32_t r = VEXO_get_parent_tag(tag, &target); r != 0) return r;
      return child_group(target, "TargetLoginOptions", group);
    }
    case IMA_OBJECT_TYPE_DISCOVERY_ADDRESS:
      return child_group(tag, "SendTargetPortalLoginOptions", group);
    default:
      return 1;
  }
}

uint32_t authentication_of(const IMA_OID& oid, uint32_t* group) {
  uint32_t login = 0;
  if (uint32_t r = login_group_of(oid, &login); r != 0) return r;
  return child_group(login, "Authentication", group);
}

uint32_t owning_initiator(const IMA_OID& oid, uint32_t* lhba) {
  const uint32_t tag = oid_tag(oid);
  switch (oid.objectType) {
    case IMA_OBJECT_TYPE_LHBA:
      *lhba = tag;
      return 0;
    case IMA_OBJECT_TYPE_TARGET:
    case IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET:
    case IMA_OBJECT_TYPE_DISCOVERY_ADDRESS: {
      // Portal -> Target (or Discovery) -> LogicalHBA.
      uint32_t parent = 0;
      if (uint32_t r = VEXO_get_parent_tag(tag, &parent); r != 0) return r;
      return VEXO_get_parent_tag(parent, lhba);
    }
    default:
      return 1;
  }
}

uint32_t targets_of(const IMA_OID& oid, Tags& targets) {
  targets.clear();
  if (oid.objectType == IMA_OBJECT_TYPE_LHBA) return Vexo_Get_Child_Tags(oid_tag(oid), "Target", targets);
  uint32_t target = 0;
  if (uint32_t r = Get_Target_tag(oid_tag(oid), &target); r != 0) return r;
  targets.push_back(target);
  return 0;
}

uint32_t network_of(const IMA_OID& oid, uint32_t* network) {
  const uint32_t tag = oid_tag(oid);
  switch (oid.objectType) {
    case IMA_OBJECT_TYPE_PHBA:
    case IMA_OBJECT_TYPE_LNP:
      return child_group(tag, "Network", network);
    case IMA_OBJECT_TYPE_PNP:
    case IMA_OBJECT_TYPE_NETWORK_PORTAL:
      return VEXO_get_parent_tag(tag, network);
    case IMA_OBJECT_TYPE_LHBA: {
      uint32_t function = 0;
      if (uint32_t r = VEXO_get_parent_tag(tag, &function); r != 0) return r;
      return child_group(function, "Network", network);
    }
    default:
      return 1;
  }
}

}  // namespace vexo::ima

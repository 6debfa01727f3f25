// From an id to the initiator and the function it belongs to.
#include "swima/id_groups.h"

#include "swima/glue.h"
#include "swima/object_ids.h"

namespace vexo::ima {

// Finds the initiator or the function that an id belongs to by stepping through the hierarchy
// according to the id's object type. An id that already names the wanted node gives its own tag;
// other supported types pass on the result of the tag lookups, and the rest give 1.
uint32_t initiator_of(const IMA_OID& oid, uint32_t* lhba) {
  uint32_t tag = oid_tag(oid);
  switch (oid.objectType) {
    case IMA_OBJECT_TYPE_LHBA:
      *lhba = tag;
      return 0;
    case IMA_OBJECT_TYPE_PNP: {
      uint32_t network = 0;
      if (uint32_t r = VEXO_get_parent_tag(tag, &network); r != 0) return r;
      // Storing into tag is what lets the next case be shared: it now names the function, as an
      // LNP or PHBA id does from the start.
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

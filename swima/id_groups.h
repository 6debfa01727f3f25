// The groups an entry point reaches from the node its id names.
#pragma once

#include <cstdint>

#include "swima/ima_types.h"

namespace vexo::ima {

// The LogicalHBA of an LHBA id (its own node), an LNP id (LogicalHBA0 of the
// function) or a PNP id (LogicalHBA0 of the function whose
// Network/NICConfiguration it names). A management-interface result.
uint32_t initiator_of(const IMA_OID& oid, uint32_t* lhba);
// The iSCSIPhysicalHBA of a PHBA id (its node), an LHBA id (the parent) or a
// network-portal id (the parent of Network, itself the parent of
// TCPIPConfiguration).
uint32_t function_of(const IMA_OID& oid, uint32_t* function);

}  // namespace vexo::ima

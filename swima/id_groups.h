// The groups an entry point reaches from the node its id names.
#pragma once

#include <cstdint>

#include "swima/glue.h"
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

namespace vexo::ima {

// The login-option group of an id: InitiatorLoginOptions of an LHBA, the
// Target's TargetLoginOptions of a target or static discovery target,
// SendTargetPortalLoginOptions of a discovery address. With authentication,
// its Authentication child instead.
uint32_t login_group_of(const IMA_OID& oid, uint32_t* group);
uint32_t authentication_of(const IMA_OID& oid, uint32_t* group);
// The LogicalHBA an LHBA, target, static discovery target or discovery
// address belongs to.
uint32_t owning_initiator(const IMA_OID& oid, uint32_t* lhba);
// The Targets an LHBA id (all of the initiator's) or a target id (the
// portal's own) names.
uint32_t targets_of(const IMA_OID& oid, Tags& targets);
// The Network group of a PHBA or LNP (its child), a PNP or a network portal
// (their parent), or an LHBA (its function's child).
uint32_t network_of(const IMA_OID& oid, uint32_t* network);

}  // namespace vexo::ima

// IMA object ids and the nodes they name. An id carries the node's tag in the
// low word of its sequence number and a check value of the node's full path
// ("Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0", a CRC-32) in the high word,
// so that an id kept across a rebuild, which renumbers the tags, names the
// same node or none: it stays valid exactly while its node's path exists.
#pragma once

#include <cstdint>
#include <string>

#include "swima/ima_types.h"

namespace vexo::ima {

constexpr uint32_t type_bit(uint32_t type) { return 1u << type; }

// Type masks of the entry points.
inline constexpr uint32_t kLhba = type_bit(IMA_OBJECT_TYPE_LHBA);
inline constexpr uint32_t kPhba = type_bit(IMA_OBJECT_TYPE_PHBA);
inline constexpr uint32_t kNetworkPortal = type_bit(IMA_OBJECT_TYPE_NETWORK_PORTAL);
inline constexpr uint32_t kLnp = type_bit(IMA_OBJECT_TYPE_LNP);
inline constexpr uint32_t kPnp = type_bit(IMA_OBJECT_TYPE_PNP);
inline constexpr uint32_t kTarget = type_bit(IMA_OBJECT_TYPE_TARGET);
inline constexpr uint32_t kLu = type_bit(IMA_OBJECT_TYPE_LU);
inline constexpr uint32_t kDiscoveryAddress = type_bit(IMA_OBJECT_TYPE_DISCOVERY_ADDRESS);
inline constexpr uint32_t kStaticTarget = type_bit(IMA_OBJECT_TYPE_STATIC_DISCOVERY_TARGET);
inline constexpr uint32_t kConnection = type_bit(IMA_OBJECT_TYPE_CONNECTION);
inline constexpr uint32_t kSession = type_bit(IMA_OBJECT_TYPE_SESSION);

// The node's path below ROOT through the management interface ("" and false
// when a step fails).
bool node_path(uint32_t tag, std::string& path);
// CRC-32 of node_path; false when the path cannot be had.
bool path_check_value(uint32_t tag, uint32_t& value);

// {type, MyOwnerId, path check value << 32 | tag}.
IMA_OID make_oid(IMA_OBJECT_TYPE type, uint32_t tag);
// Sets *list to a malloc block of the ids of tags (a null tags with count 0
// gives an empty list). False when the allocation fails; *list is then left.
bool build_oid_list(IMA_OBJECT_TYPE type, const uint32_t* tags, size_t count, IMA_OID_LIST** list);

// The id check of every entry point that takes an id: range, the entry
// point's type mask, then ValidateOidTag.
IMA_STATUS CheckParameters(uint32_t type, uint32_t owner, uint32_t low, uint32_t high, uint32_t mask);
// The node of tag is a group of the type's kind (its name is the kind's name,
// followed by the instance number for a multi-instance kind; for targets and
// static discovery targets a TargetPortal<n> of a Target<n>), high is the
// check value of its path, and owner is MyOwnerId.
IMA_STATUS ValidateOidTag(uint32_t type, uint32_t owner, uint32_t tag, uint32_t high);
// CheckParameters of a whole id.
IMA_STATUS check_oid(const IMA_OID& oid, uint32_t mask);
inline uint32_t oid_tag(const IMA_OID& oid) { return static_cast<uint32_t>(oid.objectSequenceNumber); }

}  // namespace vexo::ima

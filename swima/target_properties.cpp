// Properties of targets, static discovery targets and discovery addresses,
// their address keys and the discovery settings of a function.
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "swima/codeset.h"
#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

// Copies the first bytes of an IMA field (records of the host need not be
// aligned for their 64-bit members, so fields are written by bytes).
template <typename Field>
void put(void* at, const Field& value) {
  // The length comes from the type of the value, so the argument must have exactly the type of the
  // field it fills; a long passed for a 16-bit field would overwrite its neighbours.
  std::memcpy(at, &value, sizeof value);
}

// The associated node and LHBA ids of a record at its bytes 0 and 16.
void put_associated_ids(unsigned char* record, uint32_t function, uint32_t lhba) {
  // The node id is built from the tag of the function, not from that of the adapter above it. Both
  // record kinds that use this helper must begin with these two ids.
  put(record, make_oid(IMA_OBJECT_TYPE_NODE, function));
  put(record + sizeof(IMA_OID), make_oid(IMA_OBJECT_TYPE_LHBA, lhba));
}

// A property converted into a wide field of units units.
IMA_STATUS wide_property(uint32_t group, const char* property, IMA_WCHAR* field, uint32_t units) {
  // units is the capacity of the field in wide characters, not in bytes. The conversion returns an
  // IMA status itself, so it bypasses ErrorCheck, which is meant for library codes.
  Value value;
  if (uint32_t r = GetVexoPropertyVal(group, property, value); r != 0) return ErrorCheck(r);
  return Sample_Iscsi_ToWide(field, value, units);
}

// A property as a number (decimal text).
IMA_STATUS number_property(uint32_t group, const char* property, long& number) {
  // number is written after a successful read and keeps the caller's value otherwise; callers
  // start it at 0.
  Value value;
  if (uint32_t r = GetVexoPropertyVal(group, property, value); r != 0) return ErrorCheck(r);
  number = number_of(value);
  return IMA_STATUS_SUCCESS;
}

// Takes an aligned IMA_IP_ADDRESS. Callers pass a local or a zeroed key and then copy it into the
// host's record with put().
IMA_STATUS address_property(uint32_t group, const char* property, IMA_IP_ADDRESS& address) {
  Value value;
  if (uint32_t r = GetVexoPropertyVal(group, property, value); r != 0) return ErrorCheck(r);
  parse_address(value, address);
  return IMA_STATUS_SUCCESS;
}

// Portal -> its Target -> that target's LogicalHBA -> its function.
uint32_t portal_owners(uint32_t portal, uint32_t* target, uint32_t* lhba, uint32_t* function) {
  // Each step needs the tag found by the one before. The codes are raw library results, so the
  // callers map them with ErrorCheck; after a failure the later outputs are still unset.
  if (uint32_t r = Get_Target_tag(portal, target); r != 0) return r;
  if (uint32_t r = VEXO_get_parent_tag(*target, lhba); r != 0) return r;
  return VEXO_get_parent_tag(*lhba, function);
}

// The shared body of the two static target calls, which differ in the id kinds they let through
// the mask.
IMA_STATUS static_target_properties(const IMA_OID& oid, uint32_t mask, IMA_STATIC_DISCOVERY_TARGET_PROPERTIES* props) {
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  // The record is cleared before the id is checked, so a refused id leaves zeros and not old data.
  std::memset(props, 0, sizeof *props);
  if (IMA_STATUS s = check_oid(oid, mask); s != IMA_STATUS_SUCCESS) return s;
  const uint32_t portal = oid_tag(oid);
  uint32_t target = 0, lhba = 0, function = 0;
  if (uint32_t r = portal_owners(portal, &target, &lhba, &function); r != 0) return ErrorCheck(r);
  auto* bytes = reinterpret_cast<unsigned char*>(props);
  put_associated_ids(bytes, function, lhba);
  IMA_STATIC_DISCOVERY_TARGET& st = props->staticTarget;
  // The bare test of s takes any nonzero status as a failure and relies on IMA_STATUS_SUCCESS
  // being zero.
  if (IMA_STATUS s = wide_property(target, "TargetISCSIName", st.targetName, IMA_NODE_NAME_UNITS); s) return s;
  // The address is parsed into an aligned local and then copied by bytes to its offset, because
  // the record itself may be unaligned.
  IMA_IP_ADDRESS address{};
  if (IMA_STATUS s = address_property(portal, "TargetIPAddress", address); s) return s;
  put(bytes + offsetof(IMA_STATIC_DISCOVERY_TARGET_PROPERTIES, staticTarget.targetAddress.hostnameIpAddress.id),
      address);
  // Both numbers are read as long and narrowed to the 16 bits of their fields; a port text of 3260
  // is stored as 3260.
  long port = 0, group_tag = 0;
  if (IMA_STATUS s = number_property(portal, "TargetPortNumber", port); s) return s;
  st.targetAddress.portNumber = static_cast<IMA_UINT16>(port);
  if (IMA_STATUS s = number_property(portal, "PortalGroupTag", group_tag); s) return s;
  props->portalGroupTag = static_cast<IMA_UINT16>(group_tag);
  return IMA_STATUS_SUCCESS;
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

// The record is not cleared first, so its contents count only on success: a failure part way
// leaves the fields written so far next to the caller's old bytes.
IMA_STATUS IMA_GetTargetProperties(IMA_OID oid, IMA_TARGET_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kTarget); s != IMA_STATUS_SUCCESS) return s;
  uint32_t target = 0, lhba = 0, function = 0;
  // The tag in a target id is that of a portal, as target_list builds it; name and alias are then
  // read from the target above it.
  if (uint32_t r = portal_owners(oid_tag(oid), &target, &lhba, &function); r != 0) return ErrorCheck(r);
  put_associated_ids(reinterpret_cast<unsigned char*>(props), function, lhba);
  if (IMA_STATUS s = wide_property(target, "TargetISCSIName", props->name, IMA_NODE_NAME_UNITS); s) return s;
  if (IMA_STATUS s = wide_property(target, "TargetAlias", props->alias, IMA_NODE_ALIAS_UNITS); s) return s;
  // The two discovery settings are fixed answers and don't depend on the target: SendTargets is
  // reported as on and not changeable.
  props->sendTargetsDiscoverySettable = 0;
  props->sendTargetsDiscoveryEnabled = 1;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_GetStaticDiscoveryTargetProperties(IMA_OID oid, IMA_STATIC_DISCOVERY_TARGET_PROPERTIES* props) {
  return vexo::ima::static_target_properties(oid, vexo::ima::kStaticTarget, props);
}

// Target ids can be accepted too because both kinds carry a portal tag, which is what
// portal_owners starts from.
IMA_STATUS IMA_VMW_GetStaticDiscoveryTargetProperties(IMA_OID oid, IMA_STATIC_DISCOVERY_TARGET_PROPERTIES* props) {
  return vexo::ima::static_target_properties(oid, vexo::ima::kTarget | vexo::ima::kStaticTarget, props);
}

IMA_STATUS IMA_GetDiscoveryAddressProperties(IMA_OID oid, IMA_DISCOVERY_ADDRESS_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kDiscoveryAddress); s != IMA_STATUS_SUCCESS) return s;
  const uint32_t portal = oid_tag(oid);
  uint32_t discovery = 0, lhba = 0, function = 0;
  // The climb is spelled out here because the path differs from that of portal_owners: the parent
  // of this portal is the Discovery group, whose parent is the LHBA.
  if (uint32_t r = VEXO_get_parent_tag(portal, &discovery); r != 0) return ErrorCheck(r);
  if (uint32_t r = VEXO_get_parent_tag(discovery, &lhba); r != 0) return ErrorCheck(r);
  if (uint32_t r = VEXO_get_parent_tag(lhba, &function); r != 0) return ErrorCheck(r);
  auto* bytes = reinterpret_cast<unsigned char*>(props);
  put_associated_ids(bytes, function, lhba);
  // Tells the host that the id which follows holds an IP address and not a host name, so it has to
  // agree with what is copied there below.
  props->discoveryAddress.hostnameIpAddress.hostnameInUse = 0;
  IMA_IP_ADDRESS address{};
  if (IMA_STATUS s = address_property(portal, "IPAddress", address); s) return s;
  put(bytes + offsetof(IMA_DISCOVERY_ADDRESS_PROPERTIES, discoveryAddress.hostnameIpAddress.id), address);
  long port = 0;
  if (IMA_STATUS s = number_property(portal, "PortNumber", port); s) return s;
  props->discoveryAddress.portNumber = static_cast<IMA_UINT16>(port);
  return IMA_STATUS_SUCCESS;
}

// On success the caller owns the returned block, which comes from calloc. On failure *keys is not
// touched, since it is set after the last entry has been filled.
IMA_STATUS IMA_GetAddressKeys(IMA_OID oid, IMA_ADDRESS_KEYS** keys) {
  using namespace vexo::ima;
  if (!keys) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kTarget | kDiscoveryAddress | kStaticTarget); s != IMA_STATUS_SUCCESS) return s;
  uint32_t parent = 0;
  // The lookup goes from the portal to its parent, so the keys cover all portals of the target and
  // not just the one in the id.
  if (uint32_t r = Get_Target_tag(oid_tag(oid), &parent); r != 0) return ErrorCheck(r);
  // For a discovery address the parent is Discovery, which has no portal.
  Tags portals;
  if (uint32_t r = Vexo_Get_Child_Tags(parent, "TargetPortal", portals); r != 0) return ErrorCheck(r);
  // The block is the header up to the array plus one entry per portal. With three portals that is
  // the offset plus three times the entry size; with none it is the header alone and the count is
  // 0.
  const size_t bytes = offsetof(IMA_ADDRESS_KEYS, addressKeys) + sizeof(IMA_ADDRESS_KEY) * portals.size();
  auto* block = static_cast<IMA_ADDRESS_KEYS*>(std::calloc(1, bytes));
  if (!block) return IMA_STATUS_ERROR;
  block->addressKeyCount = static_cast<IMA_UINT>(portals.size());
  // Entries are filled through a byte pointer, as the array need not be aligned for the members of
  // a key.
  auto* entry = reinterpret_cast<unsigned char*>(block) + offsetof(IMA_ADDRESS_KEYS, addressKeys);
  for (uint32_t portal : portals) {
    IMA_ADDRESS_KEY key{};
    long port = 0, group_tag = 0;
    // Each read runs only while s is still zero, so the first failure is the one returned and the
    // block is freed in a single place.
    IMA_STATUS s = address_property(portal, "TargetIPAddress", key.ipAddress);
    if (!s) s = number_property(portal, "TargetPortNumber", port);
    if (!s) s = number_property(portal, "PortalGroupTag", group_tag);
    if (s) {
      std::free(block);
      return s;
    }
    key.portNumber = static_cast<IMA_UINT16>(port);
    key.portalGroupTag = static_cast<IMA_UINT16>(group_tag);
    put(entry, key);
    entry += sizeof key;
  }
  *keys = block;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_GetDiscoveryProperties(IMA_OID oid, IMA_DISCOVERY_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kLhba | kPhba | kNetworkPortal); s != IMA_STATUS_SUCCESS) return s;
  uint32_t function = 0, isns = 0;
  if (uint32_t r = function_of(oid, &function); r != 0) return ErrorCheck(r);
  // The iSNS settings hang below the function, not below the LHBA, which is why the id is first
  // turned into its function.
  if (uint32_t r = child_group(function, "iSNS", &isns); r != 0) return ErrorCheck(r);
  Value enabled;
  if (uint32_t r = GetVexoPropertyVal(isns, "iSNSEnabled", enabled); r != 0) return ErrorCheck(r);
  Tags servers;
  if (uint32_t r = Vexo_Get_Child_Tags(isns, "iSNSServer", servers); r != 0) return ErrorCheck(r);
  // The reads above come before the first write, so their failure leaves the record as it was. The
  // server address below is the one read that can still fail afterwards.
  props->iSnsDiscoverySettable = 0;
  // The comparison ignores case: "Yes" and "YES" give 1, any other text gives 0.
  props->iSnsDiscoveryEnabled = strcasecmp(enabled, "yes") == 0 ? 1 : 0;
  // With iSNS off the method keeps the value the caller had in the record.
  if (props->iSnsDiscoveryEnabled) props->iSnsDiscoveryMethod = 1;
  auto* host = reinterpret_cast<unsigned char*>(props) + offsetof(IMA_DISCOVERY_PROPERTIES, iSnsHost.id);
  // Only the first server is reported, even if the group has several.
  if (!servers.empty()) {
    IMA_IP_ADDRESS address{};
    if (IMA_STATUS s = address_property(servers.front(), "IPAddress", address); s) return s;
    props->iSnsHost.hostnameInUse = 0;
    // The flag goes to the start of the address and the four IPv4 bytes to its ipAddress member.
    // The remaining bytes of that member are not written.
    const IMA_BOOL ipv4 = 1;
    put(host, ipv4);
    std::memcpy(host + offsetof(IMA_IP_ADDRESS, ipAddress), address.ipAddress, 4);
  } else {
    // Without a server the id is given as a host name of a single zero unit, which is an empty
    // string.
    props->iSnsHost.hostnameInUse = 1;
    const IMA_WCHAR empty = 0;
    put(host, empty);
  }
  // The remaining methods are fixed answers: SLP off, static and SendTargets discovery on, none of
  // them settable.
  props->slpDiscoverySettable = 0;
  props->slpDiscoveryEnabled = 0;
  props->staticDiscoverySettable = 0;
  props->staticDiscoveryEnabled = 1;
  props->sendTargetsDiscoverySettable = 0;
  props->sendTargetsDiscoveryEnabled = 1;
  return IMA_STATUS_SUCCESS;
}

}  // extern "C"

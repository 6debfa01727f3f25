// Network portals, logical and physical network ports: their ids and what
// they report (address, MAC, speeds, MTU, link state and IP settings).
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "swima/codeset.h"
#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"
#include "swima/property_fields.h"

namespace vexo::ima {
namespace {

// A list of the one id {type, child of Network of the id}, or of the
// function itself for child none.
IMA_STATUS one_id_list(const IMA_OID& oid, uint32_t mask, IMA_OBJECT_TYPE type, const char* child,
                       IMA_OID_LIST** list) {
  // The null test comes first so that the list pointer is known to be usable before build_oid_list
  // stores through it. Every failure before that call leaves *list as the caller had it.
  if (!list) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, mask); s != IMA_STATUS_SUCCESS) return s;
  uint32_t network = 0, tag = 0;
  if (uint32_t r = network_of(oid, &network); r != 0) return ErrorCheck(r);
  // Both routes start at the Network group. With a child name the result is that group's tag. With
  // none it is the Network's parent, the iSCSIPhysicalHBA function, which is the node an LNP id
  // names in kind_rule.
  const uint32_t r = child ? child_group(network, child, &tag) : VEXO_get_parent_tag(network, &tag);
  if (r != 0) return ErrorCheck(r);
  return build_oid_list(type, &tag, 1, list) ? IMA_STATUS_SUCCESS : IMA_ERROR_INVALID_PARAMETER;
}

// The six parts of a MAC text ("00-90-FA-01-02-03").
void mac_bytes(const char* text, IMA_BYTE (&mac)[6]) {
  // The loop eats one hex number and one dash per turn. For "00-90-FA-01-02-03" it stores 0x00,
  // 0x90, 0xFA, 0x01, 0x02 and 0x03, and leaves at the sixth part because the text ends there.
  const char* p = text;
  for (int i = 0; i < 6; ++i) {
    char* end = nullptr;
    mac[i] = static_cast<IMA_BYTE>(std::strtoul(p, &end, 16));
    // A part without hex digits, or one not followed by a dash, ends the walk. Bytes after that
    // point keep what the caller's array held, so "N/A" writes 0 to the first byte and touches no
    // other.
    if (end == p || *end != '-') break;
    p = end + 1;
  }
}

// The array is written only after the property has been read, so a failed read leaves the caller's
// bytes unchanged.
IMA_STATUS mac_property(uint32_t nic, IMA_BYTE (&mac)[6]) {
  Value value;
  if (uint32_t r = GetVexoPropertyVal(nic, "MACAddress", value); r != 0) return ErrorCheck(r);
  mac_bytes(value, mac);
  return IMA_STATUS_SUCCESS;
}

// A speed text in Mbit/s: "10 Gbps" is 10000, "1000 Mbps" 1000, "N/A" 0.
IMA_UINT speed_of(const char* text) {
  float number = 0;
  // Zeroed because sscanf leaves it alone when the text holds a number and nothing more; the unit
  // test below then sees an empty string.
  char unit[VEXO_VALUE_LEN] = {};
  const int n = std::sscanf(text, "%f%255s", &number, unit);
  // Written as a negated comparison so that NaN is caught along with negative numbers. Text that
  // does not start with a number gives n below 1 and also ends as 0.
  if (n < 1 || !(number >= 0)) return 0;
  // Only a unit starting with "Mb", in either case, is taken as Mbit/s. Anything else counts as
  // Gbit/s and is multiplied by 1000, including a bare number: "10" gives 10000.
  const float rate = strncasecmp(unit, "Mb", 2) == 0 ? number : number * 1000;
  // Converting a float outside the target's range is undefined in C++, so large rates are capped.
  // As a float the bound rounds to 4294967296, and the strict comparison therefore admits just the
  // values that fit 32 bits.
  return rate < 4294967295.0f ? static_cast<IMA_UINT>(rate) : 0xFFFFFFFFu;
}

// rate is set only when the property could be read. A readable text without a number, such as
// "N/A", is a success with rate 0.
IMA_STATUS speed_property(uint32_t nic, const char* property, IMA_UINT& rate) {
  Value value;
  if (uint32_t r = GetVexoPropertyVal(nic, property, value); r != 0) return ErrorCheck(r);
  rate = speed_of(value);
  return IMA_STATUS_SUCCESS;
}

// The NICConfiguration group of an LNP (below its Network) or a PNP (itself).
uint32_t nic_of(const IMA_OID& oid, uint32_t* nic) {
  // A PNP id already carries the tag of its NICConfiguration group, so no lookup is needed. Ids of
  // other types go up to their Network and down again, which is how a PHBA id is served for the
  // MTU.
  if (oid.objectType == IMA_OBJECT_TYPE_PNP) {
    *nic = oid_tag(oid);
    return 0;
  }
  uint32_t network = 0;
  if (uint32_t r = network_of(oid, &network); r != 0) return r;
  return child_group(network, "NICConfiguration", nic);
}

// The same two routes as nic_of, for TCPIPConfiguration: a network portal id carries that group's
// tag itself, and other ids reach it through their Network. The result is a raw engine code, which
// callers pass through ErrorCheck.
uint32_t tcpip_of(const IMA_OID& oid, uint32_t* tcpip) {
  if (oid.objectType == IMA_OBJECT_TYPE_NETWORK_PORTAL) {
    *tcpip = oid_tag(oid);
    return 0;
  }
  uint32_t network = 0;
  if (uint32_t r = network_of(oid, &network); r != 0) return r;
  return child_group(network, "TCPIPConfiguration", tcpip);
}

// Shared by the plain and the VMW call, which differ only in extension: it clears vmwName, while
// the plain call leaves that field as the caller had it. On an error the structure may be partly
// filled, so callers must look at the status first.
IMA_STATUS lnp_properties(const IMA_OID& oid, IMA_LNP_PROPERTIES* props, bool extension) {
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kLnp); s != IMA_STATUS_SUCCESS) return s;
  props->macAddressSettable = 0;
  uint32_t nic = 0;
  if (uint32_t r = nic_of(oid, &nic); r != 0) return ErrorCheck(r);
  if (IMA_STATUS s = mac_property(nic, props->macAddress); s) return s;
  if (extension) std::memset(props->vmwName, 0, sizeof props->vmwName);
  return IMA_STATUS_SUCCESS;
}

// Fills the structure from the NICConfiguration group the id names. Each failing read returns at
// once, so fields handled before it are already changed when an error comes back.
IMA_STATUS pnp_properties(const IMA_OID& oid, IMA_PNP_PROPERTIES* props, bool extension) {
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kPnp); s != IMA_STATUS_SUCCESS) return s;
  // The mask admits PNP ids alone, so the tag is the NICConfiguration group and nic_of is not
  // needed.
  const uint32_t nic = oid_tag(oid);
  uint32_t network = 0, function = 0;
  if (IMA_STATUS s = speed_property(nic, "PortSpeed", props->currentTransferRate); s) return s;
  if (IMA_STATUS s = speed_property(nic, "PortMaxSpeed", props->maximumTransferRate); s) return s;
  long frame = 0;
  if (IMA_STATUS s = number_property(nic, "MaxMTUSize", frame); s) return s;
  props->maximumFrameSize = static_cast<IMA_UINT>(frame);
  if (IMA_STATUS s = mac_property(nic, props->macAddress); s) return s;
  // The owning function is two levels up: NICConfiguration, then Network, then iSCSIPhysicalHBA.
  // The id built from that tag is accepted by the calls that take a PHBA id.
  if (uint32_t r = VEXO_get_parent_tag(nic, &network); r != 0) return ErrorCheck(r);
  if (uint32_t r = VEXO_get_parent_tag(network, &function); r != 0) return ErrorCheck(r);
  props->associatedPhbaOid = make_oid(IMA_OBJECT_TYPE_PHBA, function);
  props->macAddressSettable = 0;
  if (extension) std::memset(props->vmwName, 0, sizeof props->vmwName);
  return IMA_STATUS_SUCCESS;
}

// Expects props to be non-null; both entry points test it before calling. The mask is the
// caller's, since the VMW call also takes PHBA ids, for which tcpip_of looks the group up.
IMA_STATUS network_portal_properties(const IMA_OID& oid, uint32_t mask, IMA_NETWORK_PORTAL_PROPERTIES* props) {
  if (IMA_STATUS s = check_oid(oid, mask); s != IMA_STATUS_SUCCESS) return s;
  uint32_t tcpip = 0, network = 0, function = 0;
  if (uint32_t r = tcpip_of(oid, &tcpip); r != 0) return ErrorCheck(r);
  Value value;
  if (uint32_t r = GetVexoPropertyVal(tcpip, "InitiatorIPAddress", value); r != 0) return ErrorCheck(r);
  // Only IPv4 is reported.
  IMA_IP_ADDRESS address{};
  parse_address(value, address);
  props->ipAddress.ipv4Address = 1;
  // Just the four IPv4 bytes are copied; the remaining bytes of the caller's address field are not
  // written.
  std::memcpy(props->ipAddress.ipAddress, address.ipv4Address == 1 ? address.ipAddress : IMA_IP_ADDRESS{}.ipAddress, 4);
  if (uint32_t r = VEXO_get_parent_tag(tcpip, &network); r != 0) return ErrorCheck(r);
  if (uint32_t r = VEXO_get_parent_tag(network, &function); r != 0) return ErrorCheck(r);
  // The grandparent of the TCPIPConfiguration group is the function, the node that LNP ids name.
  props->associatedLnp = make_oid(IMA_OBJECT_TYPE_LNP, function);
  return IMA_STATUS_SUCCESS;
}

// Used by both IP property calls. The settings are read one by one and stored as they arrive, so
// an error can leave earlier fields filled and later ones untouched, or zero when clear is set.
IMA_STATUS ip_properties(const IMA_OID& oid, uint32_t mask, IMA_IP_PROPERTIES* props, bool clear) {
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  // Cleared before the id check, so a refused id also hands back a zeroed structure. Without
  // clear, fields not assigned below keep the caller's contents.
  if (clear) std::memset(props, 0, sizeof *props);
  if (IMA_STATUS s = check_oid(oid, mask); s != IMA_STATUS_SUCCESS) return s;
  props->ipConfigurationMethodSettable = 1;
  uint32_t tcpip = 0;
  if (uint32_t r = tcpip_of(oid, &tcpip); r != 0) return ErrorCheck(r);
  Value dhcp, mask_text, gateway;
  if (uint32_t r = GetVexoPropertyVal(tcpip, "DHCPEnabled", dhcp); r != 0) return ErrorCheck(r);
  // Only the exact text "False" means disabled; every other text, whatever its case, is reported
  // as DHCP enabled.
  props->dhcpConfigurationEnabled = std::strcmp(dhcp, "False") == 0 ? 0 : 1;
  if (uint32_t r = GetVexoPropertyVal(tcpip, "InitiatorSubnetMask", mask_text); r != 0) return ErrorCheck(r);
  props->subnetMaskSettable = 1;
  props->subnetMaskValid = std::strcmp(mask_text, "0.0.0.0") == 0 ? 0 : 1;
  parse_address(mask_text, props->subnetMask);
  if (uint32_t r = GetVexoPropertyVal(tcpip, "DefaultGateway", gateway); r != 0) return ErrorCheck(r);
  props->defaultGatewaySettable = 1;
  props->defaultGatewayValid = std::strcmp(gateway, "0.0.0.0") == 0 ? 0 : 1;
  parse_address(gateway, props->defaultGateway);
  props->primaryDnsServerAddressSettable = 0;
  props->primaryDnsServerAddressValid = 0;
  props->alternateDnsServerAddressValid = 0;
  return IMA_STATUS_SUCCESS;
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

// The answer is a list of one: the function above the id's Network, reissued as an LNP id.
IMA_STATUS IMA_VMW_GetLnpOidList(IMA_OID oid, IMA_OID_LIST** list) {
  using namespace vexo::ima;
  return one_id_list(oid, kPhba | kLnp | kPnp, IMA_OBJECT_TYPE_LNP, nullptr, list);
}

IMA_STATUS IMA_GetNetworkPortalOidList(IMA_OID oid, IMA_OID_LIST** list) {
  using namespace vexo::ima;
  return one_id_list(oid, kLnp, IMA_OBJECT_TYPE_NETWORK_PORTAL, "TCPIPConfiguration", list);
}

IMA_STATUS IMA_VMW_GetNetworkPortalOidList(IMA_OID oid, IMA_OID_LIST** list) {
  using namespace vexo::ima;
  return one_id_list(oid, kLhba | kLnp, IMA_OBJECT_TYPE_NETWORK_PORTAL, "TCPIPConfiguration", list);
}

IMA_STATUS IMA_GetPnpOidList(IMA_OID oid, IMA_OID_LIST** list) {
  using namespace vexo::ima;
  return one_id_list(oid, kPhba | kLnp, IMA_OBJECT_TYPE_PNP, "NICConfiguration", list);
}

IMA_STATUS IMA_GetNetworkPortalProperties(IMA_OID oid, IMA_NETWORK_PORTAL_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  return network_portal_properties(oid, kNetworkPortal, props);
}

// Beyond the plain call it accepts PHBA ids and first asks host_release_check, whose refusal is
// returned before the id is looked at.
IMA_STATUS IMA_VMW_GetNetworkPortalProperties(IMA_OID oid, IMA_NETWORK_PORTAL_PROPERTIES* props) {
  using namespace vexo::ima;
  if (!props) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = host_release_check("IMA_VMW_GetNetworkPortalProperties"); s != IMA_STATUS_SUCCESS) return s;
  return network_portal_properties(oid, kPhba | kNetworkPortal, props);
}

IMA_STATUS IMA_GetLnpProperties(IMA_OID oid, IMA_LNP_PROPERTIES* props) {
  return vexo::ima::lnp_properties(oid, props, false);
}
IMA_STATUS IMA_VMW_GetLnpProperties(IMA_OID oid, IMA_LNP_PROPERTIES* props) {
  return vexo::ima::lnp_properties(oid, props, true);
}
IMA_STATUS IMA_GetPnpProperties(IMA_OID oid, IMA_PNP_PROPERTIES* props) {
  return vexo::ima::pnp_properties(oid, props, false);
}
IMA_STATUS IMA_VMW_GetPnpProperties(IMA_OID oid, IMA_PNP_PROPERTIES* props) {
  return vexo::ima::pnp_properties(oid, props, true);
}

IMA_STATUS IMA_GetNetworkPortStatus(IMA_OID oid, IMA_UINT* status) {
  using namespace vexo::ima;
  // The id is checked before the pointer here, so a bad id together with a null status reports the
  // id error.
  if (IMA_STATUS s = check_oid(oid, kLnp | kPnp); s != IMA_STATUS_SUCCESS) return s;
  if (!status) return IMA_ERROR_INVALID_PARAMETER;
  *status = 0;
  uint32_t nic = 0;
  if (uint32_t r = nic_of(oid, &nic); r != 0) return ErrorCheck(r);
  Value value;
  if (uint32_t r = GetVexoPropertyVal(nic, "LogicalLinkStatus", value); r != 0) return ErrorCheck(r);
  // The value stays 0 for every link text other than exactly "Down".
  if (std::strcmp(value, "Down") == 0) *status = 4;
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_VMW_GetMtuProperties(IMA_OID oid, IMA_MIN_MAX_VALUE* value) {
  using namespace vexo::ima;
  if (!value) return IMA_ERROR_INVALID_PARAMETER;
  // Only the current value and its flags are assigned later; the rest of the structure is reported
  // as zero. Clearing precedes the id check, so a refused id gives zeros too.
  std::memset(value, 0, sizeof *value);
  if (IMA_STATUS s = check_oid(oid, kPhba); s != IMA_STATUS_SUCCESS) return s;
  uint32_t nic = 0;
  // The mask admits PHBA ids alone, so nic_of takes its route through the Network group.
  if (uint32_t r = nic_of(oid, &nic); r != 0) return ErrorCheck(r);
  long mtu = 0;
  if (IMA_STATUS s = number_property(nic, "MaxMTUSize", mtu); s) return s;
  value->currentValueValid = 1;
  value->settable = 0;
  value->currentValue = static_cast<IMA_UINT>(mtu);
  return IMA_STATUS_SUCCESS;
}

IMA_STATUS IMA_GetIpProperties(IMA_OID oid, IMA_IP_PROPERTIES* props) {
  return vexo::ima::ip_properties(oid, vexo::ima::kPnp, props, false);
}

IMA_STATUS IMA_VMW_GetIpProperties(IMA_OID oid, IMA_IP_PROPERTIES* props) {
  return vexo::ima::ip_properties(oid, vexo::ima::kPhba | vexo::ima::kPnp, props, true);
}

}  // extern "C"

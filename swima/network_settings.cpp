// Changing the network settings of an iSCSI function: DHCP, subnet mask,
// default gateway and the portal's address, through the TCP/IP actions and
// properties.
#include <cstdio>
#include <cstring>
#include <string>

#include "swima/glue.h"
#include "swima/id_groups.h"
#include "swima/ima_entry_points.h"
#include "swima/object_ids.h"
#include "swima/plugin.h"

namespace vexo::ima {
namespace {

// Applies network changes by turning an id into its TCPIPConfiguration group and then running an
// action or writing a property there. Every entry point checks its id first, and most then go from
// the id to the Network group and down. Address and mask are changed together by
// ConfigureIPAddress, so a call that changes one first reads the other and passes it back.
// Gateways are plain properties, with the old value kept for a write-back. This mask is what the
// subnet mask and gateway calls accept.
constexpr uint32_t kFunctionIds = kPhba | kLnp | kPnp;

std::string ipv4_text(const IMA_IP_ADDRESS& address) {
  char text[VEXO_VALUE_LEN];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", address.ipAddress[0], address.ipAddress[1], address.ipAddress[2],
                address.ipAddress[3]);
  return text;
}

uint32_t tcpip_group(uint32_t network, uint32_t* tcpip) { return child_group(network, "TCPIPConfiguration", tcpip); }

// Changes the mask while keeping the address: ConfigureIPAddress takes the address as parameter 0
// and the mask as parameter 1, so the current address is read and sent along. If that read fails,
// nothing is changed.
IMA_STATUS subnet_mask(const IMA_OID& oid, const IMA_IP_ADDRESS& mask) {
  if (IMA_STATUS s = check_oid(oid, kFunctionIds); s != IMA_STATUS_SUCCESS) return s;
  uint32_t network = 0, tcpip = 0;
  if (uint32_t r = network_of(oid, &network); r != 0) return ErrorCheck(r);
  if (uint32_t r = tcpip_group(network, &tcpip); r != 0) return ErrorCheck(r);
  Value address;
  if (uint32_t r = GetVexoPropertyVal(tcpip, "InitiatorIPAddress", address); r != 0) return ErrorCheck(r);
  ActionParams params;
  params.set(0, address);
  params.set(1, ipv4_text(mask));
  return ErrorCheck(run_action(tcpip, "ConfigureIPAddress", params));
}

// Writes the gateway; a refused value is put back to the previous one and the
// refusal is the result (the write-back's own result is only logged).
IMA_STATUS write_gateway(uint32_t parent, const char* group, const char* property, const std::string& text) {
  Value previous;
  // The old value has to be read before the write, as it is the only copy to go back to. A failed
  // read ends the call with the property untouched.
  if (uint32_t r = GetVexoVal(parent, group, property, previous); r != 0) return ErrorCheck(r);
  const uint32_t r = SetVexoPropertyVal(parent, group, property, text.c_str());
  if (r == 0) return IMA_STATUS_SUCCESS;
  if (uint32_t back = SetVexoPropertyVal(parent, group, property, previous); back != 0)
    ppdebug("restoring the previous gateway failed with %d\n", static_cast<int>(back));
  // r still holds the refusal of the first write; the write-back has its own variable so that it
  // cannot replace this result.
  return ErrorCheck(r);
}

IMA_STATUS default_gateway(const IMA_OID& oid, const IMA_IP_ADDRESS& gateway, bool ipv6_allowed) {
  if (IMA_STATUS s = check_oid(oid, kFunctionIds); s != IMA_STATUS_SUCCESS) return s;
  uint32_t network = 0, tcpip = 0;
  if (uint32_t r = network_of(oid, &network); r != 0) return ErrorCheck(r);
  // The plain call passes false and takes the IPv4 route whatever the flag in the address says.
  // With true, an address not marked IPv4 goes on to the IPv6 property.
  if (!ipv6_allowed || gateway.ipv4Address == 1)
    return write_gateway(network, "TCPIPConfiguration", "DefaultGateway", ipv4_text(gateway));
  // The IPv6 gateway lies one level deeper, in IPv6Configuration below TCPIPConfiguration. That
  // group's tag is therefore needed as the parent, where the IPv4 write starts from the Network.
  if (uint32_t r = tcpip_group(network, &tcpip); r != 0) return ErrorCheck(r);
  Value text;
  IMA_copy_ipv6_addr(text, gateway);
  return write_gateway(tcpip, "IPv6Configuration", "DefaultIPv6Gateway", text);
}

// The counterpart of subnet_mask: the address is new and the current mask is read and sent along.
// tcpip must be the tag of a TCPIPConfiguration group.
IMA_STATUS portal_address(uint32_t tcpip, const IMA_IP_ADDRESS& address) {
  Value mask;
  if (uint32_t r = GetVexoPropertyVal(tcpip, "InitiatorSubnetMask", mask); r != 0) return ErrorCheck(r);
  ActionParams params;
  params.set(0, ipv4_text(address));
  params.set(1, std::strcmp(mask, "0.0.0.0") == 0 ? "255.255.255.0" : mask);
  return ErrorCheck(run_action(tcpip, "ConfigureIPAddress", params));
}

}  // namespace
}  // namespace vexo::ima

extern "C" {

IMA_STATUS IMA_SetIpConfigMethod(IMA_OID oid, IMA_BOOL enable_dhcp) {
  using namespace vexo::ima;
  if (IMA_STATUS s = check_oid(oid, kPnp); s != IMA_STATUS_SUCCESS) return s;
  // Only 0 and 1 are accepted. The test follows the id check, so a bad id is reported first when
  // both are wrong.
  if (enable_dhcp > 1) return IMA_ERROR_INVALID_PARAMETER;
  uint32_t network = 0, tcpip = 0;
  if (uint32_t r = network_of(oid, &network); r != 0) return ErrorCheck(r);
  if (uint32_t r = tcpip_group(network, &tcpip); r != 0) return ErrorCheck(r);
  // Left empty: the DHCP actions are run without parameters, and the choice lies in the action's
  // name.
  ActionParams params;
  return ErrorCheck(run_action(tcpip, enable_dhcp ? "DHCPEnable" : "DHCPDisable", params));
}

// After the id check the node is of the id's kind, so the second name test
// of the plain call cannot fail; both calls are the same.
IMA_STATUS IMA_SetSubnetMask(IMA_OID oid, IMA_IP_ADDRESS mask) { return vexo::ima::subnet_mask(oid, mask); }
IMA_STATUS IMA_VMW_SetSubnetMask(IMA_OID oid, IMA_IP_ADDRESS mask) { return vexo::ima::subnet_mask(oid, mask); }

IMA_STATUS IMA_SetDefaultGateway(IMA_OID oid, IMA_IP_ADDRESS gateway) {
  return vexo::ima::default_gateway(oid, gateway, false);
}
IMA_STATUS IMA_VMW_SetDefaultGateway(IMA_OID oid, IMA_IP_ADDRESS gateway) {
  return vexo::ima::default_gateway(oid, gateway, true);
}

IMA_STATUS IMA_SetNetworkPortalIpAddress(IMA_OID oid, const IMA_IP_ADDRESS* address) {
  using namespace vexo::ima;
  if (!address) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kNetworkPortal); s != IMA_STATUS_SUCCESS) return s;
  // A network portal id names the TCPIPConfiguration group itself, so its tag is used directly.
  return portal_address(oid_tag(oid), *address);
}

// Takes a PHBA id instead of a portal id, so the TCP/IP group has to be found through the
// function's Network first.
IMA_STATUS IMA_VMW_SetNetworkPortalIpAddress(IMA_OID oid, const IMA_IP_ADDRESS* address) {
  using namespace vexo::ima;
  if (!address) return IMA_ERROR_INVALID_PARAMETER;
  if (IMA_STATUS s = check_oid(oid, kPhba); s != IMA_STATUS_SUCCESS) return s;
  uint32_t network = 0, tcpip = 0;
  if (uint32_t r = network_of(oid, &network); r != 0) return ErrorCheck(r);
  if (uint32_t r = tcpip_group(network, &tcpip); r != 0) return ErrorCheck(r);
  return portal_address(tcpip, *address);
}

}  // extern "C"

// The CIM view of a NIC function's IP end point. No node binds these
// handlers; the host does not expose the function's IP settings, so the
// values are the host layer's "N/A" or the zero addresses.
#include <string>

#include "backend/adapter/host_data.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/nic_attribute_handlers.h"

using vexo::adapter::answer_cached;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

namespace {

constexpr const char* kNoIpv4 = "0.0.0.0";
constexpr const char* kNoIpv6 = "0000:0000:0000:0000";

// Runs `fill` on the property's group and answers the property's cached value.
template <typename Fill>
u32 cim_value(hm_node* property, char* buffer, Fill&& fill) {
  // A handler's `fill` stores its result in the group and returns 0; the answer is then taken from
  // the property's cache. If the property, its group or the buffer is missing, or `fill` fails,
  // the result is 1 and this code writes nothing to the buffer.
  hm_node* group = property ? property->parent : nullptr;
  if (!group || !buffer) return 1;
  if (fill(group) != 0) return 1;
  answer_cached(property, buffer);
  return 0;
}

// The result of the read isn't checked: text left empty matches none of the types compared below,
// so the address handlers then use their zero address.
std::string if_type_of(hm_node* group) {
  char type[256] = {};
  read_prop(group, "IPProtocolIfType", type);
  return type;
}

// The host layer's address of the function, or `none` when it has none.
std::string host_address(const char* none) {
  // Starts out empty, so a call that writes no address is seen as "none" by the test below.
  char address[256] = {};
  VEXO_get_nic_ipaddress(0, address);
  return address[0] ? address : none;
}

}  // namespace

extern "C" {

u32 handle_CIM_AddressOrigin(hm_node* property, char* buffer) {
  return cim_value(property, buffer, [](hm_node* group) -> u32 {
    // The three reads only test that the properties can be read; `value` is overwritten each time
    // and not used. IfName and MACAddress belong to the function above this group, IPv4Address to
    // the group itself.
    hm_node* function = group->parent;
    char value[256] = {};
    if (!function || read_prop(function, "IfName", value) != 0 || read_prop(group, "IPv4Address", value) != 0 ||
        read_prop(function, "MACAddress", value) != 0)
      return 1;
    return VEXO_get_address_origin(group);
  });
}

u32 handle_CIM_IPv6GateWay(hm_node* property, char* buffer) {
  return cim_value(property, buffer, [](hm_node* group) { return VEXO_get_nic_ipv6gateway(0, group); });
}

u32 handle_CIM_GateWay(hm_node* property, char* buffer) {
  return cim_value(property, buffer, [](hm_node* group) { return VEXO_get_nic_gateway(0, group); });
}

u32 handle_NICPhysicalHBA_CIM_SubnetMask(hm_node* property, char* buffer) {
  return cim_value(property, buffer, [](hm_node* group) { return VEXO_get_nic_subnetmask(0, group); });
}

u32 handle_CIM_IPProtocolIfType(hm_node* property, char* buffer) {
  return cim_value(property, buffer, [](hm_node* group) { return VEXO_get_nic_iftype(0, group); });
}

u32 handle_CIM_IPv4Address(hm_node* property, char* buffer) {
  return cim_value(property, buffer, [](hm_node* group) -> u32 {
    const std::string type = if_type_of(group);
    const bool v4 = same_text(type, "IPv4") || same_text(type, "IPv4/v6");
    // The temporary string lives until the whole call has ended, so its c_str() stays valid while
    // the value is stored. Moving it to a pointer variable first would leave that pointer
    // dangling.
    return set_prop_val(group, "IPv4Address", "%s", v4 ? host_address(kNoIpv4).c_str() : kNoIpv4);
  });
}

u32 handle_CIM_IPv6Address(hm_node* property, char* buffer) {
  return cim_value(property, buffer, [](hm_node* group) -> u32 {
    const std::string type = if_type_of(group);
    // "IPv4/v6" counts as both families, so it passes this test as well as the one for IPv4;
    // "IPv4" alone gets the zero address here.
    const bool v6 = same_text(type, "IPv6") || same_text(type, "IPv4/v6");
    return set_prop_val(group, "IPv6Address", "%s", v6 ? host_address(kNoIpv6).c_str() : kNoIpv6);
  });
}

u32 handle_CIM_IPProtocolEndPointName(hm_node* property, char* buffer) {
  return cim_value(property, buffer, [](hm_node* group) -> u32 {
    const std::string type = if_type_of(group);
    std::string name;
    if (same_text(type, "N/A")) name = kNoIpv4;
    else if (same_text(type, "IPv4")) name = host_address(kNoIpv4);
    else if (same_text(type, "IPv6") || same_text(type, "IPv4/v6")) name = host_address(kNoIpv6);
    return set_prop_val(group, "IPProtocolEndPointName", "%s", name.c_str());
  });
}

}  // extern "C"

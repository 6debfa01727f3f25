// The current speed of a function's port (NICPhysicalHBA and an iSCSI
// function's NICConfiguration: the physical speed, or the QoS limit the
// firmware or the function's bandwidth gives) and the active port of an
// iSCSI function.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend/adapter/prop_util.h"
#include "backend/port/link_speed_text.h"
#include "backend/port/port_common.h"
#include "backend/port/port_speed.h"
#include "transport/commands.h"
#include "transport/records/port_records.h"

namespace vexo::port {
namespace {

using vexo::adapter::child_group;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

// Refreshes the PortSpeed and ActivePort properties and answers from the cached text. For
// PortSpeed, handle_portspeed derives the protocol and controller type from the group and
// get_portspeed applies the sources in order: both links down, the function's own bandwidth on
// Tarquel, the firmware's QoS limit, and last the physical speed. The property reads on the way
// may rebuild the node tree, so the tree generation is compared before node pointers are used
// again.
constexpr u8 kNoActivePort = 15;

std::string read_text(hm_node* group, const char* name) {
  char value[256] = {};
  // The read's result is not passed on, and a null group gives empty text, so callers see no
  // failure here.
  if (group) read_prop(group, name, value);
  return value;
}

// The port group of the controller whose PortNumber is the function's
// (compared as written).
hm_node* port_group_of(hm_node* controller, const std::string& number) {
  hm_node* found = nullptr;
  vexo::adapter::for_each_instance(controller, "PortDiscoveryAndConfiguration", [&](hm_node* port) {
    // Compared as text, so "1" and "01" are different ports. Returning true moves on to the next
    // instance; the first match ends the search.
    if (read_text(port, "PortNumber") != number) return true;
    found = port;
    return false;
  });
  return found;
}

}  // namespace
}  // namespace vexo::port

using namespace vexo::port;

extern "C" {

u32 get_portspeed(hm_node* group, u32 index, u32 domain, u32 port_number, u32 protocol, u32 type) {
  if (!group) return 1;
  // NICPhysicalHBA is itself the function node, right below the controller. NICConfiguration lies
  // two levels below its function and three below the controller.
  const bool nic = named(group, "NICPhysicalHBA");
  hm_node* controller = nic ? group->parent : ancestor(group, 3);
  hm_node* function = nic ? group : ancestor(group, 2);
  hm_node* qos = nullptr;
  if (!nic) {
    // The iSCSI bandwidth is not in NICConfiguration but in the iSCSIQoS group of the function's
    // LogicalHBA0.
    qos = vexo::adapter::child_group(vexo::adapter::child_group(function, "LogicalHBA0"), "iSCSIQoS");
    if (!qos) return 1;
  }
  // The reads below may send NIC-path commands: a rebuilt tree ends the call.
  const u32 generation = vexo::tree_generation;
  // read_text hides whether a read rebuilt the tree, so this comparison is the only sign of it.
  auto rebuilt = [&] { return vexo::tree_generation != generation; };
  const std::string number = read_text(function, "PortNumber");
  const std::string logical = read_text(group, "LogicalLinkStatus");
  if (rebuilt()) return 1;
  hm_node* port = port_group_of(controller, number);
  if (rebuilt()) return 1;
  if (port) {
    const std::string physical = read_text(port, "PhysicalLinkStatus");
    if (rebuilt()) return 1;
    // Both links must be down to skip the firmware. If only one is, or no port group matched, the
    // speed is still queried.
    if (vexo::adapter::same_text(physical, "Down") && vexo::adapter::same_text(logical, "Down"))
      return set_prop_val(group, "PortSpeed", "%s", kLinkDown);
  }
  PortAddress a;
  a.function_index = static_cast<i32>(index);
  a.domain = static_cast<u8>(domain);
  a.port = static_cast<u8>(port_number);
  a.path = protocol;
  link_status_v1 link{};
  const Sent sent = send(ioctl_get_link_status_v1, a, link);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return fail(Status::NicConfigParamsFailed);
  pdebug(kBackend, 5, "%s:qos_link_speed = %d\n", "get_portspeed", link.qos_link_speed);
  if (type == SW_TYPE_TARQUEL && !vm_flag) {
    char bits[256] = {};
    const Sent read = vexo::adapter::send_call([&] { return read_prop(nic ? group : qos, "MaxBitsPerSecond", bits); });
    if (read.rebuilt) return 1;
    // Leaves PortSpeed as it was and reports success, so the handler answers with the cached
    // value.
    if (read.status != 0) return 0;
    const u16 m = static_cast<u16>(std::strtoul(bits, nullptr, 10));
    // The value counts in units of 100 Mb/s: 25 gives 2500 Mb/s. Zero bandwidth is shown as a link
    // that is down.
    if (m == 0) return set_prop_val(group, "PortSpeed", "%s", kLinkDown);
    return set_prop_val(group, "PortSpeed", "%s", speed_text(u32{m} * 100).c_str());
  }
  // Zero means the firmware gives no QoS limit, so the physical speed is shown.
  if (link.qos_link_speed == 0)
    return set_prop_val(group, "PortSpeed", "%s", physical_speed_name(link.physical_port_speed).c_str());
  // The QoS limit counts in units of 10 Mb/s: 250 gives 2500 Mb/s.
  return set_prop_val(group, "PortSpeed", "%s", speed_text(u32{link.qos_link_speed} * 10).c_str());
}

u32 handle_portspeed(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  hm_node* group = property->parent;
  // Stays 0 for a group of another name; nothing is then refreshed and the cached value is
  // answered.
  u32 protocol = 0;
  hm_node* controller = nullptr;
  if (named(group, "NICPhysicalHBA")) {
    protocol = VEXO_PROTO_NIC;
    controller = group->parent;
  } else if (named(group, "NICConfiguration")) {
    protocol = VEXO_PROTO_ISCSI;
    controller = ancestor(group, 3);
  }
  if (protocol != 0) {
    if (!controller) return 1;
    const u32 type = get_sw_type(controller);
    if (type == SW_TYPE_LOOKUP_FAILED) return 1;
    const PortAddress a = address_of(group);
    if (!a.valid()) return 1;
    const Sent r = vexo::adapter::send_call([&] { return get_portspeed(group, a.index(), a.domain, a.port, protocol, type); });
    // Any failure is reported as 1; the detail remains in the last status where one was set.
    if (r.rebuilt || r.status != 0) return 1;
  }
  answer(property, buffer);
  return 0;
}

u32 handle_activeport(hm_node* property, char* buffer, u32) {
  if (!property || !buffer) return 1;
  hm_node* group = property->parent;
  PortAddress a = address_of(group);
  if (!a.valid()) return 1;
  // The active port is asked for over iSCSI whatever path the node's address gave.
  a.path = VEXO_PROTO_ISCSI;
  nic_link_params r{};
  const Sent sent = send(ioctl_get_NIC_link_params, a, r);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return fail(Status::PhysicalPortFailed);
  u32 result = 0;
  // Ports 0 and 1 are shown by number and 15 as "None". Any other value leaves the property alone,
  // and the cached text is answered with result 0.
  if (r.active_port == 0 || r.active_port == 1) result = set_prop_val(group, "ActivePort", "%d", r.active_port);
  else if (r.active_port == kNoActivePort) result = set_prop_val(group, "ActivePort", "%s", "None");
  answer(property, buffer);
  return result;
}

}  // extern "C"

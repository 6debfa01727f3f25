// Port state, TX throttle, PHY type and physical link status of a port group.
#include <strings.h>

#include "backend/adapter/prop_util.h"
#include "backend/port/number_text.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"
#include "transport/commands.h"
#include "transport/records/port_records.h"

using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

// The current value of a property of the port group, read through its handler.
bool current(hm_node* group, const char* name, char (&value)[256]) {
  return internal_get_property(group, name, value) == 0;
}

u32 get_port_state(hm_node* property, hm_node* port, u32 sw, char* buffer) {
  if (vm_flag) return refuse_on_vf(buffer);
  const PortAddress a = address_of(property);
  bool enabled = false;
  Sent sent{};
  if (sw == SW_TYPE_VELKOR) {
    velkor_port_state r{};
    r.link = a.port & 63;
    pdebug(kBackend, 5, "%s:link = %d\n", "handle_PortState", r.link);
    sent = send(ioctl_velkor_get_port_state, a, r);
    // Here bit 0 alone decides, so a state of 3 counts as enabled; the other record has to equal 1
    // exactly, so 3 there reads as disabled.
    enabled = r.state & 1;
  } else {
    port_state_record r{};
    sent = send(ioctl_get_port_state, a, r);
    enabled = r.state == 1;
  }
  // Has to come before the property write below, because after a rebuild the port and property
  // pointers no longer refer to valid nodes.
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return fail(Status::PortStateGetFailed);
  set_prop_val(port, "PortState", "%s", enabled_disabled(enabled));
  return answer(property, buffer);
}

u32 set_port_state(hm_node* property, hm_node* port, u32 sw, char* buffer) {
  // Unlike the read path, this one leaves the buffer alone: it holds the client's new value, not
  // room for an answer.
  if (vm_flag) return fail(Status::VirtualFunctionUnsupported);
  char now[256] = {};
  // Reading through the handler runs the get path with its own command, so the comparison uses the
  // adapter's present state and not an old cached text. If that read fails, the set is not
  // attempted.
  if (!current(port, "PortState", now)) return 1;
  if (same_text(now, buffer)) return 0;
  // Letter case does not matter, and text other than "Enabled" means disable.
  const bool enable = same_text(buffer, "Enabled");
  const PortAddress a = address_of(property);
  Sent sent{};
  if (sw == SW_TYPE_VELKOR) {
    velkor_port_state r{};
    r.state = enable ? 1 : 0;
    r.link = a.port & 63;
    sent = send(ioctl_velkor_set_port_state, a, r);
  } else {
    port_state_record r{};
    r.state = enable ? 1 : 0;
    sent = send(ioctl_set_port_state, a, r);
  }
  if (sent.rebuilt) return 1;
  return sent.status == 0 ? 0 : fail(Status::PortStateSetFailed);
}

}  // namespace

extern "C" {

// Picks the get or set path after finding the controller's type, which decides the record and
// command used there. Other operations do nothing and return 0.
u32 handle_PortState(hm_node* property, char* buffer, u32 op) {
  hm_node* port = property ? property->parent : nullptr;
  hm_node* controller = port ? port->parent : nullptr;
  const u32 sw = get_sw_type(controller);
  if (sw == SW_TYPE_LOOKUP_FAILED) {
    pdebug(kBackend, 3, "%s: Failed to get the sw_type\n", "handle_PortState");
    return 1;
  }
  if (op == PROP_OP_GET) return get_port_state(property, port, sw, buffer);
  if (op == PROP_OP_SET) return set_port_state(property, port, sw, buffer);
  return 0;
}

// A real value is read only on SW2 with the FCoE personality; other combinations show "N/A". A set
// first reads the current value through this same handler, so the get path must not depend on the
// set path.
u32 handle_TXThrottle(hm_node* property, char* buffer, u32 op) {
  if (vm_flag) return refuse_on_vf(buffer);
  hm_node* port = property ? property->parent : nullptr;
  hm_node* controller = port ? port->parent : nullptr;
  const u32 sw = get_sw_type(controller);
  if (sw == SW_TYPE_LOOKUP_FAILED) return 1;
  // Handled before the personality is read, so a missing Personality group cannot fail a request
  // on this type.
  if (sw == SW_TYPE_TARQUEL) {
    set_prop_val(port, "TXThrottle", "N/A");
    answer(property, buffer);
    // Tarquel has no TX throttle: a write is refused, not dropped.
    return op == PROP_OP_SET ? fail(Status::TxThrottleNotSupported) : 0;
  }
  char personality[256] = {};
  hm_node* personality_group = vexo::adapter::child_group(controller, "Personality");
  if (!personality_group || !current(personality_group, "CurrentPersonality", personality)) return 1;
  const bool fcoe = strcasecmp(personality, "FcoE") == 0;
  if (op == PROP_OP_GET) {
    if (sw == SW_TYPE_SW2 && fcoe) {
      tx_throttle_record r{};
      const Sent sent = send(ioctl_get_tx_throttel, address_of(property), r);
      if (sent.rebuilt) return 1;
      pdebug(kBackend, 5, "%s:status = %d\n", "handle_TXThrottle", sent.status);
      if (sent.status != 0) return fail(Status::TxThrottleGetFailed);
      if (set_prop_val(port, "TXThrottle", "%u", r.value) != 0) {
        pdebug(kBackend, 3, "%s:Failed to get TXThrottel\n", "handle_TXThrottle");
        return 1;
      }
    } else {
      set_prop_val(port, "TXThrottle", "N/A");
    }
    return answer(property, buffer);
  }
  if (op != PROP_OP_SET) return 0;
  char now[256] = {};
  if (!current(port, "TXThrottle", now)) return 1;
  // Comes before the support check, so writing back the value just shown succeeds: on SW3 the
  // current text is "N/A", and a write of "N/A" returns 0 while another value is refused.
  if (same_text(now, buffer)) return 0;
  if (sw == SW_TYPE_SW3 || (sw == SW_TYPE_SW2 && !fcoe)) return fail(Status::TxThrottleNotSupported);
  const auto value = parse_decimal(buffer, 1, 2);
  if (!value) return fail(Status::TxThrottleInvalid);
  tx_throttle_record r{};
  r.value = *value;
  const Sent sent = send(ioctl_set_tx_throttel, address_of(property), r);
  if (sent.rebuilt) return 1;
  pdebug(kBackend, 5, "%s:status = %d\n", "handle_TXThrottle", sent.status);
  return sent.status == 0 ? 0 : fail(Status::TxThrottleSetFailed);
}

// When the command fails, "N/A" replaces the cached value and reaches the client, yet the raw
// command status is still returned, so the caller sees both a text and an error.
u32 handle_PHYType(hm_node* property, char* buffer, u32 op) {
  if (op != PROP_OP_GET) return 0;
  hm_node* port = property->parent;
  phy_details phy{};
  const Sent sent = send(ioctl_get_phy_details, address_of(property), phy);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) {
    set_prop_val(port, "PHYType", "N/A");
    answer(property, buffer);
    return sent.status;
  }
  pdebug(kBackend, 5, "%s:phy type = 0x%x\n", "handle_PHYType", phy.phy_type);
  // Kept in a variable because answer returns 0 whatever happened, which would hide a failed
  // write.
  const u32 r = set_prop_val(port, "PHYType", "0x%x", phy.phy_type);
  answer(property, buffer);
  return r;
}

u32 handle_PhysicalLinkStatus(hm_node* property, char* buffer, u32 op) {
  if (op != PROP_OP_GET) return 0;
  link_status_v1 link{};
  const Sent sent = send(ioctl_get_link_status_v1, address_of(property), link);
  if (sent.rebuilt) return 1;
  pdebug(kBackend, 5, "%s:status = %d\n", "handle_PhysicalLinkStatus", sent.status);
  // In contrast to the PHY type, a failure here leaves the cached value and the client's buffer
  // untouched and sets a status.
  if (sent.status != 0) {
    set_status(Status::NicConfigParamsFailed);
    return sent.status;
  }
  // The link state is derived from the speed: zero means "Down" and any other value "Up".
  const u32 r = set_prop_val(property->parent, "PhysicalLinkStatus", "%s", link.physical_port_speed ? "Up" : "Down");
  answer(property, buffer);
  return r;
}

}  // extern "C"

// Beaconing of a port: the state read and the Beacon action.
#include <cstdlib>
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "backend/port/port_common.h"
#include "backend/port/port_handlers.h"
#include "transport/commands.h"
#include "transport/records/port_records.h"

using vexo::adapter::same_text;
using namespace vexo::port;

namespace {

constexpr u32 kNotSupported = 149;
constexpr u32 kAlreadyActive = 236;

// Empty text counts as 0. The cast keeps the low eight bits, so "255" stays 255 while "300"
// becomes 44.
u8 duration(const char* text) { return static_cast<u8>(std::strtoul(*text ? text : "0", nullptr, 10)); }

}  // namespace

extern "C" {

u32 handle_BeaconState(hm_node* property, char* buffer, u32 op) {
  if (op != PROP_OP_GET) return 0;
  if (vm_flag) return refuse_on_vf(buffer);
  const PortAddress a = address_of(property);
  beacon_get_record r{};
  // One field serves both directions: the port goes out in it and the beacon state comes back.
  r.port_or_state = a.port;
  const Sent sent = send(ioctl_get_beacon_state, a, r);
  if (sent.rebuilt) return 1;
  pdebug(kBackend, 5, "%s:beacon state = %d\n", "handle_BeaconState", r.port_or_state);
  const char* state = nullptr;
  if (sent.status == 0) {
    // Only state 1 reads as enabled; each other value is shown as "Disabled".
    state = r.port_or_state == 1 ? "Enabled" : "Disabled";
  } else if (sent.status == kNotSupported) {
    state = "Not Supported";
  } else {
    pdebug(kBackend, 3, "%s: ioctl_get_beacon_state failed with status = %d.\n", "handle_BeaconState", sent.status);
    return fail(Status::BeaconStateFailed);
  }
  const u32 w = set_prop_val(property->parent, "BeaconState", "%s", state);
  answer(property, buffer);
  return w;
}

// Expects the beacon duration in params[0], the status duration in params[1] and the wanted state
// in params[2]. The current state is taken from the BeaconState property, so a port known not to
// support beaconing is refused without a set command.
u32 do_Beacon(hm_node* port, hm_node*, char params[6][256]) {
  if (!port || !params) return 1;
  char now[256] = {};
  if (internal_get_property(port, "BeaconState", now) != 0) return 1;
  if (same_text(now, "Not Supported")) return fail(Status::BeaconNotSupported);
  const char* requested = params[2];
  // Disabling a disabled beacon succeeds with an informative status. Enabling an enabled one is
  // still sent, and the adapter's status 236 reports it.
  if (same_text(now, "Disabled") && same_text(requested, "Disabled")) {
    set_status(Status::BeaconAlreadyDisabled);
    return 0;
  }
  beacon_set_record r{};
  // Text other than "Enabled" leaves enable at 0 and so asks for the beacon to be turned off. The
  // durations are required only for turning it on.
  if (same_text(requested, "Enabled")) {
    if (!params[0][0] || !params[1][0]) return fail(Status::BeaconDurationMissing);
    r.enable = 1;
  }
  const PortAddress a = address_of(port);
  r.port = a.port;
  r.beacon_duration = duration(params[0]);
  r.status_duration = duration(params[1]);
  const Sent sent = send(ioctl_set_beacon_state, a, r);
  if (sent.rebuilt) return 1;
  switch (sent.status) {
    case 0:
      return 0;
    case kAlreadyActive:
      return fail(Status::BeaconAlreadyActive);
    case kNotSupported:
      return fail(Status::OperationNotSupported);
    default:
      return fail(Status::BeaconFailed);
  }
}

}  // extern "C"

// The VEPA state of a NIC function: its port forwarding mode in the
// firmware's switch settings (3 VEPA, 2 otherwise), changed only while the
// function has SR-IOV enabled.
#include <cstdio>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/nic_attribute_handlers.h"
#include "backend/port/port_common.h"
#include "transport/commands.h"
#include "transport/records/nic_attribute_records.h"

using vexo::Status;
using vexo::adapter::CommandResult;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;
using vexo::adapter::send_call;
using vexo::adapter::store_and_answer;

namespace {

constexpr u32 kNotSupported = vexo::status_code(Status::OperationNotSupported);

bool without_vepa(u32 type) { return type == SW_TYPE_SW2 || type == SW_TYPE_SW3 || type == SW_TYPE_VELKOR; }

// Overrides the path command_address chose, because both the read and the write of the switch
// settings go to the function's NIC path.
vexo::adapter::CommandAddress vepa_address(hm_node* function) {
  vexo::adapter::CommandAddress a = vexo::adapter::command_address(function);
  a.path = VEXO_PROTO_NIC;
  return a;
}

// Asks the firmware for the mode and answers it through the function's VEPAState property. A
// nonzero return means there is no usable state, and write_vepa then stops.
u32 read_vepa(hm_node* property, char* buffer) {
  hm_node* function = property->parent;
  const vexo::adapter::CommandAddress a = vepa_address(function);
  if (!a.valid()) return 1;
  get_hsw_config r{};
  // The field carries the port into the call and the mode word out of it, so it is set before the
  // send and decoded after it.
  r.port_or_mode = a.port;
  r.flags = kHswConfigFlag;
  const CommandResult got = vexo::adapter::send(a, ioctl_get_hsw_config, &r);
  if (got.rebuilt) return 1;
  // The property shows "N/A", yet the result stays 1, so a write on such a function ends at its
  // first read.
  if (got.status == kNotSupported) {
    store_and_answer(function, "VEPAState", "N/A", buffer);
    return 1;
  }
  if (got.status != 0) return 1;
  const bool vepa = forwarding_mode(r.port_or_mode) == kForwardingVepa;
  return store_and_answer(function, "VEPAState", vepa ? "Enabled" : "Disabled", buffer) != 0;
}

u32 write_vepa(hm_node* property, const char* value) {
  hm_node* function = property->parent;
  // The value it already has changes nothing, with or without SR-IOV (a
  // restore writes every value back).
  char current[256] = {};
  // The present state comes from the firmware rather than the cache, so a stale cached value
  // cannot make the write look needless.
  if (!send_call([&] { return read_vepa(property, current); }).ok()) return 1;
  if (same_text(current, value)) return 0;
  char sriov[256] = {};
  if (!send_call([&] { return read_prop(function, "SRIOVState", sriov); }).ok()) return 1;
  if (!same_text(sriov, "Enabled")) return vexo::fail(Status::VepaNotSupported);
  const vexo::adapter::CommandAddress a = vepa_address(function);
  if (!a.valid()) return 1;
  set_hsw_config r{};
  r.port = a.port;
  r.flags = kHswConfigFlag;
  // Any text but "Enabled" selects VEB: "Enabled" sends mode 3, "Disabled" mode 2.
  r.mode = forwarding_word(same_text(value, "Enabled") ? kForwardingVepa : kForwardingVeb);
  const CommandResult sent = vexo::adapter::send(a, ioctl_set_hsw_config, &r);
  return sent.ok() ? 0 : 1;
}

}  // namespace

extern "C" {

u32 handle_VEPAState(hm_node* property, char* buffer, u32 op) {
  if (!property || !buffer) return 1;
  if (vm_flag) return vexo::port::refuse_on_vf(buffer);
  // The function is the property's parent and the controller the function's. Both levels are
  // checked here, as read_vepa and write_vepa use the function without a test.
  hm_node* controller = property->parent ? property->parent->parent : nullptr;
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  if (without_vepa(type)) {
    // Writing back the value it holds (a restore does) configures nothing.
    if (op == PROP_OP_SET && same_text(vexo::final_target(property)->u.prop->val, buffer)) return 0;
    if (op == PROP_OP_SET) return vexo::fail(Status::VepaNotSupported);
    // A read succeeds here with "N/A" and sends no command, unlike the firmware's own refusal in
    // read_vepa, which returns 1.
    std::snprintf(buffer, 256, "%s", "N/A");
    return 0;
  }
  if (op == PROP_OP_SET) return write_vepa(property, buffer);
  return read_vepa(property, buffer);
}

}  // extern "C"

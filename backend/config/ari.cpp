// The ARI maximum PCI function number of the configured profile: the one
// after the next reboot, the one the initial program load supports, and
// whether it may be changed (SetMaxFunctionNumber looks at the last).
#include <cstdio>
#include <optional>

#include "backend/adapter/addressing.h"
#include "backend/config/nic_attribute_handlers.h"
#include "backend/config/profile_access.h"
#include "backend/port/port_common.h"
#include "transport/commands.h"

using namespace vexo::profile;

namespace {

// Compared with the status of the command, so that firmware which does not know it yields "N/A"
// and not an error.
constexpr u32 kNotKnownHere = vexo::status_code(Status::UnknownCommand);

enum class AriValue { Next, Ipl, Settable };

// Answers one of the three values from a single ari_settings record. Types without the setting get
// "N/A" before any command is sent; the others get the text of the field that `which` selects.
u32 ari_property(hm_node* property, char* buffer, AriValue which) {
  if (!property || !buffer) return 1;
  if (vm_flag) return vexo::port::refuse_on_vf(buffer);
  hm_node* configured = property->parent;
  // The property's group stands two levels below the controller; a shorter chain ends in 1.
  hm_node* controller = ancestor(configured, 2);
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  if (type == SW_TYPE_SW2 || type == SW_TYPE_SW3 || type == SW_TYPE_VELKOR)
    return answer_value(configured, property->name, "N/A", buffer) != 0;
  std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  // Only domain and port are overwritten; the rest of the address stays as controller_address gave
  // it.
  a->domain = a->port = 0;
  ari_settings r{};
  const CommandResult got = send(*a, ioctl_get_ari_settings, &r);
  // Tested before the status, since after a rebuild `configured` and `property` belong to the old
  // tree and must not be written.
  if (got.rebuilt) return 1;
  if (got.status == kNotKnownHere) return answer_value(configured, property->name, "N/A", buffer) != 0;
  if (got.status != 0) return fail(Status::AriSettingsFailed);
  pdebug(kBackend, 5, "%s:next_max_pf_id = %d max_pf_id = %d active_max_pf_id = %d cari = %d\n", "ari_property",
         r.next_max_pf_id, r.max_pf_id, r.active_max_pf_id, (r.flags & kAriSettable) ? 1 : 0);
  // Sixteen bytes hold the longest int, "-2147483648", which takes 11 characters and the NUL.
  char text[16];
  switch (which) {
    case AriValue::Next: std::snprintf(text, sizeof text, "%d", r.next_max_pf_id); break;
    case AriValue::Ipl: std::snprintf(text, sizeof text, "%d", r.max_pf_id); break;
    case AriValue::Settable: std::snprintf(text, sizeof text, "%s", (r.flags & kAriSettable) ? "Yes" : "No"); break;
  }
  return answer_value(configured, property->name, text, buffer) != 0;
}

}  // namespace

extern "C" {

// The three handlers differ only in the AriValue they pass. Nothing is kept between them, so
// reading all three properties sends the command three times.
u32 handle_MaxFunctionNumber(hm_node* property, char* buffer, u32) {
  return ari_property(property, buffer, AriValue::Next);
}
u32 handle_IPLMaxFunctionNumber(hm_node* property, char* buffer, u32) {
  return ari_property(property, buffer, AriValue::Ipl);
}
u32 handle_SettableMaxFunctionNumber(hm_node* property, char* buffer, u32) {
  return ari_property(property, buffer, AriValue::Settable);
}

}  // extern "C"

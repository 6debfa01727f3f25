// The actions that choose the profile or the number of PCI functions the
// adapter runs after its next reboot; each rebuilds the configured profile
// from the firmware afterwards (which also discards unsaved edits).
#include <cstdlib>
#include <string_view>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/config_handlers.h"
#include "backend/config/profile_access.h"
#include "backend/config/profile_loaders.h"
#include "transport/commands.h"

using namespace vexo::profile;

namespace {

constexpr u32 kLargestProfileId = 255;  // the request carries one byte

// Sends set active profile; 281 when the firmware refuses it.
u32 set_active_profile(hm_node* controller, select_id_request request) {
  std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  a->domain = a->port = 0;  // the action node's: under no function or port
  const CommandResult r = send(*a, ioctl_set_active_profile, &request);
  if (r.rebuilt) return 1;
  if (r.status != 0) return fail(Status::SetActiveProfileFailed);
  return 0;
}

// A decimal parameter, or -1 when the text is not one.
long decimal(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  return end == text || *end != 0 ? -1 : v;
}

}  // namespace

extern "C" {

u32 do_SetProfileId(hm_node* group, hm_node*, char params[6][256]) {
  hm_node* controller = vexo::adapter::controller_of(group);
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_SW2 || type == SW_TYPE_SW3 || type == SW_TYPE_VELKOR || type == SW_TYPE_LOOKUP_FAILED) {
    set_status(Status::Ok);  // a failed type lookup leaves no status here
    return 1;
  }
  if (!vexo::adapter::child_group(group, "ConfiguredProfile")) return 1;
  const long id = decimal(params[0]);
  if (id < 1 || id > static_cast<long>(kLargestProfileId))
    return fail(Status::ProfileIdOutOfRange);
  select_id_request r{};
  r.id = static_cast<u8>(id);
  if (set_active_profile(controller, r) != 0) return 1;
  if (reload_configured_profile(controller) != 0) return 1;
  set_status(Status::ProfileConfigured);
  return 0;
}

u32 do_SetFactoryDefaults(hm_node* group, hm_node*, char[6][256]) {
  hm_node* controller = vexo::adapter::controller_of(group);
  if (!controller || legacy_generation(controller)) return 1;
  if (vm_flag) return fail(Status::VirtualFunctionUnsupported);
  if (get_sw_type(controller) != SW_TYPE_TARQUEL) return fail(Status::FactoryProfileNotSupported);
  select_id_request r{};
  r.flags = kFactoryDefault;
  if (set_active_profile(controller, r) != 0) return 1;
  return reload_configured_profile(controller);
}

u32 do_SetMaxFunctionNumber(hm_node* group, hm_node*, char params[6][256]) {
  if (vm_flag) return fail(Status::VirtualFunctionUnsupported);
  hm_node* management = group ? group->parent : nullptr;
  hm_node* controller = management ? management->parent : nullptr;
  if (!controller || controller->kind != NODE_GROUP || legacy_generation(controller)) return 1;
  // The value its handler stored when a client last read it (built "No").
  hm_node* settable = vexo::final_target(internal_get_node(group, "SettableMaxFunctionNumber", NODE_PROPERTY));
  if (!settable || vexo::adapter::same_text(settable->u.prop->val, "No"))
    return fail(Status::MaxFunctionNumberNotSupported);
  const std::string_view given = params[0];
  select_id_request r{};
  if (given.empty()) {
    r.flags = kFactoryDefault;
  } else {
    const long value = decimal(params[0]);
    if (value != 7 && value != 15) return fail(Status::InvalidValueTitleCase);
    r.id = static_cast<u8>(value);
  }
  std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  a->domain = a->port = 0;
  const CommandResult sent = send(*a, ioctl_set_ari_settings, &r);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return fail(Status::AriSettingsFailed);
  if (reload_configured_profile(controller) != 0) return 1;
  set_status(Status::ProfileConfigured);
  return 0;
}

}  // extern "C"

// Link reconfiguration: the link configuration in use, the one for the next
// boot and every one the firmware offers, and the actions that choose it.
#include <algorithm>
#include <cstdlib>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/config/config_handlers.h"
#include "backend/config/profile_access.h"
#include "backend/config/profile_loaders.h"
#include "hierarchy/builders.h"
#include "transport/commands.h"

using namespace vexo::profile;

namespace {

// An id of 0 is shown as N/A, so 0 stands for no configuration; any other id is written in
// decimal.
void set_id(hm_node* group, const char* name, u8 id) {
  if (id == 0)
    set_prop_val(group, name, "%s", "N/A");
  else
    set_prop_val(group, name, "%d", id);
}

// Sends set link reconfiguration with the request, then rebuilds the
// configured profile.
u32 set_link(hm_node* group, const select_id_request& request) {
  // Both actions below end here, so the virtual function and generation checks are made in this
  // one place, before any address is built.
  hm_node* controller = vexo::adapter::controller_of(group);
  if (vm_flag) return fail(Status::VirtualFunctionUnsupported);
  if (!controller || legacy_generation(controller)) return fail(Status::LinkReconfigNotSupported);
  std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  // The request arrives const and send takes a plain pointer, so a local copy goes to the
  // firmware.
  select_id_request r = request;
  a->domain = a->port = 0;  // the action node's: under no function or port
  const CommandResult sent = send(*a, ioctl_set_link_reconfig, &r);
  if (sent.rebuilt) return 1;
  if (sent.status != 0) return fail(Status::SetLinkReconfigFailed);
  // Reached only once the firmware has accepted the request. The result of the reload becomes the
  // result of the action, so a failed reload is reported as a failure although the new link
  // configuration is already set.
  return reload_configured_profile(controller);
}

}  // namespace

extern "C" {

// Fills the two id properties and, unless ids_only is set, adds one LinkConfig group for each
// descriptor. A caller that only wants fresh ids must pass ids_only, or it goes on to initialize
// the LinkConfig groups as well.
u32 VEXO_get_link_reconfig_details(hm_node* controller, u8 ids_only) {
  hm_node* group = vexo::adapter::child_group(controller, "LinkReconfiguration");
  if (!group) return 1;
  // Legacy adapters get N/A for the active id and the call still returns 1, so a caller that wants
  // to succeed on them has to test the generation itself.
  if (legacy_generation(controller)) {
    set_prop_val(group, "ActiveLinkConfigID", "%s", "N/A");
    return 1;
  }
  const std::optional<Address> a = controller_address(controller);
  if (!a) return 1;
  vexo::adapter::FirmwareBuffer<link_reconfig> record;
  if (!record) return fail(Status::InsufficientBuffer);
  const CommandResult r = send(*a, ioctl_get_link_reconfig, record.get(), kLinkReconfigBytes);
  if (r.rebuilt) return 1;
  if (r.status != 0) return fail(Status::LinkReconfigFailed);
  set_id(group, "ActiveLinkConfigID", record->active_link_config_id);
  set_id(group, "ConfiguredLinkConfigID", record->next_link_config_id);
  if (ids_only) return 0;
  // The record holds 33 descriptors, whatever the count says.
  const i32 count = std::clamp<i32>(record->link_config_descriptor_count, 0, kLinkConfigSlots);
  // With the clamp, a reported count of 40 gives 33 passes (indexes 0 to 32) and a count of 0
  // gives none.
  for (i32 i = 0; i < count; ++i) {
    hm_node* config = initialize_LinkConfig(group, nullptr, nullptr, nullptr);
    if (!config) {
      pdebug(kBackend, 3, "%s:Failed to initialize link_config.\n", "VEXO_get_link_reconfig_details");
      return 1;
    }
    const link_config_descriptor& d = record->descriptors[i];
    const std::string_view text = vexo::adapter::field_text(d.description);
    set_prop_val(config, "LinkConfigID", "%d", d.link_config_id);
    // The description is a view that need not end in a NUL, so its length is passed as the
    // precision.
    set_prop_val(config, "LinkConfigDescription", "%.*s", static_cast<int>(text.size()), text.data());
  }
  return 0;
}

u32 handle_ConfiguredLinkConfigID(hm_node* property, char* buffer, u32) {
  hm_node* group = property->parent;
  hm_node* controller = vexo::adapter::controller_of(group);
  // Tested before the call because VEXO_get_link_reconfig_details returns 1 on this generation,
  // which would turn the N/A answer into an error.
  if (legacy_generation(controller)) {
    set_prop_val(group, "ConfiguredLinkConfigID", "%s", "N/A");
  } else {
    if (!send_call([&] { return VEXO_get_link_reconfig_details(controller, 1); }).ok()) return 1;
  }
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

u32 do_SetLinkConfigID(hm_node* group, hm_node*, char params[6][256]) {
  select_id_request r{};
  // The mask keeps the low eight bits to fit the u8: "12" gives 12 and "300" gives 44.
  r.id = static_cast<u8>(std::strtoul(params[0], nullptr, 10) & 0xFF);
  return set_link(group, r);
}

u32 do_SetLinkConfigFactoryDefaults(hm_node* group, hm_node*, char[6][256]) {
  // The id stays 0 here; the flag alone asks for the factory default.
  select_id_request r{};
  r.flags = kFactoryDefault;
  return set_link(group, r);
}

}  // extern "C"

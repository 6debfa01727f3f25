/*
 * Sends flash erase requests for a configuration region, and the factory profile request, to an
 * adapter function. The two erase actions take their address from the chosen group through
 * group_address and share erase_region; the factory reset takes the controller's first function
 * instead. In all three, the result's rebuilt mark is tested before its status, and a marked
 * result returns 1 without setting a status here. Both erase actions refuse to run while vm_flag
 * is set, before any command is built.
 */
#include "backend/maintenance/erase.h"

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/maintenance/function_address.h"
#include "transport/commands.h"
#include "transport/records/maintenance_records.h"
#include "transport/records/profile_records.h"

using vexo::Status;
using vexo::adapter::CommandAddress;
using vexo::adapter::CommandResult;

namespace {

// 55: the firmware asks for an immediate reboot.
const u32 kRebootAsked = vexo::status_code(Status::FirmwareUpdatedReboot);

// The function, domain, port and controller come from the group's own node; only the path is the
// caller's choice, because the NIC erase fixes it while the port erase reads it from the port.
CommandAddress group_address(hm_node* group, u32 path) {
  CommandAddress address;
  address.function_index = get_port_number(group);
  address.domain = static_cast<u8>(get_domain_id(group));
  address.port = static_cast<u8>(get_phba_port_number(group));
  address.controller = get_sw_instance(group);
  address.path = path;
  return address;
}

}  // namespace

namespace vexo::maintenance {

// The request starts zeroed, so fields other than operation and region go out as 0. The result is
// handed back untranslated, as each caller maps it to its own status.
CommandResult erase_region(const CommandAddress& address, u32 region) {
  erase_rom_request request{};
  request.operation = kFlashOpErase;
  request.region = region;
  return vexo::adapter::send(address, ioctl_erase_ROM, &request);
}

}  // namespace vexo::maintenance

using vexo::maintenance::erase_region;

extern "C" {

// Keeps 55 apart from 0 in the return value, so a direct caller can tell that a reboot was asked
// for; do_EraseNICConfiguration folds both into success.
u32 VEXO_EraseNICConfiguration(hm_node* group) {
  const CommandResult r = erase_region(group_address(group, VEXO_PROTO_NIC), kRegionNicConfig);
  if (r.rebuilt) return 1;
  if (r.status == 0) {
    vexo::set_status(Status::ConfigurationErased);
    return 0;
  }
  if (r.status == kRebootAsked) {
    vexo::set_status(Status::RebootImmediately);
    return kRebootAsked;
  }
  vexo::set_status(Status::NicEraseFailed);
  return r.status;
}

u32 do_EraseNICConfiguration(hm_node* group, hm_node*, char[6][256]) {
  if (vm_flag) return vexo::fail(Status::VirtualFunctionUnsupported);
  const u32 r = VEXO_EraseNICConfiguration(group);
  // 55 is not a failure of the action: it becomes 0, and the reboot notice set by
  // VEXO_EraseNICConfiguration remains as the status.
  return r == kRebootAsked ? 0 : r;
}

u32 do_ErasePortandDiscoveryConfiguration(hm_node* group, hm_node*, char[6][256]) {
  if (vm_flag) return vexo::fail(Status::VirtualFunctionUnsupported);
  const u32 path = get_port_bitmap(static_cast<u32>(get_sw_instance(group)),
                                   static_cast<u32>(get_phba_port_number(group)));
  // The port must be exactly iSCSI or exactly NIC, as this value becomes the command's path. Any
  // other value, a combination of the two included, returns 1 with nothing sent.
  if (path != VEXO_PROTO_ISCSI && path != VEXO_PROTO_NIC) return 1;
  const CommandResult r = erase_region(group_address(group, path), kRegionPortDiscovery);
  if (r.rebuilt) return 1;
  if (r.status == 0) {
    vexo::set_status(Status::ConfigurationErased);
    return 0;
  }
  vexo::set_status(Status::PortEraseFailed);
  return r.status;
}

u32 do_ResetFactoryDefaults(hm_node* controller, hm_node* action, char params[6][256]) {
  if (!controller || !action) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  // The type is checked before any address is looked up, so an SW2 or SW3 controller receives no
  // command.
  if (type == SW_TYPE_SW2 || type == SW_TYPE_SW3) return vexo::fail(Status::FactoryResetUnsupported);
  CommandAddress address;
  if (!vexo::maintenance::first_function_address(controller, controller, address)) {
    pdebug(kBackend, 3, "%s: failed to discover NIC/iSCSI nodes", "do_ResetFactoryDefaults");
    return 1;
  }
  factory_profile_request request{};
  unsigned long profile = 0;
  // A missing or empty first parameter selects all profiles. Otherwise the text must parse as a
  // decimal number, and a bad one ends the action before anything is sent.
  if (params && params[0][0]) {
    if (!vexo::maintenance::parse_decimal(params[0], profile)) return vexo::fail(Status::InvalidValue);
    // The id is sent as one byte, taken modulo 256: 7 goes out as 7, 258 as 2.
    request.profile_id = static_cast<u8>(profile % 256);
  } else {
    request.all_profiles = 1;
  }
  const CommandResult r = vexo::adapter::send(address, ioctl_set_factory_profile_config_v1, &request);
  if (r.rebuilt) return 1;
  if (r.status == kRebootAsked) {
    vexo::set_status(Status::RebootImmediately);
    return 0;
  }
  return vexo::fail(Status::FactoryResetFailed);
}

}  // extern "C"

// Erasing the NIC or port-and-discovery configuration region of the flash,
// and the factory profile reset; each takes effect after a reboot.
#pragma once

#include "backend/adapter/command.h"
#include "engine/hm.h"

extern "C" {
u32 do_EraseNICConfiguration(hm_node* group, hm_node* action, char params[6][256]);
// The NIC erase without the virtual-function check: 0, 55 (with the notice
// 239) or the command's result.
u32 VEXO_EraseNICConfiguration(hm_node* group);
u32 do_ErasePortandDiscoveryConfiguration(hm_node* group, hm_node* action, char params[6][256]);
u32 do_ResetFactoryDefaults(hm_node* controller, hm_node* action, char params[6][256]);
}

namespace vexo::maintenance {
// The erase request for one configuration region of the flash (regions in
// transport/records/maintenance_records.h), sent to address.
vexo::adapter::CommandResult erase_region(const vexo::adapter::CommandAddress& address, u32 region);
}  // namespace vexo::maintenance

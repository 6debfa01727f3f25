// The controller's UpgradeFlashROM action: firmware update from a UFI image
// (generations 2, 3 and Tarquel) or a Velkor firmware object file.
#pragma once

#include "engine/hm.h"

extern "C" {
// Action handler: parameter 0 is the file's path. 0 (with the reboot notice
// 55 where the firmware changed), or non-zero after setting the last status.
u32 do_UpgradeFlashROM(hm_node* group, hm_node* action, char params[6][256]);
}

namespace vexo::maintenance {
// Registers the handlers of firmware maintenance with the schema's registry.
void register_maintenance_handlers();
}  // namespace vexo::maintenance

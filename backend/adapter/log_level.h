// The log-level file "/scratch/Quorix/libvexo.conf" and the property
// ROOT/VEXODebugLevel that reads and writes it.
#pragma once

#include "engine/hm.h"

extern "C" {
u32 VEXO_set_debug_level(void);
u32 VEXO_get_debug_level(void);
// Reads the saved level, or saves the current one when there is no file.
u32 VEXO_update_loglevel(void);
u32 handle_VEXODebugLevel(hm_node* property, char* buffer, u32 op);
}

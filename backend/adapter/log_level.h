// The log-level file "/scratch/Quorix/libvexo.conf" and the property
// ROOT/VEXODebugLevel that reads and writes it.
#pragma once

#include "engine/hm.h"

extern "C" {
u32 VEXO_set_debug_level(void);
u32 VEXO_get_debug_level(void);
}

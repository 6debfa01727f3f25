// The boot mark of a session (its iSCSIBoot property).
#pragma once

#include "engine/hm.h"

extern "C" {
u32 handle_boot_session(hm_node* property, char* buffer, u32 op);
}

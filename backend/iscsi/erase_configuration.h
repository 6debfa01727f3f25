// Erasing the iSCSI configuration of a function, and all configuration of a
// controller; each takes effect after a reboot.
#pragma once

#include "engine/hm.h"

extern "C" {
u32 do_EraseConfiguration(hm_node* function, hm_node* action, char params[6][256]);
u32 do_EraseAllConfiguration(hm_node* controller, hm_node* action, char params[6][256]);
}

// The initiator's iSCSI name and alias: read from the firmware of the function
// read, written to every iSCSI function of every controller; and the check
// and lower-case form of an iSCSI name.
#pragma once

#include "engine/hm.h"

extern "C" {

// 0 and the lower-case name in out (224 bytes) when name passes the iSCSI
// name rules; 1 with status 30 when not.
u32 validateISCSIName(const char* name, char* out);
u32 get_name_params(u32 index, u8 domain, u8 port, hm_node* lhba);
u32 VEXO_set_initatorIQN_alias(hm_node* property, const char* value);
u32 handle_name_params(hm_node* property, char* buffer, u32 op);

}  // extern "C"

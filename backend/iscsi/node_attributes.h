// The node and portal attributes of the initiator, shown among the properties
// of a LogicalHBA's iSCSIStatistics group and read afresh from the firmware of
// its iSCSI function on every read.
#pragma once

#include "engine/hm.h"

extern "C" {

// Refreshes the seven node values; 0, or 1 (status 91 when the command failed).
u32 get_NodeAttr_Params(u32 function_index, u8 domain, u8 port, hm_node* lhba);
u32 handle_NodeAttr_properties(hm_node* property, char* buffer, u32 op);

}  // extern "C"

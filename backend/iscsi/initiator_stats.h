// The initiator's session and login counters of the iSCSIStatistics group of
// a LogicalHBA, read afresh from the firmware of its iSCSI function on every
// read: the instance statistics and the login statistics.
#pragma once

#include "engine/hm.h"

extern "C" {

// Readers: store every value of their record as cached values of
// iSCSIStatistics; 0, or 1 when the command or a store failed.
u32 get_intr_stats_Params(u32 function_index, u8 domain, u8 port, hm_node* lhba);
u32 get_login_stats_Params(u32 function_index, u8 domain, u8 port, hm_node* lhba);

// Property handlers (every request is answered as a read).
u32 handle_intrInstStat_properties(hm_node* property, char* buffer, u32 op);
u32 handle_intrLoginStat_properties(hm_node* property, char* buffer, u32 op);

}  // extern "C"

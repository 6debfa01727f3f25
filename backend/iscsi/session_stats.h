// The counters of one session (Session<n>/iSCSISessionStatistics), read
// afresh on every read from the session attributes the firmware gives for
// its active sessions, fifty sessions per request.
#pragma once

#include "engine/hm.h"

extern "C" {

// Refreshes the eight session values: 0, or the failing result (1 without a
// status when the firmware no longer lists the session).
u32 get_ssnAttr_Params(u32 function_index, u8 domain, u8 port, hm_node* session);
u32 handle_SsnAttr_properties(hm_node* property, char* buffer, u32 op);

}  // extern "C"

// Calls of the login, logout and target code into other iSCSI work: the LUN
// rebuild of a target (luns.cpp) and the boot-target TLV of the iSCSI flash
// region, which does nothing yet and succeeds, so the callers already run
// their whole road; the flash-region code replaces those definitions.
#pragma once

#include "engine/hm.h"
#include "transport/records/iscsi_login_records.h"

extern "C" {

// The target's LUN instances from the firmware; 90 when some session's LUNs
// could not be read. `rescan` (may be none) reads "1" when the host should
// rescan.
u32 get_all_luns(hm_node* target, u8 domain, u8 port, hm_node* rescan_action, char params[6][256], char* rescan);
u32 VEXO_add_boottarget_tlv(u32 function_index, u8 domain, u8 port, hm_node* session);
u32 VEXO_delete_boottarget_tlv(u32 function_index, u8 domain, u8 port, const session_params* session);

}  // extern "C"

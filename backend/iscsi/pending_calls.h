// Calls of the login, logout and target code into other iSCSI work: the LUN
// rebuild of a target (luns.cpp) and the boot-target TLV of the iSCSI flash
// region (flash_regions.h).
#pragma once

#include "backend/iscsi/flash_regions.h"
#include "engine/hm.h"
#include "transport/records/iscsi_login_records.h"

extern "C" {

// The target's LUN instances from the firmware; 90 when some session's LUNs
// could not be read. `rescan` (may be none) reads "1" when the host should
// rescan.
u32 get_all_luns(hm_node* target, u8 domain, u8 port, hm_node* rescan_action, char params[6][256], char* rescan);

}  // extern "C"

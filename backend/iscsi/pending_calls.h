// Calls of the login, logout, target and start-up code into other iSCSI
// work: the LUN rebuild of a target (luns.cpp), the boot-target TLV of the
// iSCSI flash region, and the start-up's rebuild of the route and ARP tables,
// which do nothing yet and succeed, so the callers already run their whole
// road; the flash-region and route code replace those definitions.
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

namespace vexo::iscsi {
// The start-up's rebuild of a function's RouteTableEntry and ARPTableEntry
// instances under `tcpip` from the firmware (no creating action): the first
// failing status, else 0. An empty step until the route and ARP tables land.
u32 restore_route_and_arp_tables(u32 function_index, u8 domain, u8 port, hm_node* tcpip);
}  // namespace vexo::iscsi

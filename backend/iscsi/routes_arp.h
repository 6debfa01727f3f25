// The static route table and the ARP table of an iSCSI function, mirrored as
// RouteTableEntry and ARPTableEntry instances under
// Network/TCPIPConfiguration, with their actions; and the ping of the
// TCPIPConfiguration group.
#pragma once

#include "engine/hm.h"

extern "C" {

// Rebuilds the RouteTableEntry instances of `tcpip` (a TCPIPConfiguration
// group) from the firmware's route table. Instances whose route is still
// there keep their instance numbers; new routes take the lowest free ones; no
// instance is persistent. 0 or 1 (status 16 or 100 when the fetch failed).
u32 get_routeEntry_attribs(u32 function_index, u8 domain, u8 port, hm_node* tcpip);

// Rebuilds the ARPTableEntry instances of `tcpip` whole from the firmware's
// ARP table. The first new instance records `creating_action` run on
// `creating_group` with `params` as its creating action (all three may be
// none: no instance is persistent); the others record none. 0 or 1 (status
// 16 or 97 when the fetch failed).
u32 get_Arp_Entry_attribs(u32 function_index, u8 domain, u8 port, hm_node* tcpip, hm_node* creating_group,
                          hm_node* creating_action, char params[6][256]);

// Deletes every static route of an iSCSIPhysicalHBA group through its
// RefreshRouteTableEntry and DeleteRouteTableEntry actions; 0 or 1.
u32 VEXO_delete_available_routes(hm_node* function);

u32 do_AddRouteTableEntry(hm_node* group, hm_node* action, char params[6][256]);
u32 do_DeleteRouteTableEntry(hm_node* group, hm_node* action, char params[6][256]);
u32 do_RefreshRouteTableEntry(hm_node* group, hm_node* action, char params[6][256]);
u32 do_AddARPTableEntry(hm_node* group, hm_node* action, char params[6][256]);
u32 do_DeleteARPTableEntry(hm_node* group, hm_node* action, char params[6][256]);
u32 do_RefreshARPTableEntry(hm_node* group, hm_node* action, char params[6][256]);
u32 do_Ping(hm_node* group, hm_node* action, char params[6][256]);

}  // extern "C"

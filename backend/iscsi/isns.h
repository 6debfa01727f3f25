// iSNS: the discovery parameters record of an iSCSI function, the iSNS
// group's iSNSEnabled and its iSNSServer instance, and the actions that
// configure a server, find one through DHCP and delete one.
#pragma once

#include "engine/hm.h"

extern "C" {

u32 get_all_isns(hm_node* function, u32 function_index, u8 domain, u8 port, hm_node* isns, hm_node* action,
                 char params[6][256]);
u32 group_iSNS(hm_node* isns);
u32 do_ConfigureiSNSServer(hm_node* isns, hm_node* action, char params[6][256]);
u32 do_DiscoveryiSNSThruDHCP(hm_node* isns, hm_node* action, char params[6][256]);
u32 do_DeleteiSNSServer(hm_node* isns, hm_node* action, char params[6][256]);
u32 get_discovery_params(u32 function_index, u8 domain, u8 port, hm_node* isns);
u32 handle_discoveryparams(hm_node* property, char* buffer, u32 op);
u32 get_initiator_name(hm_node* node, char* buffer, u32 lhba_instance);

}  // extern "C"

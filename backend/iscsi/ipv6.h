// IPv6 settings of the iSCSI function (the IPv6Configuration group): the
// link-local and routable addresses, the default IPv6 gateway and automatic
// assignment. ASIC types sw2 and sw3 have no IPv6.
#pragma once

#include "engine/hm.h"

extern "C" {

u32 VEXO_get_IPv6configuration_properties(u32 function_index, u8 domain, u8 port, u32 ip_type, char text[40],
                                          u32 which);
u32 VEXO_delete_IPv6Gateway(u32 function_index, u8 domain, u8 port, hm_node* ipv6);
u32 VEXO_delete_ipv6_address(hm_node* ipv6, const char* property, u32 ip_type, u32 function_index, u8 domain, u8 port,
                             u32 interface_id);

u32 handle_InitiatorLinkLocalAddress(hm_node* property, char* buffer, u32 op);
u32 handle_InitiatorRoutableAddress(hm_node* property, char* buffer, u32 op);
u32 handle_DefaultIPv6Gateway(hm_node* property, char* buffer, u32 op);
u32 do_ConfigureIPv6Address(hm_node* group, hm_node* action, char params[6][256]);
u32 do_AutoAssignEnable(hm_node* group, hm_node* action, char params[6][256]);
u32 do_AutoAssignDisable(hm_node* group, hm_node* action, char params[6][256]);
u32 do_DeleteDefaultIPv6Gateway(hm_node* group, hm_node* action, char params[6][256]);

}  // extern "C"

// The Ethernet side of an iSCSI function (Network/NICConfiguration): largest
// MTU, fastest port speed, current MAC address and logical link state; and
// the logical link state of a NIC function, read with the same query.
#pragma once

#include "engine/hm.h"

extern "C" {

// Kinds of get_logical_link_status.
enum : u32 { kLinkOfIscsiFunction = 1, kLinkOfNicFunction = 2 };

// Caches MaxMTUSize and PortMaxSpeed of a NICConfiguration group; 0 or 1
// (status 16 or 93).
u32 VEXO_get_iscsi_ntwk_params(u32 function_index, u8 domain, u8 port, hm_node* nic_config);
// Caches the function's current MAC address as MACAddress when `property` is
// named MACAddress, else as PermanentMACAddress; 0 or 1 (the query's status).
u32 VEXO_get_iscsi_ntwk_mac(u32 function_index, u8 domain, u8 port, hm_node* nic_config, hm_node* property);
// Caches LogicalLinkStatus ("Up" or "Down") of `group`: the NICConfiguration
// of an iSCSI function (kind 1) or a NICPhysicalHBA (kind 2); 0 or 1.
u32 get_logical_link_status(u32 function_index, u8 domain, u8 port, hm_node* group, u32 kind);

u32 handle_NICprop(hm_node* property, char* buffer, u32 op);
u32 handle_iSCSIPhysicalHBA_Network_NICConfiguration_MACAddress(hm_node* property, char* buffer, u32 op);
u32 handle_logical_link_status(hm_node* property, char* buffer, u32 op);
u32 handle_nic_logical_link_status(hm_node* property, char* buffer, u32 op);
u32 do_RefreshNICConfig(hm_node* group, hm_node* action, char params[6][256]);

}  // extern "C"

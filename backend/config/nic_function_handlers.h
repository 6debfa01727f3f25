// The property, action and refresh handlers of the NIC-function settings
// (MAC addresses, virtual functions, ...), bound by name
// (nic_function_handler_table.cpp).
#pragma once

#include "engine/hm.h"

extern "C" {

// MAC addresses.
u32 handle_NICPhysicalHBA_PermanentMACAddress(hm_node* property, char* buffer, u32 op);
u32 handle_iSCSIPhysicalHBA_Network_NICConfiguration_PermanentMACAddress(hm_node* property, char* buffer, u32 op);
u32 handle_NICPhysicalHBA_MACAddress(hm_node* property, char* buffer, u32 op);
u32 handle_VolatileMACAddress(hm_node* property, char* buffer, u32 op);

// Network boot and boot settings.
u32 handle_AdvancedMode(hm_node* property, char* buffer, u32 op);
u32 handle_iSCSIBIOSEnable(hm_node* property, char* buffer, u32 op);
u32 handle_AvailableNetworkBootMethods(hm_node* property, char* buffer, u32 op);
u32 handle_networkboot_config(hm_node* property, char* buffer, u32 op);
u32 handle_vlan_properties(hm_node* property, char* buffer, u32 op);
u32 do_SetNetworkBoot(hm_node* group, hm_node* action, char params[6][256]);
u32 do_NICPhysicalHBA_NetworkBootConfiguration_ConfigureVLAN(hm_node* group, hm_node* action, char params[6][256]);

// vNIC names and status.
u32 get_vnic_name(u32 index, u32 domain, u32 port, hm_node* vnic, u32 protocol);
u32 get_vnic_stats(u32 index, u32 domain, u32 port, hm_node* vnic, u32 protocol);
u32 handle_nic_vnic_name_props(hm_node* property, char* buffer, u32 op);
u32 handle_iscsi_vnic_name_props(hm_node* property, char* buffer, u32 op);
u32 handle_nic_vnic_stats(hm_node* property, char* buffer, u32 op);
u32 handle_iscsi_vnic_stats(hm_node* property, char* buffer, u32 op);

// Virtual functions.
u32 group_NICPhysicalHBA(hm_node* group);
u32 VEXO_get_vf_params(u32 index, u32 vf, char* out, const char* property_name);
u32 handle_niclogicalhba_txrate(hm_node* property, char* buffer, u32 op);
u32 handle_niclogicalhba_vlanid(hm_node* property, char* buffer, u32 op);
u32 handle_niclogicalhba_macaddress(hm_node* property, char* buffer, u32 op);
u32 handle_LinkStatus(hm_node* property, char* buffer, u32 op);

}  // extern "C"

namespace vexo::nicfn {
// Registers the table above with the schema's handler registry.
void register_nic_function_handlers();
}  // namespace vexo::nicfn

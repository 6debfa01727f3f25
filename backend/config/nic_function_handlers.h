// The property, action and refresh handlers of the NIC-function settings
// (MAC addresses, virtual functions, ...), bound by name
// (nic_function_handler_table.cpp).
#pragma once

#include "engine/hm.h"
#include "engine/vexo.h"

extern "C" {

// MAC addresses.
u32 handle_NICPhysicalHBA_PermanentMACAddress(hm_node* property, char* buffer, u32 op);
u32 handle_iSCSIPhysicalHBA_Network_NICConfiguration_PermanentMACAddress(hm_node* property, char* buffer, u32 op);
u32 handle_NICPhysicalHBA_MACAddress(hm_node* property, char* buffer, u32 op);
u32 handle_VolatileMACAddress(hm_node* property, char* buffer, u32 op);
u32 handle_ProfileManagement_ConfiguredProfile_Port_Function_MACAddress(hm_node* property, char* buffer, u32 op);

// Network boot and boot settings.
u32 handle_AdvancedMode(hm_node* property, char* buffer, u32 op);
// Reads answer "Yes" or "No"; a set takes "Yes" as on and any other text as off.
u32 handle_iSCSIBIOSEnable(hm_node* property, char* buffer, u32 op);
// Ignores op, so a set is answered like a read and changes nothing.
u32 handle_AvailableNetworkBootMethods(hm_node* property, char* buffer, u32 op);
// Bound for both the boot state and the boot method, told apart by the property's name. It ignores
// op too: changes go through do_SetNetworkBoot.
u32 handle_networkboot_config(hm_node* property, char* buffer, u32 op);
// Serves VLANId and VLANPriority from one command and also ignores op; ConfigureVLAN is the way to
// change them.
u32 handle_vlan_properties(hm_node* property, char* buffer, u32 op);
// params[0] is the state and params[1] the method, which must be given when the state is
// "Enabled". The array bound is not checked by the compiler, since the parameter is really a
// pointer to rows of 256 characters, so callers must supply the rows themselves.
u32 do_SetNetworkBoot(hm_node* group, hm_node* action, char params[6][256]);
// params[0] is the VLAN id and is required. params[1] is the priority and may be left out, in
// which case the cached VLANPriority is sent again.
u32 do_NICPhysicalHBA_NetworkBootConfiguration_ConfigureVLAN(hm_node* group, hm_node* action, char params[6][256]);

// vNIC names and status.
u32 get_vnic_name(u32 index, u32 domain, u32 port, hm_node* vnic, u32 protocol);
// Like get_vnic_name, this takes index, domain and port separately and has no row in the handler
// table; the bound entry points are the handle_ functions below.
u32 get_vnic_stats(u32 index, u32 domain, u32 port, hm_node* vnic, u32 protocol);
u32 handle_nic_vnic_name_props(hm_node* property, char* buffer, u32 op);
u32 handle_iscsi_vnic_name_props(hm_node* property, char* buffer, u32 op);
u32 handle_nic_vnic_stats(hm_node* property, char* buffer, u32 op);
u32 handle_iscsi_vnic_stats(hm_node* property, char* buffer, u32 op);

// Virtual functions.
u32 group_NICPhysicalHBA(hm_node* group);
// Called directly with a property name as text, not through the handler table.
u32 VEXO_get_vf_params(u32 index, u32 vf, char* out, const char* property_name);
u32 handle_niclogicalhba_txrate(hm_node* property, char* buffer, u32 op);
u32 handle_niclogicalhba_vlanid(hm_node* property, char* buffer, u32 op);
u32 handle_niclogicalhba_macaddress(hm_node* property, char* buffer, u32 op);
u32 handle_LinkStatus(hm_node* property, char* buffer, u32 op);

// Bandwidth soft caps (bandwidth.cpp) and QoS limits (qos.cpp).
u32 VEXO_get_bw_softcap(hm_node* target, hm_node* controller, u32 index, u32 domain, u32 port, u8 desc_type,
                        const char* function_number, hm_node* property, u32 protocol);
u32 handle_nic_bandwidth_softcap(hm_node* property, char* buffer, u32 op);
u32 handle_iscsi_bandwidth_softcap(hm_node* property, char* buffer, u32 op);
u32 VEXO_get_legacy_QOS(u32 index, hm_node* function);
VEXO_API u32 get_nicphba_params(u32 index, hm_node* function);
// Takes its address in parts, in the order index, domain, port. All three are u32, so swapped
// arguments still compile.
u32 get_qos_params(u32 index, u32 domain, u32 port, hm_node* qos);
u32 handle_MaxIosPerSecond(hm_node* property, char* buffer, u32 op);
u32 handle_MaxBytesPerSecond(hm_node* property, char* buffer, u32 op);

// NC-SI attributes (ncsi.cpp; VEXO_get_ncsi_attributes is declared with the start-up's loaders).
u32 set_ncsi_attributes(u32 index, u32 port, const char* name, hm_node* ncsi, u32 domain, const char* value);
u32 handle_get_ncsi_version(hm_node* property, char* buffer, u32 op);
u32 handle_ncsi_static_configuration(hm_node* property, char* buffer, u32 op);
u32 handle_ncsi_dynamic_configuration(hm_node* property, char* buffer, u32 op);

// Last-configured MAC address and the reset to the factory address (last_mac.cpp; no node binds them).
VEXO_API u32 VEXO_set_last_configured_mac(hm_node* function, hm_node* group, const char* mac, u32 protocol);
VEXO_API u32 VEXO_get_last_configured_mac(hm_node* function, hm_node* group, const char* ignored, u32 protocol);
VEXO_API u32 VEXO_set_legacy_last_configured_mac(hm_node* function, hm_node* group, const char* mac, u32 protocol);
VEXO_API u32 VEXO_get_legacy_last_configured_mac(hm_node* function, hm_node* group, const char* ignored, u32 protocol);
// The two resets have the shape of bound actions, yet they are reached only as exported functions,
// so their signatures matter to callers outside the registry.
VEXO_API u32 do_NICPhysicalHBA_ResetMACAddress(hm_node* group, hm_node* action, char params[6][256]);
VEXO_API u32 do_iSCSIPhysicalHBA_Network_NICConfiguration_ResetMACAddress(hm_node* group, hm_node* action,
                                                                 char params[6][256]);

}  // extern "C"

namespace vexo::nicfn {
// Registers the table above with the schema's handler registry.
void register_nic_function_handlers();
}  // namespace vexo::nicfn

// The NIC-function attributes the firmware keeps outside the profile
// descriptors: a port's flow control, the ARI maximum function number of the
// configured profile, the VEPA state and MTU of a NIC function and the IPv6
// state of an iSCSI function. Bound by name (nic_function_handler_table.cpp
// and config_handler_table.cpp).
#pragma once

#include "engine/hm.h"
#include "engine/vexo.h"

extern "C" {

// Flow control of a port group (TxFlowControl, RxFlowControl).
u32 handle_flow_control_properties(hm_node* property, char* buffer, u32 op);
// Sets TxFlowControl and RxFlowControl: "Enabled" for 1, "Disabled" otherwise.
u32 VEXO_update_flow_control_props(hm_node* port_group, u32 tx, u32 rx);
// Sends the port's current flow control again, with the NPAR flag of
// mc_type; the command's status.
u32 VEXO_reset_flow_control_properties(hm_node* port_group, const char* mc_type);

// ARI function numbers of ConfiguredProfile (reads only).
u32 handle_MaxFunctionNumber(hm_node* property, char* buffer, u32 op);
u32 handle_SettableMaxFunctionNumber(hm_node* property, char* buffer, u32 op);
u32 handle_IPLMaxFunctionNumber(hm_node* property, char* buffer, u32 op);

// VEPA state of a NIC function.
u32 handle_VEPAState(hm_node* property, char* buffer, u32 op);

// MTU of a NIC function, from the NIC driver (read only).
u32 handle_nic_MTUSize(hm_node* property, char* buffer, u32 op);

// IPv6 configuration state of an iSCSI function (read only).
u32 handle_IPv6State(hm_node* property, char* buffer, u32 op);

// Exported, and bound by no node:
// The CIM view of a NIC function's IP end point: each
// works on the group holding the property and that group's parent, and
// answers the property's cached value.
VEXO_API u32 handle_CIM_AddressOrigin(hm_node* property, char* buffer);
VEXO_API u32 handle_CIM_IPv6GateWay(hm_node* property, char* buffer);
VEXO_API u32 handle_CIM_GateWay(hm_node* property, char* buffer);
VEXO_API u32 handle_NICPhysicalHBA_CIM_SubnetMask(hm_node* property, char* buffer);
VEXO_API u32 handle_CIM_IPProtocolIfType(hm_node* property, char* buffer);
VEXO_API u32 handle_CIM_IPv6Address(hm_node* property, char* buffer);
VEXO_API u32 handle_CIM_IPv4Address(hm_node* property, char* buffer);
VEXO_API u32 handle_CIM_IPProtocolEndPointName(hm_node* property, char* buffer);

// Sets the switch type when the firmware configuration asks for it (bit 17
// of function_mode); 0 in every case.
VEXO_API u32 VEXO_update_switch_type(hm_node* controller, u32 index, u8 domain, u8 port);
// IfName of every NICPhysicalHBA with a node_handle, from the interface names
// the transport keeps; 0.
VEXO_API u32 update_nic_ifname(void);

}  // extern "C"

// The port backend's entry points: start-up loaders, identity updates, the
// property, action and refresh handlers bound by name, and the DCBX, QCN and
// LLDP operations they share.
#pragma once

#include "engine/hm.h"

extern "C" {

// Port discovery and identity.
u32 VEXO_get_port_discovery_config(hm_node* controller);
u32 VEXO_update_portname(u32 function_index, hm_node* port_group);
u32 VEXO_update_interfacetype(u32 function_index, hm_node* port_group);
u32 VEXO_update_speed_props(u32 function_index, hm_node* port_group);

// Port state, TX throttle, PHY, link, beacon.
u32 handle_PortState(hm_node* property, char* buffer, u32 op);
u32 handle_TXThrottle(hm_node* property, char* buffer, u32 op);
u32 handle_PHYType(hm_node* property, char* buffer, u32 op);
u32 handle_PhysicalLinkStatus(hm_node* property, char* buffer, u32 op);
u32 handle_BeaconState(hm_node* property, char* buffer, u32 op);
u32 do_Beacon(hm_node* port_group, hm_node* action, char params[6][256]);

// 10GBASE-T.
u32 handle_10baseT_nvpvalue(hm_node* property, char* buffer, u32 op);
u32 handle_over_temperature(hm_node* property, char* buffer, u32 op);
u32 handle_10GbaseT_properties(hm_node* property, char* buffer, u32 op);
u32 VEXO_update_10GbaseT_properties(hm_node* baset, const u32* words_v0, const u32* words_v1, u32 flag);

// DCBX configuration and feature variables.
u32 VEXO_get_feature_vars(u32 function_index, u32 port, u32 domain, hm_node* group, u32 controller_instance);
u32 VEXO_set_feature_vars(u32 function_index, u32 port, u32 domain, hm_node* property, const char* value,
                          u32 controller_instance);
u32 VEXO_get_operating_value(u32 function_index, u32 domain, u32 port, hm_node* group, u32* flag);
u32 handle_pfc_feature_vars(hm_node* property, char* buffer, u32 op);
u32 handle_pg_feature_vars(hm_node* property, char* buffer, u32 op);
u32 handle_pg15_membership(hm_node* property, char* buffer, u32 op);
u32 handle_app_feature_vars(hm_node* property, char* buffer, u32 op);
u32 handle_apptlv_feature_vars(hm_node* property, char* buffer, u32 op);
u32 handle_bwg_props(hm_node* property, char* buffer, u32 op);

// Priority groups and application TLVs.
u32 group_AdministratorTLVSetting(hm_node* group);
u32 group_PeerTLVSetting(hm_node* group);
u32 group_OperationalTLVSettings(hm_node* group);
u32 do_AddApplicationTLV(hm_node* group, hm_node* action, char params[6][256]);
u32 do_DeleteApplicationTLV(hm_node* group, hm_node* action, char params[6][256]);
u32 do_ConfigurePGSettings(hm_node* pg, hm_node* action, char params[6][256]);
u32 VEXO_get_dcbx_cfg_v0(hm_node* group, hm_node* action, char params[6][256], hm_node* instance, u8 bitmap, u32 oui,
                         u32 protocol, u32 add);

// QCN.
u32 handle_update_qcn_props(hm_node* property, char* buffer, u32 op);
u32 VEXO_get_QCN_props(u32 function_index, u32 port, u32 domain, hm_node* group, u32 controller_instance);
u32 VEXO_set_QCN_props(u32 function_index, u32 port, u32 domain, hm_node* property, const char* value,
                       u32 controller_instance);

// LLDP, DCBX mode, state and counters.
u32 get_lldp_props(u32 function_index, u32 port, u32 domain, hm_node* group);
u32 get_port_vars(u32 function_index, u32 port, u32 domain, hm_node* port_group);
u32 handle_LLDP_properties(hm_node* property, char* buffer, u32 op);
u32 handle_lldp_stats_props(hm_node* property, char* buffer, u32 op);
u32 handle_dcbx_port_vars(hm_node* property, char* buffer, u32 op);
u32 handle_dcbx_stats_props(hm_node* property, char* buffer, u32 op);
u32 handle_DCBXMode(hm_node* property, char* buffer, u32 op);
u32 handle_DCBXState(hm_node* property, char* buffer, u32 op);

}  // extern "C"

namespace vexo::port {
// Registers the handlers above with the schema's handler registry.
void register_port_handlers();
// Frees the handles of the port's ApplicationTLV instances (tear-down).
void free_port_handles(hm_node* controller);
}  // namespace vexo::port

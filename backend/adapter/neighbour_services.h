// Services of the other backends (iSCSI initiator, function and profile
// configuration, ports and diagnostics, adapter maintenance) that the start-up,
// the enumeration and the client attach and detach call. Until each backend
// lands they are kept in neighbour_services.cpp, where each does nothing.
#pragma once

#include "engine/hm.h"

extern "C" {

// Adapter maintenance (backend/maintenance/event_log.h, ext_trace.h).
u32 VEXO_get_all_eventlog(hm_node* controller);
u32 VEXO_extfat_modules(hm_node* controller);

// Function, profile and personality configuration.
u32 VEXO_get_ncsi_attributes(i32 function_index, i32 port, hm_node* ncsi, hm_node* served, u32 unused, u32 create);
u32 VEXO_update_current_personality(hm_node* controller);
u32 VEXO_update_fd_mac(u32 function_index, hm_node* function_group, u32 protocol);
u32 VEXO_get_nic_logicalhba(hm_node* nic_function, u32 function_index, u32* count, u32 create);
u32 VEXO_get_multi_channels_info(u32 port, hm_node* port_group);

// Ports, data-center bridging and diagnostics.
u32 VEXO_get_port_discovery_config(hm_node* controller);
u32 VEXO_update_diagnostics_prop(hm_node* controller);
u32 VEXO_update_is_clear_counter(u32 function_index, hm_node* port_group);
u32 do_Beacon(hm_node* port_group, hm_node* action, char params[6][256]);
u32 do_ExitLoopBackMode(hm_node* diagnostics, hm_node* action, char params[6][256]);

// iSCSI initiator management.
u32 VEXO_refresh_backend_client_iscsi_targets(void);

}  // extern "C"

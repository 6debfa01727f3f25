// The port-speed handlers (SetPortSpeed, the configured speed, mode and cable
// length, the speeds of functions and the FCoE port values), registered
// beside the other port handlers.
#pragma once

#include "engine/hm.h"

extern "C" {
u32 do_SetPortSpeed(hm_node* port, hm_node* action, char params[6][256]);
u32 handle_get_link_speed_properties(hm_node* property, char* buffer, u32 op);
// The current speed of a function (NICPhysicalHBA, an iSCSI NICConfiguration)
// and the active port of an iSCSI function.
u32 handle_portspeed(hm_node* property, char* buffer, u32 op);
u32 get_portspeed(hm_node* group, u32 index, u32 domain, u32 port_number, u32 protocol, u32 type);
u32 handle_activeport(hm_node* property, char* buffer, u32 op);
// The FCoE world-wide port name and link speed of a port group.
u32 handle_FCoEWWPN(hm_node* property, char* buffer, u32 op);
u32 handle_FCoELinkSpeed(hm_node* property, char* buffer, u32 op);
}

namespace vexo::port {
void register_port_speed_handlers();
}  // namespace vexo::port

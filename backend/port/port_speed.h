// The port-speed handlers (SetPortSpeed and the configured speed, mode and
// cable length), registered beside the other port handlers.
#pragma once

#include "engine/hm.h"

extern "C" {
u32 do_SetPortSpeed(hm_node* port, hm_node* action, char params[6][256]);
u32 handle_get_link_speed_properties(hm_node* property, char* buffer, u32 op);
}

namespace vexo::port {
void register_port_speed_handlers();
}  // namespace vexo::port

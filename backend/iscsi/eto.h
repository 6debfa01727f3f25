// The extended time-out of a target: the ETO of its first session as the
// firmware keeps it, written into every session's configuration, and the
// controller's default for targets without sessions.
#pragma once

#include "engine/hm.h"

extern "C" {

u32 get_eto_prop(u32 function_index, u8 domain, u8 port, hm_node* target);
u32 set_eto_prop(u32 function_index, u8 domain, u8 port, hm_node* target, const char* eto, u32 session_handle);
u32 handle_Target_ETO(hm_node* property, char* buffer, u32 op);
u32 refresh_eto(hm_node* lhba, u8 domain, u8 port);
u32 VEXO_refresh_backend_client_iscsi_targets(void);

}  // extern "C"

namespace vexo::iscsi {
// The controller's default ETO (byte 92 of its attributes) as "%d" into out
// (256 bytes); 1 when the attributes cannot be read.
u32 default_eto(u32 function_index, u8 domain, u8 port, char* out);
}  // namespace vexo::iscsi

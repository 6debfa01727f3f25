// What undoes a login or an added target: the Logout action, the deletion of
// a target or one of its portals (refused while a session is logged in), the
// removal of a persistent login and the boot mark of a session.
#pragma once

#include "engine/hm.h"

extern "C" {

u32 do_Logout(hm_node* target, hm_node* action, char params[6][256]);
u32 do_DeleteTarget(hm_node* lhba, hm_node* action, char params[6][256]);
u32 do_DeleteTargetPortal(hm_node* target, hm_node* action, char params[6][256]);
u32 delete_persistent(u32 function_index, u8 domain, u8 port, hm_node* target, const char* target_name,
                      const char* address, const char* port_text, u32 qualifier, const char* initiator_name,
                      u32 keep_line);
// Mode 0 all sessions of the target, 1 those to `portal`.
u32 VEXO_check_session_status(hm_node* target, const char* target_name, u32 function_index, u32* active,
                              hm_node* addressing, hm_node* portal, u32 mode);
u32 VEXO_configure_boot_target(hm_node* session, u32 flags, const char* value, u32 function_index, u8 domain,
                               u8 port);

}  // extern "C"

namespace vexo::iscsi {
// A closed boot session loses its boot mark (and on Tarquel its boot TLV)
// before its persistent entry goes; 0 done.
u32 remove_boot_mark(hm_node* session, u32 type, u32 index, u8 domain, u8 port);
}  // namespace vexo::iscsi

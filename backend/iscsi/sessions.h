// The firmware's sessions mirrored as Session instances under their Target,
// each with its one Connection: the refresh from the active session list, the
// login values and negotiated values, the attributes of a session and the
// handlers that refresh them when read.
#pragma once

#include <string>

#include "engine/hm.h"
#include "transport/records/iscsi_login_records.h"

extern "C" {

// With a Target only that target's sessions; scratch: six 256-byte slots.
u32 get_all_sessions(hm_node* lhba, u32 function_index, u8 domain, u8 port, hm_node* target, void* unused,
                     char scratch[6][256]);
u32 VEXO_check_for_duplicate_session(hm_node* target, u32 function_index, u8 domain, u8 port, char scratch[6][256],
                                     u32* found, hm_node** session, hm_node** connection);
hm_node* setup_session(hm_node* target, u32 function_index, u32 session_handle, const char* boot,
                       const login_session_options* negotiated, hm_node* persist_parent, hm_node* action,
                       char params[6][256], const char* portal_group_tag);
hm_node* setup_connection(hm_node* session, u32 connection_id, const login_connection_options* negotiated,
                          hm_node* persist_parent, hm_node* action, char params[6][256]);
u32 set_session_login_options(hm_node* group, const login_session_options* options);
u32 set_connection_login_options(hm_node* group, const login_connection_options* options);
u32 setup_initiator_target_loginopts(hm_node* owner, const login_connection_options* options);
u32 get_session_attribs(u32 function_index, u8 domain, u8 port, hm_node* session);
u32 VEXO_update_connection_props(const session_params* record, hm_node* session);

u32 handle_session_properties(hm_node* property, char* buffer, u32 op);
u32 handle_connection_properties(hm_node* property, char* buffer, u32 op);
u32 group_Session(hm_node* group);
u32 group_LUN(hm_node* group);

}  // extern "C"

namespace vexo::iscsi {
// The SessionStatus text of a session's state bits.
const char* session_state_text(u32 state);
// "%02x%02x" of the qualifier bytes of an ISID.
std::string qualifier_text(const u8 isid[6]);
// Connection entries a session record holds: what it counts, at most one.
u32 connection_entries(const session_params& record);
}  // namespace vexo::iscsi

// The persistent-target record, the firmware's picture of one session and
// the persistent flag of a target's first session.
#pragma once

#include <span>

#include "engine/hm.h"
#include "transport/records/iscsi_login_records.h"

extern "C" {

// Fills a zeroed record for add-persistent-target. 0 or 1.
u32 VEXO_update_target_params(target_params* record, hm_node* lhba, hm_node* target, u16 qualifier,
                              const char* ip_address, const char* port, const char* boot,
                              const char* initiator_name, u32 eto);
// A heap record (vexo_dfree) of the session, or none (status 85).
session_params* VEXO_get_session_params(u32 session_handle, u32 function_index, u8 domain, u8 port);
// "True" or "False" into out (35 bytes) for the first session to the target.
u32 VEXO_get_tgt_persistent_val(hm_node* node, const char* target_name, char* out);

}  // extern "C"

namespace vexo::iscsi {
// The target address and port of a record: IPv6 when the text holds a ':'.
// 1 for an address or port text that is no address or port.
u32 fill_target_address(target_params& record, const char* ip_address, const char* port);
// The session handles of an active session list, as many as the firmware
// counted and the buffer holds.
std::span<const u32> active_sessions(std::span<const u8> list);
}  // namespace vexo::iscsi

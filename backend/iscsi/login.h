// The login of the initiator to a target portal: the Login action, the login
// engine that walks the CHAP and digest alternatives, and the persistent
// entry that makes a login come back after a restart.
#pragma once

#include <vector>

#include "engine/hm.h"
#include "transport/records/iscsi_login_records.h"

extern "C" {

u32 do_Login(hm_node* target, hm_node* action, char params[6][256]);
// Mode 1 a normal session (TargetLoginOptions of a Target), 0 a discovery
// session (SendTargetPortalLoginOptions of a SendTargetPortal).
u32 VEXO_esx_login(hm_node* addressing, hm_node* options, target_params* request, char params[6][256],
                   const char* initiator_name, u32 reuse, u32 mode);
// `options` none: the defaults from the target's TargetLoginOptions.
u32 make_session_persistent(hm_node* target, const char* address, const char* port, u16 qualifier,
                            const login_options* options, const char* boot, const char* initiator_name, u32 eto);

}  // extern "C"

namespace vexo::iscsi {
// The ordered "with" (1) / "without" (0) alternatives of a CHAPParam value
// (empty for a value that allows none) and of a HeaderParam or DataParam value.
std::vector<u32> chap_alternatives(const char* chap_param);
std::vector<u32> digest_alternatives(const char* digest_param);
}  // namespace vexo::iscsi

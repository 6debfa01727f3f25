// CHAP settings of the initiator, a SendTargets portal and a target: the
// ConfigureCHAP and DeleteCHAP actions of their Authentication groups, the
// secret rules, and the remaking of a target's closed sessions with new login
// values.
#pragma once

#include <string_view>

#include "engine/hm.h"
#include "engine/status_catalogue.h"

extern "C" {

u32 do_ConfigureCHAP(hm_node* authentication, hm_node* action, char params[6][256]);
u32 do_DeleteCHAP(hm_node* authentication, hm_node* action, char params[6][256]);
u32 VEXO_update_session_authentication(hm_node* target);

}  // extern "C"

namespace vexo::iscsi {
// The status of a secret that breaks the rules (text of 12 to 16 characters
// or "0x" and 24 to 32 hex digits, an even count); Ok for a good one.
vexo::Status secret_fault(std::string_view secret, bool initiator);
}  // namespace vexo::iscsi

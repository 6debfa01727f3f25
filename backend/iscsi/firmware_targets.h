// The firmware's own target list turned into Target and TargetPortal
// instances, the refresh of one target, and the login values of a target with
// their digest guards.
#pragma once

#include "engine/hm.h"

extern "C" {

// Kind 0: the firmware's static and persistent targets ("Static"); 1: the
// discovered ones ("Discovered").
u32 get_all_targets(hm_node* lhba, u32 function_index, u8 domain, u8 port, u32 kind, void* unused1, void* unused2,
                    char scratch[6][256]);
u32 group_Target(hm_node* target);
u32 handle_target_loginoptions(hm_node* property, char* buffer, u32 op);

}  // extern "C"

namespace vexo::iscsi {
// The digest guard of a login-option group: 0, or the status that refuses
// setting `property` to `value` (193, 194); 1 when the other value cannot be read.
u32 digest_guard(hm_node* group, const char* property, const char* value);
}  // namespace vexo::iscsi

// The alias a target announced: what its first session's attributes carry.
#pragma once

#include "engine/hm.h"

extern "C" {

// TargetAlias of a Target: a fresh read of the first session's
// SessionTargetAlias, or the empty text when the target has no session.
u32 handle_TargetAlias(hm_node* property, char* buffer, u32 op);

}  // extern "C"

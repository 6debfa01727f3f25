// Login options whose source of truth is the owner's saved line: the
// initiator's (intr_logopts.txt), a SendTargets portal's (savestp.txt) and a
// target's (savetgt.txt). Every get reloads the line into the cached values;
// every set passes the digest rules and rewrites the field first.
#pragma once

#include "engine/hm.h"

extern "C" {

u32 VEXO_get_initiator_loginoptions(hm_node* lhba, hm_node* options, hm_node* authentication);
u32 VEXO_get_stploginoptions(hm_node* portal, hm_node* options, hm_node* authentication);
u32 VEXO_get_target_loginoptions(hm_node* target, hm_node* options, hm_node* authentication);
u32 get_target_type(hm_node* target);

u32 handle_initiator_loginoptions(hm_node* property, char* buffer, u32 op);
u32 handle_stploginoptions(hm_node* property, char* buffer, u32 op);
u32 handle_authentication_initiator_loginoptions(hm_node* property, char* buffer, u32 op);
u32 handle_authentication_stploginoptions(hm_node* property, char* buffer, u32 op);
u32 handle_authentication_target_loginopts(hm_node* property, char* buffer, u32 op);
u32 handle_target_type(hm_node* property, char* buffer, u32 op);

}  // extern "C"

namespace vexo::iscsi {
// Writes the LogicalHBA's intr_logopts.txt line from the cached values when
// the file holds none, so a value set now survives a restart; 0 when a line
// is there.
u32 ensure_initiator_line(hm_node* lhba, hm_node* options);
}  // namespace vexo::iscsi

// The start-up population of every iSCSI function's LogicalHBA0: the
// configuration signature per controller, the initiator login options from
// intr_logopts.txt, the interface name, the network state from the firmware,
// and the saved targets and SendTargets portals.
#pragma once

#include "engine/hm.h"

extern "C" {

// Runs once per build of the tree; the start-up ignores its result.
u32 VEXO_set_lhba_prop(void);
u32 setup_iscsi(hm_node* lhba, const char* enabled, hm_node* persist_parent, hm_node* action, char params[6][256]);
u32 VEXO_set_ini_loginopts_prop(hm_node* lhba, char keys[3][35]);
u32 VEXO_set_target_loginopts_prop(char keys[3][35], hm_node* lhba);
u32 VEXO_set_stp_loginopts_prop(char keys[3][35], hm_node* lhba);
// Writes the signature 3 to the function; the command's status.
u32 VEXO_set_config_signature(u32 function_index, i32 controller_instance);

}  // extern "C"

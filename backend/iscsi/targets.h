// Static targets and their portals: the AddTarget and AddTargetPortal
// actions, the routines that create Target and TargetPortal instances for the
// whole iSCSI backend, and the lookups by name and address.
#pragma once

#include "engine/hm.h"

extern "C" {

u32 do_AddTarget(hm_node* lhba, hm_node* action, char params[6][256]);
u32 do_AddTargetPortal(hm_node* target, hm_node* action, char params[6][256]);
hm_node* setup_target(hm_node* lhba, const char* name, hm_node* persist_parent, hm_node* action, char params[6][256],
                      u32 discovered);
hm_node* setup_portal(hm_node* target, const char* address, const char* port, const char* tag, hm_node* persist_parent,
                      hm_node* action, char params[6][256]);
hm_node* find_target(hm_node* lhba, const char* name);
hm_node* find_target_portal(hm_node* target, const char* address, const char* port);
u32 validate_target_portal(hm_node* target, i32* instance, const char* address, const char* port);
hm_node* find_session(hm_node* target, const char* address, const char* port);
u32 check_for_stp_in_VEXO(hm_node* discovery, const char* address, const char* port);

}  // extern "C"

// SendTargets portals of a LogicalHBA: the AddSendTargetPortal and
// DeleteSendTargetPortal actions, the Discovery group's refresh from
// savestp.txt and the lookup of an instance by its number's text.
#pragma once

#include "engine/hm.h"

extern "C" {

u32 do_AddSendTargetPortal(hm_node* discovery, hm_node* action, char params[6][256]);
u32 do_DeleteSendTargetPortal(hm_node* discovery, hm_node* action, char params[6][256]);
u32 group_Discovery(hm_node* discovery);
// The child instance named kind followed by the text unchanged ("03" names
// none), found by display name ignoring case.
hm_node* get_selected_group_node(hm_node* parent, const char* kind, const char* instance);

}  // extern "C"

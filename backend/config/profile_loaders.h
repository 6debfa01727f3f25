// The loaders of a controller's profile subtree (called by the start-up per
// controller in this order, and again for the configured profile by every
// action that changes the saved configuration) and their parts.
#pragma once

#include "engine/hm.h"

extern "C" {

// Profile groups with their Protocol groups, from the firmware's profile list.
u32 VEXO_list_available_profiles(hm_node* controller);
u32 VEXO_get_profile_capacities(u32 profile_id, hm_node* profile, hm_node* controller);
// ActiveProfile and its ports and functions.
u32 VEXO_get_active_profiles(hm_node* controller);
// ConfiguredProfile, its ports and functions, and the controller's lines of the
// pending file. Callers that rebuild delete the Port groups first.
u32 VEXO_get_configured_profiles(hm_node* controller);
u32 VEXO_get_port_profile(hm_node* controller, hm_node* profile_group, u32 profile_id, u8 type, u32 max_function);
u32 VEXO_update_max_pf_count(hm_node* controller, hm_node* profile_group, hm_node* port, u32* max_pf_count);
// LinkReconfiguration with its LinkConfig groups; only the two ids with ids_only 1.
u32 VEXO_get_link_reconfig_details(hm_node* controller, u8 ids_only);

}  // extern "C"

namespace vexo::profile {
// Deletes the Port groups of ConfiguredProfile and loads it again: 0 or 1.
u32 reload_configured_profile(hm_node* controller);
}  // namespace vexo::profile

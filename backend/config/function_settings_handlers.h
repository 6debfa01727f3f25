// The handlers of a controller's personality, the SR-IOV state of its
// functions and the saving of the configured profile, bound by name
// (function_settings_handlers.cpp), and the readers and writers they share.
#pragma once

#include "engine/hm.h"
#include "engine/status_catalogue.h"

extern "C" {

// Personality.
u32 do_SetPersonality(hm_node* group, hm_node* action, char params[6][256]);
u32 handle_ConfiguredPersonality(hm_node* property, char* buffer, u32 op);
u32 VEXO_set_adapter_personality(u32 index, u8 domain, u8 port, hm_node* controller, const char* personality);
u32 VEXO_set_legacy_adapter_personality(u32 index, u8 domain, u8 port, hm_node* controller, const char* personality);
u32 VEXO_update_current_personality(hm_node* controller);
u32 VEXO_get_adapter_current_personality(u32 index, u8 domain, u8 port, hm_node* controller, hm_node* group);
u32 VEXO_get_legacy_adapter_current_personality(u32 index, u8 domain, u8 port, hm_node* controller, hm_node* group);

// SR-IOV state. `type` is the controller's get_sw_type.
u32 handle_NICPhysicalHBA_SRIOVState(hm_node* property, char* buffer, u32 op);
u32 handle_AProf_SRIOVState(hm_node* property, char* buffer, u32 op);
u32 handle_CProf_SRIOVState(hm_node* property, char* buffer, u32 op);
u32 VEXO_get_SRIOVState(u32 type, hm_node* node, u32 index, u8 domain, u8 port, hm_node* controller,
                        const char* function_number, u8 config, hm_node* target);
u32 VEXO_get_legacy_sriov_state(u32 type, hm_node* group, u32 index, u8 domain, u8 port, hm_node* controller);
u32 VEXO_set_SRIOVState(u32 type, hm_node* group, u32 index, u8 domain, u8 port, const char* value,
                        hm_node* controller);
u32 VEXO_set_sli_sriov_state(hm_node* controller, u16 number, const char* value, u32 index, u8 domain, u8 port,
                             u32 protocol);
u32 VEXO_conf_sriov_state(hm_node* controller, u16 number, const char* value);
u32 VEXO_set_legacy_sriov_state(u32 type, hm_node* group, u32 index, u8 domain, u8 port, const char* value,
                                hm_node* controller);

// Multichannel and channels.
u32 VEXO_get_multi_channels_info(u32 port_number, hm_node* port_group);
u32 VEXO_initialize_channels(u8 desc_type, const char* function_number, hm_node* management, const u8* descriptor);
u32 group_Stoneweaver_PortDiscoveryAndConfiguration_ChannelManagement(hm_node* group);
u32 VEXO_get_tqr_mc_type(hm_node* controller, hm_node* port_group, char* current, char* configured, char* reboot);
u32 handle_LogicalLinkState(hm_node* property, char* buffer, u32 op);
u32 handle_LPVID(hm_node* property, char* buffer, u32 op);
u32 handle_MinBandWidth(hm_node* property, char* buffer, u32 op);
u32 handle_MaxBandWidth(hm_node* property, char* buffer, u32 op);
u32 handle_channel_outer_vlan(hm_node* property, char* buffer, u32 op);
u32 handle_channel_vnic_name(hm_node* property, char* buffer, u32 op);
u32 do_ConfigureQoS(hm_node* channel, hm_node* action, char params[6][256]);
u32 do_ConfigureChannelManagement(hm_node* group, hm_node* action, char params[6][256]);

// Saving the configured profile.
u32 do_SaveProfile(hm_node* group, hm_node* action, char params[6][256]);

}  // extern "C"

namespace vexo::profile {
// A step after a change failed: the failure's status stands, not the
// success-and-reboot notice the change left.
void drop_notice(vexo::Status notice);
// Writes a channel's LogicalLinkState or (lpvid) LPVID as its handler does.
u32 write_channel_value(hm_node* property, const char* value, bool lpvid);
// Registers the handlers above with the schema's handler registry.
void register_function_settings_handlers();
}  // namespace vexo::profile

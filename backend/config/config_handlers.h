// The property and action handlers of the profile backend, bound by name
// (config_handler_table.cpp).
#pragma once

#include "engine/hm.h"

extern "C" {

// Link reconfiguration.
u32 handle_ConfiguredLinkConfigID(hm_node* property, char* buffer, u32 op);
u32 do_SetLinkConfigID(hm_node* group, hm_node* action, char params[6][256]);
u32 do_SetLinkConfigFactoryDefaults(hm_node* group, hm_node* action, char params[6][256]);

// Profile actions.
u32 do_SetProfileId(hm_node* group, hm_node* action, char params[6][256]);
u32 do_SetFactoryDefaults(hm_node* group, hm_node* action, char params[6][256]);
u32 do_SetMaxFunctionNumber(hm_node* group, hm_node* action, char params[6][256]);

// Configured profile and multichannel properties.
u32 handle_AvailableProtocols(hm_node* property, char* buffer, u32 op);
u32 handle_ConfiguredProfile_ProfileId(hm_node* property, char* buffer, u32 op);
u32 handle_ConfiguredProfile_Port_MCType(hm_node* property, char* buffer, u32 op);
u32 handle_ConfiguredProfile_Port_Function_Protocol(hm_node* property, char* buffer, u32 op);
u32 handle_SupportedMCTypes(hm_node* property, char* buffer, u32 op);
u32 handle_ChannelManagement_details(hm_node* property, char* buffer, u32 op);
u32 handle_MaxFunctionsPerPort(hm_node* property, char* buffer, u32 op);
u32 handle_RebootRequired(hm_node* property, char* buffer, u32 op);
u32 handle_IsRoCEEnabled(hm_node* property, char* buffer, u32 op);

}  // extern "C"

namespace vexo::profile {
// Registers the table above with the schema's handler registry.
void register_config_handlers();
}  // namespace vexo::profile

// The personality, SR-IOV and profile-saving handlers, registered by name
// with the schema's handler registry beside the profile handlers.
#include "backend/config/function_settings_handlers.h"

#include "hierarchy/registry.h"

namespace vexo::profile {
namespace {

// The table mixes three signatures: property handlers (property, buffer, op), do_ actions (group,
// action, params) and one group handler that takes just its group. The names are plain strings, so
// the compiler does not notice when a string and the function beside it disagree.
const vexo::handlers::Handler kFunctionSettingsHandlers[] = {
    {"do_SetPersonality", do_SetPersonality},
    {"handle_ConfiguredPersonality", handle_ConfiguredPersonality},
    {"handle_NICPhysicalHBA_SRIOVState", handle_NICPhysicalHBA_SRIOVState},
    {"handle_AProf_SRIOVState", handle_AProf_SRIOVState},
    {"handle_CProf_SRIOVState", handle_CProf_SRIOVState},
    {"group_Stoneweaver_PortDiscoveryAndConfiguration_ChannelManagement",
     group_Stoneweaver_PortDiscoveryAndConfiguration_ChannelManagement},
    {"handle_LogicalLinkState", handle_LogicalLinkState},
    {"handle_LPVID", handle_LPVID},
    {"handle_MinBandWidth", handle_MinBandWidth},
    {"handle_MaxBandWidth", handle_MaxBandWidth},
    {"handle_channel_outer_vlan", handle_channel_outer_vlan},
    {"do_ConfigureQoS", do_ConfigureQoS},
    {"do_ConfigureChannelManagement", do_ConfigureChannelManagement},
    {"do_SaveProfile", do_SaveProfile},
    {"handle_channel_vnic_name", handle_channel_vnic_name},
};

}  // namespace

// Passes the whole table, so a new row above is registered with no change here. The table has
// static storage and outlives the call.
void register_function_settings_handlers() { vexo::handlers::register_handlers(kFunctionSettingsHandlers); }

}  // namespace vexo::profile

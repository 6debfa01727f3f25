// The personality, SR-IOV and profile-saving handlers, registered by name
// with the schema's handler registry beside the profile handlers.
#include "backend/config/function_settings_handlers.h"

#include "hierarchy/registry.h"

namespace vexo::profile {
namespace {

const vexo::handlers::Handler kFunctionSettingsHandlers[] = {
    {"do_SetPersonality", do_SetPersonality},
    {"handle_ConfiguredPersonality", handle_ConfiguredPersonality},
    {"handle_NICPhysicalHBA_SRIOVState", handle_NICPhysicalHBA_SRIOVState},
    {"handle_AProf_SRIOVState", handle_AProf_SRIOVState},
    {"handle_CProf_SRIOVState", handle_CProf_SRIOVState},
};

}  // namespace

void register_function_settings_handlers() { vexo::handlers::register_handlers(kFunctionSettingsHandlers); }

}  // namespace vexo::profile

// The handlers this backend defines, registered by name with the schema's
// handler registry at every start-up, beside the adapter's.
#include "backend/config/config_handlers.h"
#include "backend/config/function_settings_handlers.h"
#include "backend/config/nic_attribute_handlers.h"
#include "hierarchy/registry.h"

namespace vexo::profile {
namespace {

// Each string repeats the name of its function, but the compiler doesn't check that: a misspelt
// string still builds and registers under the wrong name. Property handlers and actions share the
// table although their parameters differ. The array is static and constant, so its entries stay
// valid for the whole run.
const vexo::handlers::Handler kConfigHandlers[] = {
    {"handle_ConfiguredLinkConfigID", handle_ConfiguredLinkConfigID},
    {"do_SetLinkConfigID", do_SetLinkConfigID},
    {"do_SetLinkConfigFactoryDefaults", do_SetLinkConfigFactoryDefaults},
    {"do_SetProfileId", do_SetProfileId},
    {"do_SetFactoryDefaults", do_SetFactoryDefaults},
    {"do_SetMaxFunctionNumber", do_SetMaxFunctionNumber},
    {"handle_AvailableProtocols", handle_AvailableProtocols},
    {"handle_ConfiguredProfile_ProfileId", handle_ConfiguredProfile_ProfileId},
    {"handle_ConfiguredProfile_Port_MCType", handle_ConfiguredProfile_Port_MCType},
    {"handle_ConfiguredProfile_Port_Function_Protocol", handle_ConfiguredProfile_Port_Function_Protocol},
    {"handle_SupportedMCTypes", handle_SupportedMCTypes},
    {"handle_ChannelManagement_details", handle_ChannelManagement_details},
    {"handle_MaxFunctionsPerPort", handle_MaxFunctionsPerPort},
    {"handle_RebootRequired", handle_RebootRequired},
    {"handle_IsRoCEEnabled", handle_IsRoCEEnabled},
    {"handle_flow_control_properties", handle_flow_control_properties},
    {"handle_MaxFunctionNumber", handle_MaxFunctionNumber},
    {"handle_SettableMaxFunctionNumber", handle_SettableMaxFunctionNumber},
    {"handle_IPLMaxFunctionNumber", handle_IPLMaxFunctionNumber},
};

}  // namespace

// Registers in two steps: first the table above, then the handlers that the function settings code
// lists for itself. A new handler declared in config_handlers.h needs a row here, since its
// declaration alone registers nothing.
void register_config_handlers() {
  vexo::handlers::register_handlers(kConfigHandlers);
  register_function_settings_handlers();
}

}  // namespace vexo::profile

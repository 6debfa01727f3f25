// The property handlers this backend defines, registered by name with the
// schema's handler registry at every start-up.
#include "backend/adapter/additional_properties.h"
#include "backend/adapter/controller_properties.h"
#include "backend/adapter/log_level.h"
#include "backend/adapter/startup.h"
#include "hierarchy/registry.h"

namespace vexo::adapter {
namespace {

// Ties handler names to functions: each row pairs a string with the function of the same name, and
// register_adapter_handlers hands the whole table to the registry in one call. The strings are the
// keys the registry receives, so renaming a function here must leave its string alone unless
// whatever refers to that name changes too. A handler without a row is not registered by this
// code, even if it is declared in an included header.
const vexo::handlers::Handler kAdapterHandlers[] = {
    {"handle_VEXODebugLevel", handle_VEXODebugLevel},
    {"handle_sw_controller_properties", handle_sw_controller_properties},
    {"handle_sw_controller_additional_properties", handle_sw_controller_additional_properties},
    {"handle_ControllerStatus", handle_ControllerStatus},
    {"handle_sw_temperature", handle_sw_temperature},
    {"handle_FFVName", handle_FFVName},
    {"handle_PCIExpressLinkSpeed", handle_PCIExpressLinkSpeed},
    {"handle_PCIExpressBusWidth", handle_PCIExpressBusWidth},
    {"handle_EnabledCapabilities", handle_EnabledCapabilities},
    {"handle_Stoneweaver_NICPhysicalHBA_CIM_Capabilities", handle_Stoneweaver_NICPhysicalHBA_CIM_Capabilities},
    {"handle_LinkTechnology", handle_LinkTechnology},
    {"handle_ProtocolIfType", handle_ProtocolIfType},
    {"handle_MaxSupportedController", handle_MaxSupportedController},
    {"handle_ProtocolSupported", handle_ProtocolSupported},
    {"handle_ControllerType", handle_ControllerType},
    {"handle_PortControllerName", handle_PortControllerName},
    {"handle_iSCSIPhysicalHBA_LogicalHBA_Enabled", handle_iSCSIPhysicalHBA_LogicalHBA_Enabled},
};

}  // namespace

// The table has static storage, so pointers into it stay valid after this call.
void register_adapter_handlers() { vexo::handlers::register_handlers(kAdapterHandlers); }

}  // namespace vexo::adapter

// The NIC-function handlers, registered by name with the schema's handler
// registry at every start-up, beside the adapter's.
#include "backend/config/nic_attribute_handlers.h"
#include "backend/config/nic_function_handlers.h"
#include "hierarchy/registry.h"

namespace vexo::nicfn {
namespace {

// Each row ties the text name that the registry looks up to the function that serves it. The
// compiler does not compare the two, so renaming a function must leave the string as the schema
// spells it. Three shapes share the table: property handlers (property, buffer, op), do_ actions
// (group, action, params) and the group refresh group_NICPhysicalHBA, which takes the group alone.
// A new handler needs a declaration in one of the two included headers and a row here; helpers
// such as get_qos_params have no row because they take address parts instead of a bound property.
const vexo::handlers::Handler kNicFunctionHandlers[] = {
    {"handle_NICPhysicalHBA_PermanentMACAddress", handle_NICPhysicalHBA_PermanentMACAddress},
    {"handle_iSCSIPhysicalHBA_Network_NICConfiguration_PermanentMACAddress",
     handle_iSCSIPhysicalHBA_Network_NICConfiguration_PermanentMACAddress},
    {"handle_NICPhysicalHBA_MACAddress", handle_NICPhysicalHBA_MACAddress},
    {"handle_VolatileMACAddress", handle_VolatileMACAddress},
    {"handle_ProfileManagement_ConfiguredProfile_Port_Function_MACAddress",
     handle_ProfileManagement_ConfiguredProfile_Port_Function_MACAddress},
    {"handle_AdvancedMode", handle_AdvancedMode},
    {"handle_iSCSIBIOSEnable", handle_iSCSIBIOSEnable},
    {"handle_AvailableNetworkBootMethods", handle_AvailableNetworkBootMethods},
    {"handle_networkboot_config", handle_networkboot_config},
    {"handle_vlan_properties", handle_vlan_properties},
    {"do_SetNetworkBoot", do_SetNetworkBoot},
    {"do_NICPhysicalHBA_NetworkBootConfiguration_ConfigureVLAN",
     do_NICPhysicalHBA_NetworkBootConfiguration_ConfigureVLAN},
    {"handle_nic_vnic_name_props", handle_nic_vnic_name_props},
    {"handle_iscsi_vnic_name_props", handle_iscsi_vnic_name_props},
    {"handle_nic_vnic_stats", handle_nic_vnic_stats},
    {"handle_iscsi_vnic_stats", handle_iscsi_vnic_stats},
    {"group_NICPhysicalHBA", group_NICPhysicalHBA},
    {"handle_niclogicalhba_txrate", handle_niclogicalhba_txrate},
    {"handle_niclogicalhba_vlanid", handle_niclogicalhba_vlanid},
    {"handle_niclogicalhba_macaddress", handle_niclogicalhba_macaddress},
    {"handle_LinkStatus", handle_LinkStatus},
    {"handle_VEPAState", handle_VEPAState},
    {"handle_nic_MTUSize", handle_nic_MTUSize},
    {"handle_IPv6State", handle_IPv6State},
    {"handle_nic_bandwidth_softcap", handle_nic_bandwidth_softcap},
    {"handle_iscsi_bandwidth_softcap", handle_iscsi_bandwidth_softcap},
    {"handle_MaxIosPerSecond", handle_MaxIosPerSecond},
    {"handle_MaxBytesPerSecond", handle_MaxBytesPerSecond},
    {"handle_get_ncsi_version", handle_get_ncsi_version},
    {"handle_ncsi_static_configuration", handle_ncsi_static_configuration},
    {"handle_ncsi_dynamic_configuration", handle_ncsi_dynamic_configuration},
};

}  // namespace

// The table has static storage, so its rows stay valid for the whole run of the program after this
// call returns.
void register_nic_function_handlers() { vexo::handlers::register_handlers(kNicFunctionHandlers); }

}  // namespace vexo::nicfn

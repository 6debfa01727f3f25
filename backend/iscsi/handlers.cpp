// The handlers of the iSCSI backend, registered by name with the schema's
// handler registry at every start-up.
#include "backend/iscsi/handlers.h"

#include "backend/iscsi/boot_session.h"
#include "backend/iscsi/chap.h"
#include "backend/iscsi/discovery.h"
#include "backend/iscsi/erase_configuration.h"
#include "backend/iscsi/eto.h"
#include "backend/iscsi/firmware_targets.h"
#include "backend/iscsi/initiator_name.h"
#include "backend/iscsi/initiator_stats.h"
#include "backend/iscsi/interface.h"
#include "backend/iscsi/ipv6.h"
#include "backend/iscsi/isns.h"
#include "backend/iscsi/login.h"
#include "backend/iscsi/login_option_files.h"
#include "backend/iscsi/logout.h"
#include "backend/iscsi/node_attributes.h"
#include "backend/iscsi/sendtargets_portals.h"
#include "backend/iscsi/luns.h"
#include "backend/iscsi/nic_config.h"
#include "backend/iscsi/routes_arp.h"
#include "backend/iscsi/session_stats.h"
#include "backend/iscsi/sessions.h"
#include "backend/iscsi/target_alias.h"
#include "backend/iscsi/targets.h"
#include "hierarchy/registry.h"

namespace vexo::iscsi {
namespace {

// Each row pairs a name with the function of the same spelling, and the name is what the registry
// goes by. The compiler checks the function but not the string, so a misspelt name still builds
// and registers the function under a name nobody looks up. A new handler needs its header included
// above and a row here; renaming a function means changing both halves of its row, and the string
// has to stay as the schema has it. The order of the rows carries no meaning in this file. The
// array has static storage, so its rows and strings last as long as the program.
const vexo::handlers::Handler kIscsiHandlers[] = {
    {"handle_tcpip_properties", handle_tcpip_properties},
    {"handle_DefaultGateway", handle_DefaultGateway},
    {"do_ConfigureIPAddress", do_ConfigureIPAddress},
    {"do_DHCPEnable", do_DHCPEnable},
    {"do_DHCPDisable", do_DHCPDisable},
    {"do_DeleteDefaultGateway", do_DeleteDefaultGateway},
    {"do_ConfigureVLAN", do_ConfigureVLAN},
    {"do_VLANDisable", do_VLANDisable},
    {"handle_InitiatorLinkLocalAddress", handle_InitiatorLinkLocalAddress},
    {"handle_InitiatorRoutableAddress", handle_InitiatorRoutableAddress},
    {"handle_DefaultIPv6Gateway", handle_DefaultIPv6Gateway},
    {"do_ConfigureIPv6Address", do_ConfigureIPv6Address},
    {"do_AutoAssignEnable", do_AutoAssignEnable},
    {"do_AutoAssignDisable", do_AutoAssignDisable},
    {"do_DeleteDefaultIPv6Gateway", do_DeleteDefaultIPv6Gateway},
    {"do_AddTarget", do_AddTarget},
    {"do_AddTargetPortal", do_AddTargetPortal},
    {"do_Login", do_Login},
    {"do_Logout", do_Logout},
    {"do_DeleteTarget", do_DeleteTarget},
    {"do_DeleteTargetPortal", do_DeleteTargetPortal},
    {"group_Target", group_Target},
    {"group_Session", group_Session},
    {"group_LUN", group_LUN},
    {"handle_session_properties", handle_session_properties},
    {"handle_connection_properties", handle_connection_properties},
    {"handle_target_loginoptions", handle_target_loginoptions},
    {"handle_Target_ETO", handle_Target_ETO},
    {"do_AddSendTargetPortal", do_AddSendTargetPortal},
    {"do_DeleteSendTargetPortal", do_DeleteSendTargetPortal},
    {"group_Discovery", group_Discovery},
    {"do_DiscoverTargets", do_DiscoverTargets},
    {"do_RefreshAvailableTargets", do_RefreshAvailableTargets},
    {"do_ConfigureCHAP", do_ConfigureCHAP},
    {"do_DeleteCHAP", do_DeleteCHAP},
    {"handle_stploginoptions", handle_stploginoptions},
    {"handle_authentication_stploginoptions", handle_authentication_stploginoptions},
    {"handle_target_type", handle_target_type},
    {"handle_initiator_loginoptions", handle_initiator_loginoptions},
    {"handle_authentication_initiator_loginoptions", handle_authentication_initiator_loginoptions},
    {"handle_authentication_target_loginopts", handle_authentication_target_loginopts},
    {"group_iSNS", group_iSNS},
    {"do_ConfigureiSNSServer", do_ConfigureiSNSServer},
    {"do_DiscoveryiSNSThruDHCP", do_DiscoveryiSNSThruDHCP},
    {"do_DeleteiSNSServer", do_DeleteiSNSServer},
    {"handle_discoveryparams", handle_discoveryparams},
    {"handle_LUNNumber", handle_LUNNumber},
    {"handle_lun_block_size", handle_lun_block_size},
    {"handle_StdInquiry_properties", handle_StdInquiry_properties},
    {"do_ReScanLUNS", do_ReScanLUNS},
    {"do_StdInquiry", do_StdInquiry},
    {"do_SCSIWrite", do_SCSIWrite},
    {"handle_name_params", handle_name_params},
    {"do_AddRouteTableEntry", do_AddRouteTableEntry},
    {"do_DeleteRouteTableEntry", do_DeleteRouteTableEntry},
    {"do_RefreshRouteTableEntry", do_RefreshRouteTableEntry},
    {"do_AddARPTableEntry", do_AddARPTableEntry},
    {"do_DeleteARPTableEntry", do_DeleteARPTableEntry},
    {"do_RefreshARPTableEntry", do_RefreshARPTableEntry},
    {"do_Ping", do_Ping},
    {"handle_NICprop", handle_NICprop},
    {"handle_iSCSIPhysicalHBA_Network_NICConfiguration_MACAddress",
     handle_iSCSIPhysicalHBA_Network_NICConfiguration_MACAddress},
    {"handle_logical_link_status", handle_logical_link_status},
    {"handle_nic_logical_link_status", handle_nic_logical_link_status},
    {"do_RefreshNICConfig", do_RefreshNICConfig},
    {"handle_intrInstStat_properties", handle_intrInstStat_properties},
    {"handle_intrLoginStat_properties", handle_intrLoginStat_properties},
    {"handle_SsnAttr_properties", handle_SsnAttr_properties},
    {"handle_NodeAttr_properties", handle_NodeAttr_properties},
    {"handle_TargetAlias", handle_TargetAlias},
    {"handle_boot_session", handle_boot_session},
    {"do_EraseConfiguration", do_EraseConfiguration},
    {"do_EraseAllConfiguration", do_EraseAllConfiguration},
};

}  // namespace

// Hands over the whole array by name, so its length comes from its type and a new row needs no
// count changed beside it. The table sits in the unnamed namespace, which makes this function the
// one way to its rows from outside. Including the header alone registers nothing: code that builds
// a subtree without the normal start-up has to call this first if the subtree is to find iSCSI
// handlers by name.
void register_iscsi_handlers() { vexo::handlers::register_handlers(kIscsiHandlers); }

}  // namespace vexo::iscsi

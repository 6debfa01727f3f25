// The handlers of the port backend, registered by name with the schema's
// handler registry at every start-up.
#include "backend/adapter/prop_util.h"
#include "backend/port/diag_handlers.h"
#include "backend/port/port_handlers.h"
#include "backend/port/port_speed.h"
#include "backend/port/tlv_instances.h"
#include "hierarchy/registry.h"

namespace vexo::port {
namespace {

// The text of each entry is the name under which the registry knows the function beside it. The
// compiler does not compare the two, so a function renamed here must keep its text for as long as
// the schema uses that name, and a new handler needs a row here or a table of its own. The array
// has static storage, so pointers into it stay valid for the whole run.
const vexo::handlers::Handler kPortHandlers[] = {
    {"handle_PortState", handle_PortState},
    {"handle_TXThrottle", handle_TXThrottle},
    {"handle_PHYType", handle_PHYType},
    {"handle_PhysicalLinkStatus", handle_PhysicalLinkStatus},
    {"handle_BeaconState", handle_BeaconState},
    {"do_Beacon", do_Beacon},
    {"handle_10baseT_nvpvalue", handle_10baseT_nvpvalue},
    {"handle_over_temperature", handle_over_temperature},
    {"handle_10GbaseT_properties", handle_10GbaseT_properties},
    {"handle_pfc_feature_vars", handle_pfc_feature_vars},
    {"handle_pg_feature_vars", handle_pg_feature_vars},
    {"handle_pg15_membership", handle_pg15_membership},
    {"handle_app_feature_vars", handle_app_feature_vars},
    {"handle_apptlv_feature_vars", handle_apptlv_feature_vars},
    {"handle_bwg_props", handle_bwg_props},
    {"group_AdministratorTLVSetting", group_AdministratorTLVSetting},
    {"group_PeerTLVSetting", group_PeerTLVSetting},
    {"group_OperationalTLVSettings", group_OperationalTLVSettings},
    {"do_AddApplicationTLV", do_AddApplicationTLV},
    {"do_DeleteApplicationTLV", do_DeleteApplicationTLV},
    {"do_ConfigurePGSettings", do_ConfigurePGSettings},
    {"handle_update_qcn_props", handle_update_qcn_props},
    {"handle_LLDP_properties", handle_LLDP_properties},
    {"handle_lldp_stats_props", handle_lldp_stats_props},
    {"handle_dcbx_port_vars", handle_dcbx_port_vars},
    {"handle_dcbx_stats_props", handle_dcbx_stats_props},
    {"handle_DCBXMode", handle_DCBXMode},
    {"handle_DCBXState", handle_DCBXState},
    {"do_EnterLoopBackMode", do_EnterLoopBackMode},
    {"do_ExitLoopBackMode", do_ExitLoopBackMode},
    {"do_NetworkLoopBackTest", do_NetworkLoopBackTest},
    {"do_HostToDDRDMATest", do_HostToDDRDMATest},
    {"do_SelfTest", do_SelfTest},
    {"do_RunTDR", do_RunTDR},
    {"do_ClearCounters", do_ClearCounters},
    {"do_DumpTransceiverData", do_DumpTransceiverData},
    {"do_DumpNICPCIConfigRegion", do_DumpNICPCIConfigRegion},
    {"do_DumpiSCSIPCIConfigRegion", do_DumpiSCSIPCIConfigRegion},
};

}  // namespace

// The speed handlers are not in the table above, because they come with a registration function of
// their own; both calls are needed for the backend to be complete.
void register_port_handlers() {
  vexo::handlers::register_handlers(kPortHandlers);
  register_port_speed_handlers();
}

// Visits the controller's port groups and releases the TLV handles of each; returning true keeps
// the walk going to the next port. The ports are found through the tree, so this must run while
// their nodes still exist.
void free_port_handles(hm_node* controller) {
  vexo::adapter::for_each_instance(controller, "PortDiscoveryAndConfiguration", [](hm_node* port) {
    free_port_tlv_handles(port);
    return true;
  });
}

}  // namespace vexo::port

// Controller identity, version, status and capability properties, and the
// PCI, port and driver properties of a function group.
#pragma once

#include "engine/hm.h"
#include "transport/cntr_attribs.h"

extern "C" {

// Fills the ten identity, version, status and capability properties of a new
// controller group. 1 without writing when group or record is missing or the
// attributes are invalid; 1 when any write found no property.
u32 VEXO_update_cntr_attribs(hm_node* controller, const cntr_attribs* record, u32 attrs_invalid);
// Fills the PCI, port, iSCSI-limit and driver properties of a new function group.
u32 VEXO_update_driver_attribs(u32 function_index, hm_node* function_group, u32 protocol, const cntr_attribs* record,
                               u32 attrs_invalid);

u32 handle_sw_controller_properties(hm_node* property, char* buffer, u32 op);
u32 handle_ControllerStatus(hm_node* property, char* buffer, u32 op);
u32 handle_sw_temperature(hm_node* property, char* buffer, u32 op);
u32 handle_FFVName(hm_node* property, char* buffer, u32 op);
u32 handle_PCIExpressLinkSpeed(hm_node* property, char* buffer, u32 op);
u32 handle_PCIExpressBusWidth(hm_node* property, char* buffer, u32 op);
u32 handle_EnabledCapabilities(hm_node* property, char* buffer, u32 op);
u32 handle_Stoneweaver_NICPhysicalHBA_CIM_Capabilities(hm_node* property, char* buffer, u32 op);
u32 handle_LinkTechnology(hm_node* property, char* buffer, u32 op);
u32 handle_ProtocolIfType(hm_node* property, char* buffer, u32 op);
u32 handle_MaxSupportedController(hm_node* property, char* buffer, u32 op);
u32 handle_ProtocolSupported(hm_node* property, char* buffer, u32 op);
u32 handle_ControllerType(hm_node* property, char* buffer, u32 op);
u32 handle_PortControllerName(hm_node* property, char* buffer, u32 op);
u32 handle_iSCSIPhysicalHBA_LogicalHBA_Enabled(hm_node* property, char* buffer, u32 op);

}  // extern "C"

namespace vexo::adapter {
// FirmwareStatus text of the firmware status byte.
const char* firmware_status_text(u8 status);
// Capabilities text of the capability mask (names joined by commas; "Invalid" for bit 15).
void capabilities_text(u32 mask, char out[256]);
}  // namespace vexo::adapter

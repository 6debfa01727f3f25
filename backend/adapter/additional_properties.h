// Controller properties from commands other than the controller attributes:
// additional attributes (boot-image, UEFI and PHY versions, IPL file name),
// available personalities, OEM serial numbers, and each function's VPD dump.
#pragma once

#include "engine/hm.h"

extern "C" {
u32 VEXO_update_cntr_additional_attribs(hm_node* controller);
u32 VEXO_update_available_personalities(hm_node* controller);
u32 VEXO_update_oem_props(hm_node* controller);
u32 VEXO_update_vpd_data(hm_node* function_group, u32 function_index, u32 protocol);
u32 handle_sw_controller_additional_properties(hm_node* property, char* buffer, u32 op);
}

// FRU vital product data of a controller: two blocks read from the firmware
// into FRUVPDData0 to FRUVPDData10 of the FRUVPD group.
#pragma once

#include "engine/hm.h"

extern "C" {
u32 handle_fru_vpd_data(hm_node* property, char* buffer, u32 op);
u32 VEXO_read_FRU_VPD(u32 offset, u32 size, u32 block, hm_node* fru_vpd, hm_node* controller);
}

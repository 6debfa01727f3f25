// FRU vital product data of a controller: two blocks read from the firmware
// into FRUVPDData0 to FRUVPDData10 of the FRUVPD group; and a PCI function's
// own VPD into VPDData0 to VPDData8 of its VPD group.
#pragma once

#include "engine/hm.h"

extern "C" {
u32 handle_fru_vpd_data(hm_node* property, char* buffer, u32 op);
u32 VEXO_read_FRU_VPD(u32 offset, u32 size, u32 block, hm_node* fru_vpd, hm_node* controller);
// Reads the VPD of the function at (function_index, domain, port) on protocol
// (1 iSCSI, 2 NIC) into vpd, the function's VPD group; selector names what is
// read (on sw2 a NIC function's port number decides it): 0, 1, or the failing
// command's status. Velkor asks its own command first.
u32 get_vpd_data(i32 function_index, u8 domain, u8 port, hm_node* vpd, u32 protocol, u16 selector);
}

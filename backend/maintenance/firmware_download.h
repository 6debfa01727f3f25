// The firmware download of a general-purpose Linux host, through the NIC
// driver of a NIC function's interface (ethtool -f, or the flash_fw file).
#pragma once

#include "engine/hm.h"
#include "engine/vexo.h"

extern "C" {
// Flashes the firmware file at path through NIC function index's interface:
// 0, 1, or 318, 336, 337 for the firmware's refusals.
VEXO_API u32 VEXO_firmware_download(hm_node* controller_group, u32 index, u32 sw_type, const char* path);
}  // extern "C"

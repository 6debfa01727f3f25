// Host facts: local date and time with the offset from UTC, the host name and
// the ESX release.
#pragma once

#include "engine/hm.h"

using i16 = int16_t;

extern "C" {

// Local time of now (month 1-12, full year) and utc_bias = local time minus
// UTC in minutes. spare is not touched. Always 0.
u32 VEXO_get_system_time(u16* month, u16* year, u16* hour, u16* day, u16* second, u16* minute, void* spare,
                         i16* utc_bias);
// The host name into a buffer of 256 bytes. Always 0.
u32 VEXO_get_system_name(char* buf);
// name (256 bytes) "VMWare ESX Server" and the release from /etc/banner, else
// /etc/vmware-release; 1 when neither opens (outputs untouched).
u32 VEXO_get_os_info(u32* major, u32* minor, char* name);

}  // extern "C"

// MAC address texts: the one check every MAC address given to the library
// passes, and the two written forms (dashes for NIC and iSCSI functions,
// colons for virtual functions and NC-SI).
#pragma once

#include <string>

#include "engine/hm.h"

extern "C" {
// 1 when text is a MAC address (the six octets written to out), else 0 and
// out untouched. Only the first 17 characters count.
u32 validateMACAddress(const char* text, u8* out);
}

namespace vexo::nicfn {
std::string mac_dash(const u8* mac);
std::string mac_colon(const u8* mac);
}  // namespace vexo::nicfn

// Vital product data shown as hexadecimal text over numbered properties
// (VPDData0.., FRUVPDData0..): 127 bytes a property, two lower-case digits a
// byte; the last property takes the rest, cut at 255 characters.
#pragma once

#include <span>

#include "engine/hm.h"

namespace vexo::adapter {

inline constexpr u32 kVpdBytesPerProperty = 127;

// Sets prefix<first>..prefix<first + properties - 1> of group from bytes.
void write_vpd_text(hm_node* group, const char* prefix, u32 first, std::span<const u8> bytes, u32 properties);

}  // namespace vexo::adapter

// One-descriptor partial writes of the saved configuration: the request that
// carries a single changed descriptor, and the NIC fields such a write marks
// "keep the firmware's value".
#pragma once

#include <cstddef>
#include <cstring>

#include "transport/records/profile_records.h"

namespace vexo::profile {

// Marks the NIC descriptor's u16 fields at 8, 18, 20, 28, 32, 38, 60 and 62 as
// kept and names the link (bits 0-5).
inline void keep_nic_fields(u8* d, u8 link) {
  static constexpr size_t kKept[] = {8, 18, 20, 28, 32, 38, 60, 62};
  for (size_t at : kKept) std::memcpy(d + at, &kKeepU16, sizeof kKeepU16);
  d[offsetof(sli4_resc_desc_nic, link_number)] = link & 0x3F;
}

// Fills a zeroed kOneDescriptorWriteBytes request: count 1, the descriptor after the header.
inline void fill_one_descriptor_write(u8* request, const u8* descriptor) {
  request[offsetof(set_profile_config_header, desc_count)] = 1;
  std::memcpy(request + sizeof(set_profile_config_header), descriptor, kDescriptorBytes);
}

}  // namespace vexo::profile

#include "backend/adapter/vpd_text.h"

#include <algorithm>
#include <cstdio>

namespace vexo::adapter {

void write_vpd_text(hm_node* group, const char* prefix, u32 first, std::span<const u8> bytes, u32 properties) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (u32 k = 0; k < properties; ++k) {
    const size_t begin = std::min<size_t>(size_t{k} * kVpdBytesPerProperty, bytes.size());
    const size_t end =
        k + 1 == properties ? bytes.size() : std::min<size_t>(begin + kVpdBytesPerProperty, bytes.size());
    char hex[256];
    size_t used = 0;
    for (size_t i = begin; i < end && used < 255; ++i) {
      hex[used++] = kDigits[bytes[i] >> 4];
      if (used < 255) hex[used++] = kDigits[bytes[i] & 15];
    }
    hex[used] = 0;
    char name[32];
    std::snprintf(name, sizeof name, "%s%u", prefix, first + k);
    set_prop_val(group, name, "%s", hex);
  }
}

}  // namespace vexo::adapter

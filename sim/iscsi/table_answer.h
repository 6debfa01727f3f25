// The answer of a table fetch of the iSCSI area: a count at byte 0, then
// entries of a fixed stride from byte `first`.
#pragma once

#include <algorithm>
#include <cstring>

#include "sim/simulator.h"

namespace vexo::sim::iscsi_area {

// Writes the head (bytes 0 to `first` zero, then `count` at byte 0) and every
// entry the answer reports or holds, as far as the payload has room: each
// entry is zeroed, and entry k < held filled by fill(k, bytes). Bytes past
// the last of them stay as the library sent them; the payload is large (a
// route table is 64,000 bytes) and nothing there belongs to the answer. The
// caller has checked that the payload holds the head.
template <typename Count, typename Fill>
void answer_table(Command& c, size_t first, size_t stride, Count count, size_t held, Fill fill) {
  u8* out = c.payload.data();
  std::memset(out, 0, first);
  std::memcpy(out, &count, sizeof count);
  const size_t room = (c.payload.size() - first) / stride;
  const size_t reported = count > 0 ? static_cast<size_t>(count) : 0;
  const size_t entries = std::min(std::max(held, reported), room);
  for (size_t k = 0; k < entries; ++k) {
    u8* entry = out + first + k * stride;
    std::memset(entry, 0, stride);
    if (k < held) fill(k, entry);
  }
}

}  // namespace vexo::sim::iscsi_area

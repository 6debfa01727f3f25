/*
 * Walks the variable-length descriptors of a firmware answer and reports whether one has mode 0 or
 * 2; it stops at the announced count or at the end of the buffer.
 */
#include "backend/port/opg_walk.h"

#include <cstring>

#include "transport/records/dcb_records.h"

namespace vexo::port {

bool any_mode_without_operational_pg(std::span<const u8> answer) {
  if (answer.size() < kOpgDescriptorsAt) return false;
  u16 count = 0;
  std::memcpy(&count, answer.data(), sizeof count);
  size_t offset = kOpgDescriptorsAt;
  for (u16 i = 0; i < count; ++i) {
    if (offset + sizeof(opg_descriptor) > answer.size()) break;
    opg_descriptor d;
    std::memcpy(&d, answer.data() + offset, sizeof d);
    const u8 mode = d.mode & 7;
    if (mode == 0 || mode == 2) return true;
    if (d.length == 0) break;  // it would name itself again
    // The length counts from the descriptor's own start.
    offset += d.length;
  }
  return false;
}

}  // namespace vexo::port

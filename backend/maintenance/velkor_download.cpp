// Writing a firmware object file into the object "/prg".
#include <algorithm>
#include <cstring>

#include "backend/maintenance/velkor_objects.h"
#include "transport/commands.h"

namespace vexo::maintenance {

u32 flash_velkor_image(const FlashTarget& target, Bytes file) {
  if (file.empty()) return 1;
  vexo::adapter::FirmwareBuffer<write_object_request> buffer;
  if (!buffer) return 1;
  write_object_request* request = buffer.get();
  const u64 size = file.size();
  u64 offset = 0;
  for (;;) {
    std::memset(request, 0, sizeof *request);
    const u32 chunk = static_cast<u32>(std::min<u64>(size - offset, kObjectChunk));
    const bool last = offset + chunk == size;
    request->length = chunk | (last ? kObjectEndBit : 0);
    request->offset = static_cast<u32>(offset);
    std::memcpy(request->name, kFirmwareObject, sizeof kFirmwareObject);
    std::memcpy(request->data, file.data() + offset, chunk);
    const u32 r = target.send(ioctl_common_write_object_version1, request, static_cast<u16>(sizeof *request));
    if (target.rebuilt()) return 1;
    if (r != 0) {
      pdebug(kBackend, 3, "%s:write object failed with %u at offset %u\n", __func__, r, static_cast<u32>(offset));
      return 1;
    }
    const auto* answer = reinterpret_cast<const write_object_answer*>(buffer.get());
    const u32 taken = answer->taken;
    if (taken == 0) {
      pdebug(kBackend, 3, "%s:No data has been written\n", __func__);
      return 1;
    }
    // The firmware cannot take more than it was sent.
    if (taken > chunk) {
      pdebug(kBackend, 3, "%s:the firmware took %u bytes of a %u-byte chunk\n", __func__, taken, chunk);
      return 1;
    }
    offset += taken;
    if (offset == size) return answer->change_status ? 55 : 0;
    // Bytes not taken are sent again in the next chunk, from the advanced offset.
  }
}

}  // namespace vexo::maintenance

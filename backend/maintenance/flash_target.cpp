#include "backend/maintenance/flash_target.h"

#include <cstring>

#include "backend/maintenance/maintenance_status.h"
#include "backend/maintenance/owned_buffer.h"
#include "transport/driver_records.h"
#include "transport/mailbox.h"

namespace vexo::maintenance {

u32 FlashTarget::write(u32 optype, Bytes data, u32 offset_word, bool offset_flag) const {
  // The request: its header, the data and 4 trailing zero bytes.
  OwnedBuffer request(static_cast<u32>(sizeof(flash_write_header) + data.size() + 4));
  if (!request) return fail(kMemoryAllocationFailed);
  flash_write_header* h = request.as<flash_write_header>();
  h->operation = kFlashOpWriteLast;
  h->component_type = optype;
  h->length = static_cast<u32>(data.size());
  h->offset = offset_word;
  if (!data.empty()) std::memcpy(request.data() + sizeof *h, data.data(), data.size());
  return ioctl_upgrade_flash(index, request.as<u32>(), domain, port, protocol, offset_flag ? 1 : 0);
}

u32 FlashTarget::query(u32 optype, u32 flash_offset, u32* value) const {
  flash_component_query q{};
  q.operation = kFlashQueryOperation;
  q.optype = optype;
  q.length = 4;
  q.offset = flash_offset;
  u32 words[6];
  std::memcpy(words, &q, sizeof words);
  const u32 status = ioctl_get_flash_component_details(index, words, domain, port, protocol);
  if (status == 0 && value) {
    std::memcpy(&q, words, sizeof q);
    *value = q.value;
  }
  return status;
}

}  // namespace vexo::maintenance

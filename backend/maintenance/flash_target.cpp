/*
 * Builds the flash write and query requests and sends them to one command address, which target_of
 * fills in beforehand. Each command goes through run, which returns the status and separately
 * remembers a rebuild of the tree. Ask rebuilt() as well as the status before touching a node
 * again.
 */
#include "backend/maintenance/flash_target.h"

#include <cstring>

#include "backend/adapter/addressing.h"
#include "engine/status_catalogue.h"
#include "transport/device_nodes.h"
#include "transport/driver_records.h"
#include "transport/mailbox.h"

namespace vexo::maintenance {

using vexo::adapter::FirmwareBuffer;

u32 FlashTarget::write(u32 optype, Bytes data, u32 offset_word, bool offset_flag) const {
  // The request: its header, the data and 4 trailing zero bytes.
  FirmwareBuffer<u8> request(static_cast<u32>(sizeof(flash_write_header) + data.size() + 4));
  if (!request) return fail(Status::MemoryAllocationFailed);
  auto* h = reinterpret_cast<flash_write_header*>(request.get());
  h->operation = kFlashOpWriteLast;
  h->component_type = optype;
  // length counts the data alone: 1024 bytes of data give length 1024 in a buffer of the header
  // plus 1028.
  h->length = static_cast<u32>(data.size());
  h->offset = offset_word;
  if (!data.empty()) std::memcpy(request.get() + sizeof *h, data.data(), data.size());
  return run([&] {
    return ioctl_upgrade_flash(address.index(), reinterpret_cast<u32*>(request.get()), address.domain, address.port,
                               address.path, offset_flag ? 1 : 0);
  });
}

u32 FlashTarget::query(u32 optype, u32 flash_offset, u32* value) const {
  flash_component_query q{};
  q.operation = kFlashQueryOperation;
  q.optype = optype;
  q.length = 4;
  q.offset = flash_offset;
  u32 words[6];
  // The copies between q and words need flash_component_query to be exactly 24 bytes: a smaller
  // one would be overread here, a larger one would overread words below.
  std::memcpy(words, &q, sizeof words);
  const u32 status = run([&] {
    return ioctl_get_flash_component_details(address.index(), words, address.domain, address.port, address.path);
  });
  if (status == 0 && value) {
    std::memcpy(&q, words, sizeof q);
    *value = q.value;
  }
  return status;
}

u32 FlashTarget::controller_property(const char* name, char value[256]) const {
  // Cleared first and terminated afterwards, so value is a valid string even when the read fails.
  std::memset(value, 0, 256);
  const u32 r = run([&] { return internal_get_property(controller, name, value); });
  value[255] = 0;
  return r;
}

bool target_of(hm_node* controller, hm_node* action, FlashTarget* target) {
  const i32 index = vexo::adapter::function_index_of(vexo::adapter::first_function(controller));
  // Refused before the first assignment, so *target is unchanged on false.
  if (index < 1) return false;
  target->controller = controller;
  target->address.function_index = index;
  target->address.domain = vexo::adapter::domain_of(action);
  target->address.port = vexo::adapter::port_of(action);
  target->address.controller = get_sw_instance(controller);
  target->address.path = get_the_protocol(target->address.controller);
  return true;
}

}  // namespace vexo::maintenance

/*
 * Reads vital product data from the firmware and stores it as text in numbered properties of a
 * group node. The FRU handler fetches the blocks of the table in order and refills all their
 * properties before it answers for the one asked about. get_vpd_data fills a single function's
 * group, at an address whose parts the caller supplies. A rebuild of the tree under a command ends
 * the work, since the group nodes may then be gone.
 */
#include "backend/maintenance/fru_vpd.h"

#include <algorithm>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/adapter/vpd_text.h"
#include "backend/maintenance/function_address.h"
#include "transport/commands.h"
#include "transport/controller_records.h"
#include "transport/records/maintenance_log_records.h"

using vexo::Status;

namespace {

struct Block {
  u32 offset;
  u32 size;
  u32 first;       // first property number
  u32 properties;  // properties filled
};
// Bytes 0 to 1023 fill properties 0 to 8, bytes 1024 to 1279 fill 9 and 10. A row's first number
// must follow the last one of the row before, or texts overwrite each other.
constexpr Block kBlocks[] = {{0, 1024, 0, 9}, {1024, 256, 9, 2}};

}  // namespace

extern "C" {

u32 VEXO_read_FRU_VPD(u32 offset, u32 size, u32 block, hm_node* fru_vpd, hm_node* controller) {
  if (block >= std::size(kBlocks)) return 1;
  vexo::adapter::CommandAddress address;
  if (!vexo::maintenance::first_function_address(controller, vexo::adapter::first_function(controller), address))
    return 1;
  vexo::adapter::FirmwareBuffer<fru_vpd_request> request;
  if (!request) return vexo::fail(Status::MemoryAllocationFailed);
  // Capped at the structure's size, because the reply comes back into this same buffer.
  request->wanted = std::min<u32>(size, sizeof(fru_vpd_request));
  request->offset = offset;
  const auto r = vexo::adapter::send(address, ioctl_read_fruvpd_data, request.get(),
                                     static_cast<u16>(sizeof(fru_vpd_request)));
  // Checked ahead of the status: after a rebuild fru_vpd may point into the old tree, so it must
  // not be written even on status 0.
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, "%s: ioctl_read_fruvpd_data failed with status %u", "VEXO_read_FRU_VPD", r.status);
    return 1;
  }
  const Block& b = kBlocks[block];
  const u8* bytes = reinterpret_cast<const u8*>(request.get());
  vexo::adapter::write_vpd_text(fru_vpd, "FRUVPDData", b.first, {bytes, std::min<u32>(b.size, size)}, b.properties);
  return 0;
}

u32 handle_fru_vpd_data(hm_node* property, char* buffer, u32) {
  if (vm_flag) {
    vexo::maintenance::answer_text(buffer, "N/A");
    return vexo::fail(Status::VirtualFunctionUnsupported);
  }
  hm_node* fru_vpd = property->parent;
  hm_node* controller = vexo::maintenance::controller_above(fru_vpd);
  if (get_sw_type(controller) == SW_TYPE_LOOKUP_FAILED) return 1;
  // The loop reuses node pointers taken before the first read; they hold only while the generation
  // stays the same.
  const u32 generation = vexo::tree_generation;
  for (u32 k = 0; k < std::size(kBlocks); ++k) {
    if (VEXO_read_FRU_VPD(kBlocks[k].offset, kBlocks[k].size, k, fru_vpd, controller) != 0) {
      pdebug(kBackend, 3, "%s", k == 0 ? "Reading Block Zero Data Failed." : "Reading Block One Data Failed.");
      return 1;
    }
    if (vexo::tree_generation != generation) return 1;
  }
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

u32 get_vpd_data(i32 function_index, u8 domain, u8 port, hm_node* vpd, u32 protocol, u16 selector) {
  hm_node* function = vpd ? vpd->parent : nullptr;
  hm_node* controller = function ? function->parent : nullptr;
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  vexo::adapter::CommandAddress address;
  address.function_index = function_index;
  address.domain = domain;
  address.port = port;
  address.path = protocol;
  vexo::adapter::FirmwareBuffer<vpd_payload> buffer;
  if (!buffer) return vexo::fail(Status::MemoryAllocationFailed);
  auto fill = [&] {
    vexo::adapter::write_vpd_text(vpd, "VPDData", 0, {reinterpret_cast<const u8*>(buffer.get()), kVpdDataBytes}, 9);
    return 0u;
  };
  // A failed Velkor command is not final: the payload is zeroed, so nothing of that attempt stays
  // in it, and the general VPD command below is tried.
  if (type == SW_TYPE_VELKOR) {
    const auto r = vexo::adapter::send(address, ioctl_get_velkor_vpd_data, buffer.get(),
                                       static_cast<u16>(sizeof(vpd_payload)));
    if (r.rebuilt) return 1;
    if (r.status == 0) return fill();
    *buffer = vpd_payload{};
  }
  if (protocol == VEXO_PROTO_NIC) {
    // On sw2 the port picks the selector and the argument is ignored: port 0 gives 2, port 1 gives
    // 3, another port 0.
    buffer->selector = type != SW_TYPE_SW2 ? selector : port == 0 ? 2 : port == 1 ? 3 : 0;
  } else if (protocol == VEXO_PROTO_ISCSI) {
    buffer->selector = selector;
    buffer->iscsi = 1;
  }
  const auto r = vexo::adapter::send(address, ioctl_get_vpd_data, buffer.get(), static_cast<u16>(sizeof(vpd_payload)));
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, "%s: ioctl_get_vpd_data failed with status %u", "get_vpd_data", r.status);
    return r.status;
  }
  return fill();
}

}  // extern "C"

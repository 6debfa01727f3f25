#include "backend/maintenance/fru_vpd.h"

#include <algorithm>

#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/adapter/vpd_text.h"
#include "backend/maintenance/function_address.h"
#include "transport/commands.h"
#include "transport/records/maintenance_log_records.h"

using vexo::Status;

namespace {

struct Block {
  u32 offset;
  u32 size;
  u32 first;       // first property number
  u32 properties;  // properties filled
};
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
  request->wanted = std::min<u32>(size, sizeof(fru_vpd_request));
  request->offset = offset;
  const auto r = vexo::adapter::send(address, ioctl_read_fruvpd_data, request.get(),
                                     static_cast<u16>(sizeof(fru_vpd_request)));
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

}  // extern "C"

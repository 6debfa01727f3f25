/*
 * Offers profile reads to C-style callers. One function copies a whole answer into a block the
 * caller owns; the other issues the command itself, so it can return the firmware's own result
 * code, and filters the descriptors into two parallel arrays.
 */
#include "backend/config/profile_readers.h"

#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/config/descriptor_walk.h"
#include "backend/config/profile_access.h"
#include "transport/commands.h"
#include "transport/device_nodes.h"

using namespace vexo::profile;

namespace {
constexpr u32 kNotKnownHere = 213;
constexpr u32 kOlderForm = 288;
constexpr u32 kMaxStorageFunctions = 8;
}  // namespace

extern "C" {

profile_config_buffer* VEXO_get_profile(hm_node* controller, u8 config_type, u8 profile_id, u8 query) {
  // The rebuilt flag is not asked for, so a null result does not tell a rebuilt tree from a failed
  // read.
  std::optional<ProfileAnswer> answer = read_profile(controller, config_type, profile_id, query != 0);
  if (!answer) return nullptr;
  // The caller owns a block of its own (given back with vexo_dfree).
  u8* block = vexo_dmalloc(kProfileConfigBytes);
  if (!block) {
    fail(Status::MemoryAllocationFailed);
    return nullptr;
  }
  std::memcpy(block, answer->bytes.get(), kProfileConfigBytes);
  return reinterpret_cast<profile_config_buffer*>(block);
}

u32 VEXO_get_storage_functions(u32 index, u8 domain, u8 port, hm_node* controller, u32* count, u16 functions[8],
                               u8 protocols[8], u32 mode) {
  vexo::adapter::FirmwareBuffer<u8> block(kProfileConfigBytes);
  if (!block) return fail(Status::MemoryAllocationFailed);
  block.get()[1] = CONFIG_ACTIVE;
  const u32 r = ioctl_get_profile_config(index, block.get(), kProfileConfigBytes, domain, port,
                                         get_the_protocol(get_sw_instance(controller)));
  // Tested before the general failure, which would turn it into 288. Neither return touches count
  // or the arrays.
  if (r == kNotKnownHere) return kNotKnownHere;
  // An answer in an older form (or without descriptors) starts below 0x50.
  if (r != 0 || block.get()[4] < DESC_PCIE) return kOlderForm;
  u32 n = 0;
  walk_resources({block.get(), kProfileConfigBytes}, [&](const Descriptor& d) {
    sli4_resc_desc_pcie p{};
    // 0x06 covers the iSCSI and FCoE bits, so a function whose roles are 0x01 is skipped.
    if (d.type != DESC_PCIE || !d.as(p) || !(p.mission_roles & 0x06)) return true;
    if (mode == 0 && p.pf_state == 0) return true;
    functions[n] = pf_number(d);
    // A function with pf_state 0 gets this far only when mode is not 0, and reports 1 whatever its
    // pf_type.
    protocols[n] = p.pf_state ? p.pf_type : 1;
    // False ends the walk at the eighth function, before a ninth could be written past the arrays.
    return ++n < kMaxStorageFunctions;
  });
  *count = n;
  return 0;
}

}  // extern "C"

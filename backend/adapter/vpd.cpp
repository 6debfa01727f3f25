// The 1,024 bytes of vital product data of each PCI function, shown as hex
// text in VPDData0 to VPDData8 (127 bytes a property, 8 in the last).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/additional_properties.h"
#include "backend/adapter/addressing.h"
#include "backend/adapter/command_guard.h"
#include "backend/adapter/prop_util.h"
#include "transport/commands.h"
#include "transport/controller_records.h"

using vexo::adapter::child_group;

namespace {

constexpr u32 kChunkBytes = 127;
constexpr u32 kChunks = 9;

struct VpdBuffer {
  VpdBuffer() : p(reinterpret_cast<vpd_payload*>(vexo_dmalloc(sizeof(vpd_payload)))) {
    if (p) std::memset(p, 0, sizeof *p);
  }
  ~VpdBuffer() { vexo_dfree(p); }
  VpdBuffer(const VpdBuffer&) = delete;
  VpdBuffer& operator=(const VpdBuffer&) = delete;
  vpd_payload* p;
};

void write_chunks(hm_node* vpd, const vpd_payload& payload) {
  const u8* data = reinterpret_cast<const u8*>(&payload);
  for (u32 k = 0; k < kChunks; ++k) {
    char hex[2 * kChunkBytes + 1];
    size_t used = 0;
    for (u32 i = k * kChunkBytes; i < (k + 1) * kChunkBytes && i < kVpdDataBytes; ++i)
      used += static_cast<size_t>(std::snprintf(hex + used, sizeof hex - used, "%02x", data[i]));
    hex[used] = 0;
    char name[16];
    std::snprintf(name, sizeof name, "VPDData%u", k);
    set_prop_val(vpd, name, "%s", hex);
  }
}

u32 no_memory() {
  vexo_set_last_status(16, "Memory allocation failed. Please check for low memory conditions.");
  return 1;
}

}  // namespace

extern "C" {

u32 VEXO_update_vpd_data(hm_node* function_group, u32 function_index, u32 protocol) {
  hm_node* controller = vexo::adapter::controller_of(function_group);
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  const u8 domain = static_cast<u8>(get_domain_id(function_group));
  const u8 port = static_cast<u8>(get_phba_port_number(function_group));
  hm_node* pci = child_group(function_group, "PCI");
  if (!pci) {
    pdebug(kBackend, 3, "%s: Failed to get pci node", "VEXO_update_vpd_data");
    return 1;
  }
  hm_node* vpd = child_group(function_group, "VPD");
  if (!vpd) {
    pdebug(kBackend, 3, "%s: Failed to get vpd node", "VEXO_update_vpd_data");
    return 1;
  }
  char text[256] = {};
  if (internal_get_property(pci, "FunctionNumber", text) != 0) {
    pdebug(kBackend, 3, "%s: Failed to read FunctionNumber", "VEXO_update_vpd_data");
    return 1;
  }
  char* end = nullptr;
  errno = 0;
  const long pf = std::strtol(text, &end, 0);
  if (pf < 0 || *end != 0 || errno == ERANGE) {
    pdebug(kBackend, 3, "%s: pf_num is invalid", "VEXO_update_vpd_data");
    return 1;
  }
  // A NIC-path command that rebuilt the tree leaves function_group and vpd behind.
  vexo::adapter::RebuildGuard guard;
  if (type == SW_TYPE_VELKOR) {
    VpdBuffer buffer;
    if (!buffer.p) return no_memory();
    const u32 r = ioctl_get_velkor_vpd_data(function_index, reinterpret_cast<u8*>(buffer.p), sizeof(vpd_payload),
                                            domain, port, protocol);
    pdebug(kBackend, 6, "%s:ioctl_get_velkor_vpd_data returned %u\n", "VEXO_update_vpd_data", r);
    if (guard.rebuilt()) return 1;
    if (r == 0) {
      write_chunks(vpd, *buffer.p);
      return 0;
    }
  }
  VpdBuffer buffer;
  if (!buffer.p) return no_memory();
  if (protocol == VEXO_PROTO_NIC) {
    if (type == SW_TYPE_SW2) {
      buffer.p->selector = port == 0 ? 2 : port == 1 ? 3 : 0;
    } else {
      buffer.p->selector = static_cast<u16>(pf);
    }
  } else {
    buffer.p->selector = static_cast<u16>(pf);
    buffer.p->iscsi = 1;
  }
  const u32 r =
      ioctl_get_vpd_data(function_index, reinterpret_cast<u8*>(buffer.p), sizeof(vpd_payload), domain, port, protocol);
  if (guard.rebuilt()) return 1;
  if (r != 0) {
    pdebug(kBackend, 3, "%s:ioctl_get_vpd_data failed with status = %d.", "VEXO_update_vpd_data", r);
    return r;
  }
  write_chunks(vpd, *buffer.p);
  return 0;
}

}  // extern "C"

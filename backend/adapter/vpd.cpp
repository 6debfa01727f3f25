// The 1,024 bytes of vital product data of each PCI function, shown as hex
// text in VPDData0 to VPDData8 (127 bytes a property, 8 in the last).
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/adapter/additional_properties.h"
#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "backend/adapter/vpd_text.h"
#include "transport/commands.h"
#include "transport/controller_records.h"

using vexo::adapter::child_group;

namespace {

using VpdBuffer = vexo::adapter::FirmwareBuffer<vpd_payload>;

// The texts start at the payload's first byte, so the span covers kVpdDataBytes from there and
// nothing after them. The count of nine matters because write_vpd_text gives its last property all
// that remains: with eight, VPDData7 would be handed 1,024 - 889 = 135 bytes and be cut at 255
// characters.
void write_chunks(hm_node* vpd, const vpd_payload& payload) {
  const u8* data = reinterpret_cast<const u8*>(&payload);
  vexo::adapter::write_vpd_text(vpd, "VPDData", 0, {data, kVpdDataBytes}, 9);
}

}  // namespace

extern "C" {

// Finds every node and number it needs before sending, so a failed lookup returns 1 with the old
// texts still in place. Velkor tries its own command first; all other types go straight to the
// general one.
u32 VEXO_update_vpd_data(hm_node* function_group, u32 function_index, u32 protocol) {
  hm_node* controller = vexo::adapter::controller_of(function_group);
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  // The caller names the function and the path; the header's place is the group's.
  vexo::adapter::CommandAddress address;
  address.function_index = static_cast<i32>(function_index);
  address.domain = vexo::adapter::domain_of(function_group);
  address.port = vexo::adapter::port_of(function_group);
  address.path = protocol;
  const u8 port = address.port;
  hm_node* pci = vexo::adapter::child_group_near_end(function_group, "PCI");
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
  // Base 0 lets the prefix choose the radix: "0x10" is 16, "010" is 8 and "10" is 10. Text left
  // after the digits is refused through *end. errno is cleared first because strtol sets it on
  // overflow but does not reset it on success.
  char* end = nullptr;
  errno = 0;
  const long pf = std::strtol(text, &end, 0);
  if (pf < 0 || *end != 0 || errno == ERANGE) {
    pdebug(kBackend, 3, "%s: pf_num is invalid", "VEXO_update_vpd_data");
    return 1;
  }
  // A NIC-path command that rebuilt the tree leaves function_group and vpd behind.
  if (type == SW_TYPE_VELKOR) {
    VpdBuffer buffer;
    if (!buffer) return vexo::fail(vexo::Status::MemoryAllocationFailed);
    const vexo::adapter::CommandResult r =
        vexo::adapter::send(address, ioctl_get_velkor_vpd_data, buffer.get(), sizeof(vpd_payload));
    pdebug(kBackend, 6, "%s:ioctl_get_velkor_vpd_data returned %u\n", "VEXO_update_vpd_data", r.status);
    if (r.rebuilt) return 1;
    // Any other status is not an error yet: control drops out of this block to the general command
    // below, which uses a buffer of its own.
    if (r.status == 0) {
      write_chunks(vpd, *buffer);
      return 0;
    }
  }
  VpdBuffer buffer;
  if (!buffer) return vexo::fail(vexo::Status::MemoryAllocationFailed);
  if (protocol == VEXO_PROTO_NIC) {
    if (type == SW_TYPE_SW2) {
      // Here the port picks the selector, not the PCI number: port 0 gives 2, port 1 gives 3 and
      // any other port 0.
      buffer->selector = port == 0 ? 2 : port == 1 ? 3 : 0;
    } else {
      buffer->selector = static_cast<u16>(pf);
    }
  } else {
    // Every protocol other than NIC comes this way and is marked as iSCSI beside the PCI number.
    buffer->selector = static_cast<u16>(pf);
    buffer->iscsi = 1;
  }
  const vexo::adapter::CommandResult r =
      vexo::adapter::send(address, ioctl_get_vpd_data, buffer.get(), sizeof(vpd_payload));
  if (r.rebuilt) return 1;
  if (r.status != 0) {
    pdebug(kBackend, 3, "%s:ioctl_get_vpd_data failed with status = %d.", "VEXO_update_vpd_data", r.status);
    return r.status;
  }
  write_chunks(vpd, *buffer);
  return 0;
}

}  // extern "C"

// The personalities an adapter can run and its OEM serial numbers and
// personality management word.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "backend/adapter/additional_properties.h"
#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/prop_util.h"
#include "transport/commands.h"
#include "transport/controller_records.h"
#include "transport/device_nodes.h"
#include "transport/mailbox.h"

using vexo::adapter::child_group;

namespace {


// Fetches the OEM parameters through the controller's first function.
// 0, or 1 with status 74 (the rebuilt-tree case sets no status).
u32 fetch_oem(hm_node* function, oem_params* oem) {
  *oem = oem_params{};
  // Starting from the function's own address, domain and port are zeroed, so the request is the
  // same whatever values the function carries there.
  vexo::adapter::CommandAddress address = vexo::adapter::command_address(function);
  address.domain = 0;
  address.port = 0;
  const vexo::adapter::CommandResult r = vexo::adapter::send(address, ioctl_get_oem_params, oem);
  if (r.rebuilt) return 1;
  if (r.status != 0) return vexo::fail(vexo::Status::OemAttributesFailed);
  return 0;
}

}  // namespace

extern "C" {

// Picks the way to ask from get_sw_type and sends the command through the controller's first
// function. A type that none of the branches handles returns 0 and leaves the property as it was.
u32 VEXO_update_available_personalities(hm_node* controller) {
  hm_node* personality = child_group(controller, "Personality");
  if (!personality) return 1;
  // With vm_flag set no command goes out: the property shows N/A, and the call still fails with a
  // status.
  if (vm_flag) {
    set_prop_val(personality, "AvailablePersonalities", "N/A");
    return vexo::fail(vexo::Status::VirtualFunctionUnsupported);
  }
  hm_node* function = vexo::adapter::first_function(controller);
  if (!function) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) return 1;
  if (type == SW_TYPE_SW2 || type == SW_TYPE_SW3) {
    const vexo::adapter::CommandAddress address = vexo::adapter::command_address(function);
    vexo::adapter::FirmwareBuffer<available_personalities_mailbox> mailbox;
    if (!mailbox) return vexo::fail(vexo::Status::MemoryAllocationFailed);
    const vexo::adapter::CommandResult r = vexo::adapter::send_call([&] {
      return ioctl_get_available_personalities(address.index(), mailbox.bytes(), address.domain, address.port,
                                               address.path);
    });
    // A rebuild tears down the tree that personality and function point into, so the call must
    // return before the property write below.
    if (r.rebuilt) return 1;
    if (r.status != 0) return vexo::fail(vexo::Status::AvailablePersonalitiesFailed);
    // The length comes from the mailbox, so a reported 300 becomes 255; field_text then shortens
    // the text further at an earlier NUL.
    size_t length = mailbox->length < 255 ? mailbox->length : 255;
    const std::string_view text = vexo::adapter::field_text(mailbox->text, length);
    // The view need not end in a NUL, so its length travels as the precision.
    set_prop_val(personality, "AvailablePersonalities", "%.*s", static_cast<int>(text.size()), text.data());
    return 0;
  }
  if (type == SW_TYPE_VELKOR) {
    // The Velkor personality list is not read from the OEM parameters yet: the
    // command is sent and the list left empty.
    oem_params oem;
    if (fetch_oem(function, &oem) != 0) return 1;
    pdebug(kBackend, 6, "%s:personality = %d\n", "VEXO_update_available_personalities", 0);
    if (set_prop_val(personality, "AvailablePersonalities", "%s", "") != 0) {
      pdebug(kBackend, 3, "%s: failed to update the properties with status %d", "VEXO_update_available_personalities",
             1);
      return 1;
    }
    return 0;
  }
  return 0;
}

// Fills three properties from a single OEM record. The software type decides how the Quorix serial
// number is laid out, so it is settled before the command is sent.
u32 VEXO_update_oem_props(hm_node* controller) {
  hm_node* group = child_group(controller, "OEM");
  if (!group) return 1;
  if (vm_flag) {
    set_prop_val(group, "OEMSerialNumber", "N/A");
    set_prop_val(group, "PersonalityManagementWord", "N/A");
    set_prop_val(group, "QuorixSerialNumber", "N/A");
    // The N/A texts are in place, yet the caller gets 1; this branch sets no status itself.
    return 1;
  }
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED || type == SW_TYPE_UNKNOWN) return 1;
  hm_node* function = vexo::adapter::first_function(controller);
  if (!function) return 1;
  pdebug(kBackend, 6, "%s:function index = %d\n", "VEXO_update_oem_props", get_port_number(function));
  oem_params oem;
  // On failure the tree may have been rebuilt, so group must not be touched after this return.
  if (fetch_oem(function, &oem) != 0) return 1;
  // The record is also read as raw bytes: the Quorix serial number starts at byte 0, and the OEM
  // serial number is counted from byte 12.
  const u8* b = reinterpret_cast<const u8*>(&oem);
  // Results are OR-ed together, so one failed write does not keep the later properties from being
  // written, but it still makes the call return 1.
  u32 failed = 0;
  if (type != SW_TYPE_VELKOR) {
    // Two characters and ten bytes in hexadecimal make a text of 22 characters.
    failed |= set_prop_val(group, "QuorixSerialNumber", "%c%c%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x", b[0], b[1],
                           b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11]);
    const std::string_view oem_serial = vexo::adapter::field_text(oem.oem_serial_number);
    failed |= set_prop_val(group, "OEMSerialNumber", "%.*s", static_cast<int>(oem_serial.size()), oem_serial.data());
    failed |= set_prop_val(group, "PersonalityManagementWord", "0x%08x", oem.personality_management_word);
    return failed ? 1 : 0;
  }
  // A first byte of 0 or 255 counts as no serial number and gives N/A.
  if (b[0] != 0 && b[0] != 255) {
    // Velkor uses only six bytes: 'A', 'B', 0x01, 0x2c, 0x00, 0xff become "AB012c00ff".
    failed |= set_prop_val(group, "QuorixSerialNumber", "%c%c%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5]);
  } else {
    failed |= set_prop_val(group, "QuorixSerialNumber", "N/A");
  }
  // Counts up to the first 0 or 255 and never past the field's width: 'A', 'B', 255 gives 2.
  size_t n = 0;
  while (n < sizeof oem.oem_serial_number && b[12 + n] != 0 && b[12 + n] != 255) ++n;
  pdebug(kBackend, 6, "%s:OEM serial number length = %zu\n", "VEXO_update_oem_props", n);
  if (b[12] == 255 || b[13] == 0) {
    failed |= set_prop_val(group, "OEMSerialNumber", "N/A");
  } else {
    failed |= set_prop_val(group, "OEMSerialNumber", "%.*s", static_cast<int>(n), oem.oem_serial_number);
  }
  failed |= set_prop_val(group, "PersonalityManagementWord", "0x%08x", oem.personality_management_word);
  if (failed) {
    pdebug(kBackend, 3, "%s: failed to update the properties with status %d", "VEXO_update_oem_props", 1);
    return 1;
  }
  return 0;
}

}  // extern "C"

// Additional controller attributes: the FCoE, UEFI and PHY versions, the PHY
// configuration id and the IPL file name. Filled at start-up; on Velkor every
// read fetches them again.
#include <cstdio>
#include <string>
#include <string_view>

#include "backend/adapter/additional_properties.h"
#include "backend/adapter/addressing.h"
#include "backend/adapter/command.h"
#include "backend/adapter/ipl_names.h"
#include "backend/adapter/prop_util.h"
#include "transport/commands.h"
#include "transport/controller_records.h"
#include "transport/device_nodes.h"

using vexo::adapter::field_text;

namespace {

// A string_view need not end in a zero byte, so its length goes along as the precision of "%.*s".
// The result is that of set_prop_val, which the caller collects as a failure flag when it is not
// zero.
u32 set_text(hm_node* group, const char* name, std::string_view text) {
  return set_prop_val(group, name, "%.*s", static_cast<int>(text.size()), text.data());
}

// IPL file name from the table: sw3 numbers 1-113 take their row, Tarquel
// numbers 256-293 take row number - 142; "N/A" otherwise.
std::string ipl_from_table(u32 type, const cntr_additional_attribs& a) {
  const u32 number = a.ipl_file_number;
  pdebug(kBackend, 6, "%s:IPL file number = %u\n", "VEXO_update_cntr_additional_attribs", number);
  size_t row = 0;
  // The type has to fit as well as the number: 256 on an sw3 controller, or 5 on a Tarquel one,
  // gives "N/A".
  if (type == SW_TYPE_SW3 && number >= 1 && number <= 113) {
    row = number;
  } else if (type == SW_TYPE_TARQUEL && number >= 256 && number <= 293) {
    // 256 gives row 114 and 293 gives row 151, so the Tarquel rows start right after the last sw3
    // row, 113.
    row = number - 142;
    pdebug(kBackend, 6, "%s:IPL table row = %zu\n", "VEXO_update_cntr_additional_attribs", row);
  } else {
    return "N/A";
  }
  char name[64];
  // The revision is appended in upper-case hexadecimal without padding: revision 26 adds "1A".
  // snprintf cuts the name at 63 characters.
  std::snprintf(name, sizeof name, "%s%X", vexo::adapter::kIplFileNames[row], a.ipl_file_revision);
  return name;
}

}  // namespace

extern "C" {

// Sends one command through the controller's first function and writes the answer into the
// controller's properties. It returns 1 for an unknown type lookup, a missing function, a rebuilt
// tree or a failed property write, and the command's own status when the command fails.
u32 VEXO_update_cntr_additional_attribs(hm_node* controller) {
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) {
    pdebug(kBackend, 3, "%s: Failed to get sw_type", "VEXO_update_cntr_additional_attribs");
    return 1;
  }
  hm_node* function = vexo::adapter::first_function(controller);
  if (!function) return 1;
  cntr_additional_attribs a{};
  // The controller's own attributes: no domain, no port.
  vexo::adapter::CommandAddress address = vexo::adapter::command_address(function);
  address.domain = 0;
  address.port = 0;
  const vexo::adapter::CommandResult r = vexo::adapter::send(address, ioctl_get_cnt_additional_attribs, &a);
  pdebug(kBackend, 6, "%s:ioctl_get_cnt_additional_attribs returned %u\n", "VEXO_update_cntr_additional_attribs",
         r.status);
  // This test comes before the status and before any write: after a rebuild the controller node is
  // gone, even when the command itself succeeded.
  if (r.rebuilt) return 1;
  if (r.status != 0) return r.status;
  // The results are OR-ed together, so one property that cannot be written does not keep the later
  // ones from being filled.
  u32 failed = 0;
  failed |= set_text(controller, "FCoEUniversalVersion", field_text(a.fcoe_universal_version));
  failed |= set_text(controller, "FCoEx86BIOSVersion", field_text(a.fcoe_x86_bios_version));
  failed |= set_text(controller, "FCoEEFIVersion", field_text(a.fcoe_efi_version));
  failed |= set_text(controller, "FCoEFCODEVersion", field_text(a.fcoe_fcode_version));
  failed |= set_text(controller, "UEFIBIOSVersion", field_text(a.uefi_bios_version));
  failed |= set_text(controller, "UEFINICVersion", field_text(a.uefi_nic_version));
  failed |= set_text(controller, "UEFIFCODEVersion", field_text(a.uefi_fcode_version));
  failed |= set_text(controller, "UEFISCSIVersion", field_text(a.uefi_scsi_version));
  const std::string_view phy = field_text(a.phy_firmware_version);
  // Both PHY properties depend on the firmware version alone: when it is empty, or on Velkor, the
  // configuration id becomes "N/A" too. Otherwise the id text gets a "0x" prefix, so "12" is
  // stored as "0x12".
  if (type != SW_TYPE_VELKOR && !phy.empty()) {
    const std::string_view id = field_text(a.phy_configuration_id);
    failed |= set_text(controller, "PHYFirmwareVersion", phy);
    failed |= set_prop_val(controller, "PHYConfigurationId", "0x%.*s", static_cast<int>(id.size()), id.data());
  } else {
    failed |= set_text(controller, "PHYFirmwareVersion", "N/A");
    failed |= set_text(controller, "PHYConfigurationId", "N/A");
  }
  const std::string_view ipl = field_text(a.ipl_file_name);
  // A name reported by the firmware wins; the table is consulted only when that field is empty.
  if (!ipl.empty()) {
    pdebug(kBackend, 6, "%s:IPL file name = %.*s\n", "VEXO_update_cntr_additional_attribs",
           static_cast<int>(ipl.size()), ipl.data());
    failed |= set_text(controller, "IPLFileName", ipl);
  } else {
    failed |= set_text(controller, "IPLFileName", ipl_from_table(type, a));
  }
  return failed ? 1 : 0;
}

u32 handle_sw_controller_additional_properties(hm_node* property, char* buffer, u32 op) {
  (void)op;
  hm_node* controller = vexo::adapter::controller_of(property);
  if (!controller) return 1;
  const u32 type = get_sw_type(controller);
  if (type == SW_TYPE_LOOKUP_FAILED) {
    pdebug(kBackend, 3, "%s: Failed to get sw_type", "handle_sw_controller_additional_properties");
    return 1;
  }
  if (type == SW_TYPE_VELKOR) {
    // The whole update runs inside send_call, which compares the tree generation before and after.
    // After a rebuild the property is gone as well, so the handler leaves before answer_cached can
    // touch it.
    const vexo::adapter::CommandResult r =
        vexo::adapter::send_call([controller] { return VEXO_update_cntr_additional_attribs(controller); });
    if (r.rebuilt) return 1;
    if (r.status != 0) {
      pdebug(kBackend, 3, "%s: Property update failed with status = %d", "handle_sw_controller_additional_properties",
             r.status);
      return 1;
    }
  }
  vexo::adapter::answer_cached(property, buffer);
  return 0;
}

}  // extern "C"

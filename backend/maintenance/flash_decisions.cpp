// What the procedures ask before they write a component.
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/maintenance/ufi_update.h"
#include "transport/commands.h"
#include "transport/records/port_records.h"

namespace vexo::maintenance {

u32 is_required_flash(const FlashTarget& target, Bytes image, u32 optype, u32 size, u32 offset, u64 base,
                      bool offset_flag) {
  // The caller checked that the component lies inside the image and holds its CRC.
  const u32 ufi_crc = read_u32(image, base + offset + size - 4);
  u32 flashed_crc = 0;
  const u32 at = offset_flag ? offset + size - 4 : size - 4;
  const u32 status = target.query(optype, at, &flashed_crc);
  if (status != 0) return status == 2 || status == 3 ? 318 : 1;
  if (ufi_crc != flashed_crc) {
    pdebug(kBackend, 5, "%s:optype %u ufi_crc = 0x%x flashed_crc = 0x%x\n", __func__, optype, ufi_crc, flashed_crc);
    return 1;
  }
  return 0;
}

u32 if_required_redboot_flash(const FlashTarget& target, Bytes image) {
  if (!inside(image, kGen2BootCrcInFile, 4)) return 1;
  const u32 ufi_crc = read_u32(image, kGen2BootCrcInFile);
  u32 flashed_crc = 0;
  if (target.query(kBootOptype, kGen2BootCrcOnFlash, &flashed_crc) != 0) return 1;
  return ufi_crc == flashed_crc ? 0 : 1;
}

u32 is_ncsi_required(const FlashTarget& target) {
  char version[256];
  if (target.controller_property("ActiveFirmwareVersion", version) != 0 || target.rebuilt()) return 1;
  // A comparison of the texts' bytes, not of version numbers.
  return std::memcmp(version, "3.102.148.0", 11) > 0 ? 1 : 0;
}

u32 phy_flashing_required(const FlashTarget& target) {
  // The target addresses the controller's first iSCSI function, else its first
  // NIC function, on that function's path.
  if (!vexo::adapter::first_function(target.controller)) return 1;
  phy_details phy{};
  if (target.send(ioctl_get_phy_details, &phy) != 0) return 0;
  return phy.phy_type == 13 && phy.interface_type == 6 ? 1 : 0;
}

}  // namespace vexo::maintenance

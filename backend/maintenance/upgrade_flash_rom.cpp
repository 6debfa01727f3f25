/*
 * Takes a firmware file from the client's path to the flashing procedure for the controller and
 * turns the outcome into the last status. do_UpgradeFlashROM chooses by software type between the
 * Velkor object file and the UFI image. Either way the file is loaded whole and checked before
 * flashing starts, and its FirmwareFile must outlive the procedure, which works on a view of those
 * bytes. After the steps that send commands the target is asked whether the tree was rebuilt, and
 * if so the update ends with 1.
 */
#include "backend/maintenance/upgrade_flash_rom.h"

#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/maintenance/firmware_file.h"
#include "backend/maintenance/ufi_update.h"
#include "backend/maintenance/velkor_objects.h"
#include "engine/status_catalogue.h"
#include "transport/commands.h"

namespace vexo::maintenance {
namespace {

// Reads the file named by the client: 0, or 1 with status 39 or 31.
u32 load(const char* path, FirmwareFile& file) {
  switch (file.load(path, Fallback::No)) {
    case FileResult::Loaded:
      return 0;
    case FileResult::CannotOpen:
      return fail(Status::UfiCannotOpen);
    case FileResult::NoMemory:
      return fail(Status::InsufficientBuffer);
  }
  // Reached only for a result outside the three cases; it counts as a failure and sets no status.
  return 1;
}

// Velkor: the object file is read once, checked, and that same buffer sent.
u32 update_velkor(const FlashTarget& target, const char* path) {
  FirmwareFile file;
  if (load(path, file) != 0) return 1;
  if (process_obj_file(file.bytes(), nullptr) != 0) return 1;
  const u32 r = flash_velkor_image(target, file.bytes());
  if (target.rebuilt()) return 1;
  if (r == 0) return 0;
  // 55 is a success that needs a reset: the action returns 0 and the notice goes into the last
  // status, whereas a plain 0 above sets none.
  if (r == 55) {
    set_status(Status::FirmwareUpdatedReboot);
    return 0;
  }
  set_status(Status::FirmwareUpgradeFailed);
  return r;
}

// The result of a UFI procedure as the action reports it.
u32 report(u32 r) {
  switch (r) {
    case 0:
      set_status(Status::FirmwareUpdatedReboot);
      return 0;
    case 318:
      set_status(Status::FirmwareDownloadTwice);
      return 318;
    case 336:
      set_status(Status::FlashSignatureInvalid);
      return 336;
    case 337:
      set_status(Status::FlashSignatureMissing);
      return 337;
    default:
      set_status(Status::FirmwareUpgradeFailed);
      return r;
  }
}

u32 update_ufi(const FlashTarget& target, const char* path, u32 sw_type) {
  FirmwareFile file;
  if (load(path, file) != 0) return 1;
  const Bytes image = file.bytes();
  u32 sub_type = 0;
  // Needs only the file, so a UFI for another generation is refused before this function sends a
  // command. The same call fills sub_type, which the revision check below uses.
  if (!kind_fits(ufi_kind(image, sw_type, &sub_type), sw_type)) return fail(Status::UfiNotCompatible);
  fw_config_record config{};
  const u32 r = target.send(ioctl_get_fw_config, &config);
  if (target.rebuilt()) return 1;
  if (r != 0) return r;
  if (!revision_fits(sw_type, sub_type, config.asic_revision)) {
    pdebug(kBackend, 3, "%s:sub-type %u does not fit ASIC revision 0x%x\n", __func__, sub_type, config.asic_revision);
    return fail(Status::UfiNotCompatible);
  }
  const u32 result = sw_type == SW_TYPE_SW2 ? flash_gen2_image(target, image) : fw_download(target, image, sw_type);
  // Leaves before report(), so a rebuild is not recorded as an update result.
  if (target.rebuilt()) return 1;
  return report(result);
}

}  // namespace
}  // namespace vexo::maintenance

extern "C" {

u32 do_UpgradeFlashROM(hm_node* group, hm_node* action, char params[6][256]) {
  using namespace vexo::maintenance;
  pdebug(kBackend, 6, "--- entering %s ---\n", __func__);
  if (vm_flag) return vexo::fail(vexo::Status::FirmwareUpdateOnVirtualFunction);
  FlashTarget target;
  if (!params || !target_of(group, action, &target)) {
    pdebug(kBackend, 3, "%s:the controller has no function to address\n", __func__);
    return 1;
  }
  char path[256];
  // Copies the whole 256-byte parameter; the zero forced into the last byte ends even an
  // unterminated one, so a path has at most 255 characters.
  std::memcpy(path, params[0], sizeof path);
  path[sizeof path - 1] = 0;
  const u32 sw_type = get_sw_type(group);
  if (sw_type == SW_TYPE_LOOKUP_FAILED) return 1;
  const u32 r = sw_type == SW_TYPE_VELKOR ? update_velkor(target, path) : update_ufi(target, path, sw_type);
  pdebug(kBackend, 6, "--- leaving %s ---\n", __func__);
  return r;
}

}  // extern "C"

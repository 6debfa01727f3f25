// Tarquel: the flash directory's entries, in order. An entry with its own
// optype is written only when its CRC differs from the one on flash; on a
// controller whose active firmware is not a 10.0 release it goes through the
// offset-based method (optype 7 at the entry's flash offset).
#include <cstring>

#include "backend/maintenance/ufi_update.h"

namespace vexo::maintenance {
namespace {

// Whether the walk reads entry e: its own optype, or an image type with one.
bool is_read(const ufi_component_entry& e) { return e.optype != kNoOptype || tarquel_optype(e.image_type); }

// Every entry the walk reads lies inside the image, with room for its CRC.
bool entries_fit(Bytes image, const ufi_flash_directory& directory, u32 count, u64 base) {
  for (u32 i = 0; i < count; ++i) {
    const ufi_component_entry& e = directory.entries[i];
    if (!is_read(e)) continue;
    if ((e.optype != kNoOptype && e.size < 4) || !inside(image, base + e.offset, e.size)) {
      pdebug(kBackend, 3, "%s:entry %u (offset 0x%x, size 0x%x) does not fit the image (%zu bytes)\n", __func__, i,
             e.offset, e.size, image.size());
      return false;
    }
  }
  return true;
}

bool runs_release_10_0(const FlashTarget& target) {
  char version[256];
  target.controller_property("ActiveFirmwareVersion", version);
  return std::strstr(version, "10.0") != nullptr;
}

}  // namespace

u32 flash_tarquel_image(const FlashTarget& target, Bytes image, u32 image_count) {
  const u64 base = image_base(image_count);
  ufi_flash_directory directory;
  if (!image_directory(image, base, &directory)) return 1;
  const u32 count = directory.image_count;
  if (count == 0) return 0;
  if (count > kUfiDirectoryEntries) {
    pdebug(kBackend, 3, "%s:the directory names %u images and holds %u\n", __func__, count, kUfiDirectoryEntries);
    return 1;
  }
  if (!entries_fit(image, directory, count, base)) return 1;

  bool offset_flag = false;
  for (u32 i = 0; i < count; ++i) {
    const ufi_component_entry& e = directory.entries[i];
    const bool own_optype = e.optype != kNoOptype;
    u32 optype = e.optype;
    if (own_optype) {
      if (!runs_release_10_0(target)) {
        optype = kOffsetOptype;
        offset_flag = true;
      }
      if (target.rebuilt()) return 1;
      const u32 required = is_required_flash(target, image, optype, e.size, e.offset, base, offset_flag);
      if (target.rebuilt()) return 1;
      if (required == 318) return 318;
      if (required == 0) {
        pdebug(kBackend, 5, "%s:entry %u is on flash already\n", __func__, i);
        continue;
      }
    } else {
      const auto mapped = tarquel_optype(e.image_type);
      if (!mapped) continue;
      optype = *mapped;
    }
    const u32 r = target.write(optype, image.subspan(base + e.offset, e.size), offset_flag ? e.offset : 0, offset_flag);
    if (target.rebuilt()) return 1;
    if (r == 0 || !own_optype) continue;
    if (r == 3) return 318;
    if (r == 336 || r == 337) return r;
    pdebug(kBackend, 3, "%s:Failed to flash firmware with status = 0x%x\n", __func__, r);
    return 1;
  }
  return 0;
}

}  // namespace vexo::maintenance

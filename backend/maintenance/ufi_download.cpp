// The image walk of generation-3 and Tarquel files.
#include <cstring>

#include "backend/adapter/addressing.h"
#include "backend/maintenance/ufi_update.h"
#include "engine/status_catalogue.h"

namespace vexo::maintenance {

u32 fw_download(const FlashTarget& target, Bytes image, u32 sw_type) {
  if (image.size() < sizeof(ufi_header) || std::memcmp(image.data(), kUfiSignature, kUfiSignatureBytes) != 0)
    return fail(Status::UfiInvalidFormat);
  const u32 count = read_u32(image, offsetof(ufi_header, image_count));
  if (!inside(image, sizeof(ufi_header), u64{sizeof(ufi_image_header)} * count)) {
    pdebug(kBackend, 3, "%s:%u image headers do not fit the image (%zu bytes)\n", __func__, count, image.size());
    return fail(Status::UfiInvalidFormat);
  }
  // Every image of id 1 names the same components from the same base: they
  // are written once, however many headers repeat the id.
  bool flashed = false;
  for (u32 i = 0; i < count && !flashed; ++i)
    flashed = read_u32(image, sizeof(ufi_header) + u64{sizeof(ufi_image_header)} * i) == 1;
  if (!flashed) return 0;
  const u32 result =
      sw_type == SW_TYPE_SW3 ? flash_sw3_image(target, image, count) : flash_tarquel_image(target, image, count);
  return target.rebuilt() ? 1 : result;
}

bool image_directory(Bytes image, u64 base, ufi_flash_directory* directory) {
  const auto at = find_directory(image, base, sizeof(ufi_flash_directory));
  if (!at) {
    pdebug(kBackend, 3, "%s:Invalid Cookie. UFI corrupted.\n", __func__);
    return false;
  }
  *directory = directory_at(image, *at);
  return true;
}

}  // namespace vexo::maintenance

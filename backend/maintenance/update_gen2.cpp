// Generation 2: eight fixed components from file offset 96.
#include "backend/maintenance/ufi_update.h"
#include "engine/status_catalogue.h"

namespace vexo::maintenance {

// Goes over the fixed layout twice, first only for bounds and then to write, so an image cut short
// in its last component is refused while flash is still untouched.
u32 flash_gen2_image(const FlashTarget& target, Bytes image) {
  // The image must hold its directory and every component before the first write.
  if (!find_directory(image, kGen2Base, kUfiGen2DirectoryBytes)) {
    pdebug(kBackend, 3, "%s:no flash directory found\n", __func__);
    return fail(Status::UfiInvalidFormat);
  }
  for (const FixedComponent& c : gen2_layout()) {
    // c.offset counts from kGen2Base, and the sum is made in 64 bits so that it cannot wrap.
    if (!inside(image, u64{kGen2Base} + c.offset, c.size)) {
      pdebug(kBackend, 3, "%s:component of optype %u ends past the image (%zu bytes)\n", __func__, c.optype, image.size());
      return 1;
    }
  }
  for (const FixedComponent& c : gen2_layout()) {
    // Only paths 1 and 2 compare the boot code first; on another path it is written without a
    // query.
    if (c.optype == kBootOptype && (target.address.path == 1 || target.address.path == 2)) {
      const u32 required = if_required_redboot_flash(target, image);
      if (target.rebuilt()) return 1;
      if (required == 0) {
        pdebug(kBackend, 5, "%s:boot code on flash is the image's; not written\n", __func__);
        continue;
      }
    }
    const u32 r = target.write(c.optype, image.subspan(kGen2Base + c.offset, c.size), 0, false);
    // Tested before r, so a rebuild ends the update with 1 even if the write returned 0.
    if (target.rebuilt()) return 1;
    if (r != 0) {
      pdebug(kBackend, 3, "%s:Flash Failed. Status = %d\n", __func__, r);
      return r;
    }
  }
  return 0;
}

}  // namespace vexo::maintenance

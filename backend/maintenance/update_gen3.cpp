// Generation 3: the ten fixed rows, each written when the directory carries
// its image type.
#include "backend/maintenance/ufi_update.h"

namespace vexo::maintenance {

u32 flash_sw3_image(const FlashTarget& target, Bytes image, u32 image_count) {
  // Row offsets count from the end of the image headers: with three headers, base is 128 + 48 × 3
  // = 272.
  const u64 base = image_base(image_count);
  ufi_flash_directory directory;
  if (!image_directory(image, base, &directory)) return 1;
  for (const FixedComponent& row : gen3_layout()) {
    // A row whose type the directory lacks is passed over here as in the write loop, so its bounds
    // cannot refuse the image.
    if (component_index(directory, row.image_type) && !inside(image, base + row.offset, row.size)) {
      pdebug(kBackend, 3, "%s:image type 0x%x ends past the image (%zu bytes)\n", __func__, row.image_type, image.size());
      return 1;
    }
  }
  for (const FixedComponent& row : gen3_layout()) {
    if (!component_index(directory, row.image_type)) continue;
    if (row.optype == kNcsiOptype && is_ncsi_required(target) != 1) continue;
    if (row.optype == kPhyOptype) {
      const u32 required = phy_flashing_required(target);
      // Must come before the test of required, or an answer other than 1 would carry the loop on
      // after a rebuild.
      if (target.rebuilt()) return 1;
      if (required != 1) continue;
    }
    const u32 r = target.write(row.optype, image.subspan(base + row.offset, row.size), 0, false);
    if (target.rebuilt()) return 1;
    if (r == 0) continue;
    // Statuses 2 and 3 are tolerated for the PHY row alone; from another row they end the update
    // with 1.
    if (row.optype == kPhyOptype && (r == 2 || r == 3)) continue;
    pdebug(kBackend, 3, "%s:Flash Failed. Status = %d\n", __func__, r);
    return 1;
  }
  return 0;
}

}  // namespace vexo::maintenance

// The update of a controller from a UFI image held in memory, one procedure
// per ASIC generation. Each checks every component it will read against the
// image before it writes anything, and stops at once (result 1) when a
// command rebuilt the tree. Results: 0, 1, 318 (dual download), 336, 337, or
// a firmware status (generation 2).
#pragma once

#include "backend/maintenance/flash_target.h"

namespace vexo::maintenance {

// Generation 2: the eight fixed components, the boot code only when its CRC
// differs from the one on flash.
u32 flash_gen2_image(const FlashTarget& target, Bytes image);

// Generations 3 and Tarquel: walks the image headers and, when one has id 1,
// runs the generation's procedure once (0 without such an image).
u32 fw_download(const FlashTarget& target, Bytes image, u32 sw_type);

// Generation 3: the ten fixed rows whose image type the directory carries.
u32 flash_sw3_image(const FlashTarget& target, Bytes image, u32 image_count);

// Tarquel: the directory's entries, unchanged components skipped by CRC.
u32 flash_tarquel_image(const FlashTarget& target, Bytes image, u32 image_count);

// The flash directory of a generation-3 or Tarquel image, searched from base;
// false (logged as a corrupted image) when there is none.
bool image_directory(Bytes image, u64 base, ufi_flash_directory* directory);

// ---- decisions ----

// Whether a component must be written: 0 its CRC on flash equals the image's,
// 1 it differs (or the query failed), 318 the firmware refused the query
// with status 2 or 3.
u32 is_required_flash(const FlashTarget& target, Bytes image, u32 optype, u32 size, u32 offset, u64 base,
                      bool offset_flag);
// Whether the generation-2 boot code must be written (0 the same CRC on flash).
u32 if_required_redboot_flash(const FlashTarget& target, Bytes image);
// Whether the NC-SI component must be written (active firmware above 3.102.148.0, by text).
u32 is_ncsi_required(const FlashTarget& target);
// Whether the PHY component must be written (PHY type 13, interface type 6).
u32 phy_flashing_required(const FlashTarget& target);

}  // namespace vexo::maintenance

// The UFI firmware image format, read from an image held in memory: the kind
// and sub-type of a file, the flash directory search, the component tables of
// each generation and the compatibility check against a controller. Nothing
// here talks to the adapter; every read is checked against the image's size.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include <cstdint>

#include "engine/hm.h"
#include "transport/records/maintenance_records.h"
#include "transport/records/ufi_layout.h"

namespace vexo::maintenance {

using u64 = std::uint64_t;

using Bytes = std::span<const u8>;

// Kinds of a UFI (the sw_type codes of the generation it is for), and the
// answers for a file that cannot be opened or is no known UFI.
inline constexpr u32 kKindGen2 = 2;
inline constexpr u32 kKindGen3 = 3;
inline constexpr u32 kKindTarquel = 5;
inline constexpr u32 kKindCannotOpen = 39;
inline constexpr u32 kKindUnknown = 65535;

// Component offsets of a generation-2 file count from here.
inline constexpr u32 kGen2Base = kUfiGen2HeaderBytes;
// Boot code of a generation-2 file: its CRC in the file and on flash.
inline constexpr u32 kGen2BootCrcInFile = 0x4005C;
inline constexpr u32 kGen2BootCrcOnFlash = 0x3FFFC;
inline constexpr u32 kBootOptype = 1;

// The fixed components of generations 2 and 3 (in flashing order).
using FixedComponent = ufi_fixed_component;
std::span<const FixedComponent> gen2_layout();
std::span<const FixedComponent> gen3_layout();
inline constexpr u32 kNcsiOptype = 13;
inline constexpr u32 kPhyOptype = 99;

// Optype of an image type for a Tarquel entry that gives none; none when the
// component is not flashed.
std::optional<u32> tarquel_optype(u32 image_type);

// Whether bytes [offset, offset + size) lie inside the image (no wrap).
inline bool inside(Bytes image, u64 offset, u64 size) { return offset <= image.size() && size <= image.size() - offset; }

// Little-endian u32 at offset (the caller checked it is inside).
u32 read_u32(Bytes image, u64 offset);

// The 32-byte directory cookie.
std::span<const u8, kUfiCookieBytes> directory_cookie();

// Directory search from start in steps of 32 bytes; a directory counts only
// when a whole one (directory_bytes) lies inside the image. Its offset, or none.
std::optional<u64> find_directory(Bytes image, u64 start, u32 directory_bytes);
// The directory of a generation-3 or Tarquel image at offset (found above).
ufi_flash_directory directory_at(Bytes image, u64 offset);

// First of the 32 entries whose image type matches (whatever the directory's
// number of images says): its index, or none.
std::optional<u32> component_index(const ufi_flash_directory& directory, u32 image_type);

// Base offset of the components of a generation-3 or Tarquel image with
// image_count image headers (128 + 48 × count).
inline u64 image_base(u32 image_count) { return sizeof(ufi_header) + u64{sizeof(ufi_image_header)} * image_count; }

// Kind of the image for a controller of sw_type, and the sub-type (left as the
// caller set it where the kind gives none).
u32 ufi_kind(Bytes image, u32 controller_type, u32* sub_type);

// Whether a UFI of kind and sub_type fits a controller of sw_type and ASIC
// revision. False: the UFI is not compatible.
bool kind_fits(u32 kind, u32 sw_type);
bool revision_fits(u32 sw_type, u32 sub_type, u8 asic_revision);

}  // namespace vexo::maintenance

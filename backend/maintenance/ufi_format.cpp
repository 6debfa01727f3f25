/*
 * Finds out what kind of firmware image a buffer holds, whether it suits a controller, and where
 * its flash directory lies. ufi_kind gives the kind and sub type that kind_fits and revision_fits
 * judge; find_directory gives the offset that directory_at copies from. read_u32 leaves the bounds
 * check to its caller.
 */
#include "backend/maintenance/ufi_format.h"

#include <algorithm>
#include <cstring>

#include "backend/adapter/addressing.h"

namespace vexo::maintenance {
namespace {

bool has_signature(Bytes image) {
  return image.size() >= kUfiSignatureBytes && std::memcmp(image.data(), kUfiSignature, kUfiSignatureBytes) == 0;
}

}  // namespace

std::span<const FixedComponent> gen2_layout() { return kUfiGen2Layout; }
std::span<const FixedComponent> gen3_layout() { return kUfiGen3Layout; }

std::optional<u32> tarquel_optype(u32 image_type) {
  for (const ufi_tarquel_type& t : kUfiTarquelTypes)
    if (t.image_type == image_type) return t.optype;
  return std::nullopt;
}

u32 read_u32(Bytes image, u64 offset) {
  u32 v = 0;
  // Copied rather than cast, as offset may be unaligned; the value is taken in the host's byte
  // order.
  std::memcpy(&v, image.data() + offset, sizeof v);
  return v;
}

std::span<const u8, kUfiCookieBytes> directory_cookie() { return kUfiCookie; }

std::optional<u64> find_directory(Bytes image, u64 start, u32 directory_bytes) {
  // Steps by the cookie's length from start, so a cookie between two steps is not found. The bound
  // covers the whole directory, not just the cookie, so a hit can be copied in full.
  for (u64 at = start; inside(image, at, directory_bytes); at += kUfiCookieBytes)
    if (std::equal(kUfiCookie.begin(), kUfiCookie.end(), image.begin() + static_cast<std::ptrdiff_t>(at))) return at;
  return std::nullopt;
}

ufi_flash_directory directory_at(Bytes image, u64 offset) {
  ufi_flash_directory d{};
  if (inside(image, offset, sizeof d)) std::memcpy(&d, image.data() + offset, sizeof d);
  return d;
}

std::optional<u32> component_index(const ufi_flash_directory& directory, u32 image_type) {
  for (u32 i = 0; i < kUfiDirectoryEntries; ++i)
    if (directory.entries[i].image_type == image_type) return i;
  return std::nullopt;
}

u32 ufi_kind(Bytes image, u32 controller_type, u32* sub_type) {
  if (controller_type == SW_TYPE_SW2) {
    if (image.size() < kUfiGen2HeaderBytes || !has_signature(image)) return kKindUnknown;
    return image[offsetof(ufi_header, generation)] == '2' ? kKindGen2 : kKindUnknown;
  }
  if (image.size() < sizeof(ufi_header) || !has_signature(image)) return kKindUnknown;
  const u8 generation = image[offsetof(ufi_header, generation)];
  const u8 support = image[offsetof(ufi_header, asic_support)];
  if (generation == '3') {
    // 0x10 becomes 4, 0x11 becomes 11 and any other byte 3; the generation 4 branch stores the raw
    // byte instead.
    if (sub_type) *sub_type = support == 0x10 ? 4 : support == 0x11 ? 11 : 3;
    return kKindGen3;
  }
  if (generation == '4') {
    pdebug(kBackend, 5, "%s:ASIC support byte 0x%x\n", __func__, support);
    // Another byte leaves *sub_type as it was, so the caller must set it beforehand.
    if (sub_type && (support == 0x10 || support == 0x11 || support == 0x20)) *sub_type = support;
    return kKindTarquel;
  }
  return kKindUnknown;
}

bool kind_fits(u32 kind, u32 sw_type) { return sw_type != SW_TYPE_UNKNOWN && kind == sw_type; }

bool revision_fits(u32 sw_type, u32 sub_type, u8 asic_revision) {
  if (sw_type == SW_TYPE_SW3) {
    if (asic_revision < 0x10) return true;
    // Of the sub types 3, 4 and 11, revision 0x10 takes 4 and 11, and a higher one takes 11 alone.
    if (asic_revision == 0x10) return sub_type != 3;
    return sub_type != 3 && sub_type != 4;
  }
  // The raw support byte is compared: sub type 0x20 covers revision 0x11, sub type 0x10 does not.
  if (sw_type == SW_TYPE_TARQUEL) return sub_type >= asic_revision;
  return true;
}

}  // namespace vexo::maintenance

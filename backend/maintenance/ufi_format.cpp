#include "backend/maintenance/ufi_format.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "backend/adapter/addressing.h"

namespace vexo::maintenance {
namespace {

constexpr FixedComponent kGen2Layout[] = {
    {0x100000, 0x140000, 0, 0}, {0x240000, 0x140000, 9, 0}, {0x380000, 0x140000, 10, 0},
    {0x4C0000, 0x140000, 11, 0}, {0x000000, 0x40000, 1, 0}, {0x700000, 0x40000, 2, 0},
    {0x080000, 0x40000, 8, 0},   {0x780000, 0x40000, 3, 0},
};

constexpr FixedComponent kGen3Layout[] = {
    {0x200000, 0x200000, 0, 0xA0}, {0x040000, 0x100000, 1, 0xE0}, {0xC00000, 0x80000, 2, 0x22},
    {0xC80000, 0x80000, 3, 0x20},  {0xD00000, 0x80000, 8, 0x21},  {0x400000, 0x200000, 9, 0xB0},
    {0x600000, 0x200000, 10, 0xA2}, {0x800000, 0x200000, 11, 0xB2}, {0xF40000, 0x40000, 13, 0x10},
    {0x140000, 0x40000, 99, 0xC0},
};

struct TarquelType {
  u32 image_type;
  u32 optype;
};
// Image types 0xA2 and 0xB2 are not flashed on Tarquel.
constexpr TarquelType kTarquelTypes[] = {
    {0xA0, 0},  {0xE0, 1},  {0x22, 2},  {0x20, 3},  {0x21, 8},  {0xB0, 9},
    {0x10, 13}, {0xC0, 21}, {0x30, 22}, {0xD0, 18}, {0xD1, 19}, {0xD2, 23},
};

constexpr std::array<u8, kUfiCookieBytes> make_cookie() {
  std::array<u8, kUfiCookieBytes> c{};
  constexpr char head[] = "*** VD FLAS";
  constexpr char tail[] = "H DIRECTORY *** ";
  for (size_t i = 0; i < 11; ++i) c[i] = static_cast<u8>(head[i]);
  for (size_t i = 0; i < 16; ++i) c[16 + i] = static_cast<u8>(tail[i]);
  return c;
}
constexpr std::array<u8, kUfiCookieBytes> kCookie = make_cookie();

bool has_signature(Bytes image) {
  return image.size() >= kUfiSignatureBytes && std::memcmp(image.data(), kUfiSignature, kUfiSignatureBytes) == 0;
}

}  // namespace

std::span<const FixedComponent> gen2_layout() { return kGen2Layout; }
std::span<const FixedComponent> gen3_layout() { return kGen3Layout; }

std::optional<u32> tarquel_optype(u32 image_type) {
  for (const TarquelType& t : kTarquelTypes)
    if (t.image_type == image_type) return t.optype;
  return std::nullopt;
}

u32 read_u32(Bytes image, u64 offset) {
  u32 v = 0;
  std::memcpy(&v, image.data() + offset, sizeof v);
  return v;
}

std::span<const u8, kUfiCookieBytes> directory_cookie() { return kCookie; }

std::optional<u64> find_directory(Bytes image, u64 start, u32 directory_bytes) {
  for (u64 at = start; inside(image, at, directory_bytes); at += kUfiCookieBytes)
    if (std::equal(kCookie.begin(), kCookie.end(), image.begin() + static_cast<std::ptrdiff_t>(at))) return at;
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
    if (sub_type) *sub_type = support == 0x10 ? 4 : support == 0x11 ? 11 : 3;
    return kKindGen3;
  }
  if (generation == '4') {
    pdebug(kBackend, 5, "%s:ASIC support byte 0x%x\n", __func__, support);
    if (sub_type && (support == 0x10 || support == 0x11 || support == 0x20)) *sub_type = support;
    return kKindTarquel;
  }
  return kKindUnknown;
}

bool kind_fits(u32 kind, u32 sw_type) { return sw_type != SW_TYPE_UNKNOWN && kind == sw_type; }

bool revision_fits(u32 sw_type, u32 sub_type, u8 asic_revision) {
  if (sw_type == SW_TYPE_SW3) {
    if (asic_revision < 0x10) return true;
    if (asic_revision == 0x10) return sub_type != 3;
    return sub_type != 3 && sub_type != 4;
  }
  if (sw_type == SW_TYPE_TARQUEL) return sub_type >= asic_revision;
  return true;
}

}  // namespace vexo::maintenance

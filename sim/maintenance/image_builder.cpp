/*
 * Assembles firmware update files in memory, one layout per controller generation. Each UFI
 * builder works out the file size and zero-fills the buffer before anything else, because the
 * helpers copy to absolute offsets without checking the buffer's length. It then stamps the file
 * header, writes the components with their CRCs while gathering directory rows, and places the
 * finished flash directory last. Directory rows hold offsets relative to UfiImage::base, whereas
 * the copies into the buffer add that base. The Velkor object file has no directory, and
 * update_file picks the format from the ASIC.
 */
#include "sim/maintenance/image_builder.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>

#include "sim/maintenance/maintenance_firmware.h"
#include "transport/records/ufi_layout.h"

namespace vexo::sim {
namespace {

// Generation 2 keeps its directory in the gap after the boot code.
constexpr u32 kGen2Directory = 0x40000;

// The generation is stored as its character code, so '4' becomes 0x34 and not 4.
void header(std::vector<u8>& out, char generation, u32 image_count, u8 asic_support) {
  ufi_header h{};
  std::memcpy(h.signature, kUfiSignature, kUfiSignatureBytes);
  h.image_count = image_count;
  h.generation = static_cast<u8>(generation);
  h.asic_support = asic_support;
  std::memcpy(out.data(), &h, sizeof h);
}

void image_headers(std::vector<u8>& out, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    ufi_image_header ih{};
    // With the two headers of generation 3 the ids come out as 1 and 2.
    ih.image_id = i == 0 ? 1 : 2;
    std::memcpy(out.data() + sizeof(ufi_header) + sizeof ih * i, &ih, sizeof ih);
  }
}

// Fills a component area: contents from the version and image type, the
// version mark in the main firmware, the CRC in the last 4 bytes.
void component(std::vector<u8>& out, uint64_t at, u32 size, u32 image_type, const std::string& version) {
  // Without this return, size - 4 below would wrap to a huge unsigned count; such a component
  // stays all zeros.
  if (size < 4) return;
  // The image type is the CRC's starting value, so the pattern depends on both type and version
  // and comes out the same on every run.
  u32 state = static_cast<u32>(crc32(image_type, reinterpret_cast<const Bytef*>(version.data()),
                                     static_cast<uInt>(version.size())));
  // Stops short of the CRC's 4 bytes, and the min trims the last word when size is not a multiple
  // of 4. For size 10, i = 0 writes 4 bytes and i = 4 writes 2, leaving bytes 6 to 9 for the CRC.
  for (u32 i = 0; i + 4 < size; i += 4) {
    state = state * 1664525u + 1013904223u;
    std::memcpy(out.data() + at + i, &state, std::min<u32>(4, size - 4 - i));
  }
  if (image_type == 0xA0) {
    const std::string mark = std::string(kVersionMark) + version;
    // The extra byte copies the terminating NUL, which separates the version from the pattern
    // behind it. A small component cuts the text short before the CRC.
    std::memcpy(out.data() + at, mark.c_str(), std::min<size_t>(mark.size() + 1, size - 4));
  }
  // Has to come after the mark, which changes bytes that the CRC covers.
  const u32 crc = static_cast<u32>(crc32(0, out.data() + at, size - 4));
  std::memcpy(out.data() + at + size - 4, &crc, 4);
}

void entry(ufi_flash_directory& d, u32 i, u32 image_type, u32 offset, u32 size, u16 optype) {
  d.entries[i].image_type = image_type;
  d.entries[i].offset = offset;
  d.entries[i].size = size;
  d.entries[i].optype = optype;
}

void directory(std::vector<u8>& out, uint64_t at, ufi_flash_directory d) {
  std::memcpy(d.cookie, kUfiCookie.data(), kUfiCookie.size());
  std::memcpy(out.data() + at, &d, sizeof d);
}

}  // namespace

UfiImage gen2_ufi(const std::string& version) {
  UfiImage u;
  u.base = kUfiGen2HeaderBytes;
  u.directory = u.base + kGen2Directory;
  // A fixed size, not one derived from the table: the offset plus size of each row in
  // kUfiGen2Layout must stay within 0x7C0000.
  u.bytes.assign(u.base + 0x7C0000, 0);
  header(u.bytes, '2', 0, 0);
  ufi_flash_directory d{};
  u32 i = 0;
  for (const ufi_fixed_component& r : kUfiGen2Layout) {
    // Generation 2 names no image types; its main firmware is optype 0.
    component(u.bytes, u.base + r.offset, r.size, r.optype == 0 ? 0xA0 : 0x100 + r.optype, version);
    entry(d, i++, 0, r.offset, r.size, static_cast<u16>(r.optype));
  }
  directory(u.bytes, u.directory, d);
  return u;
}

UfiImage gen3_ufi(std::span<const u32> image_types, u8 asic_support, const std::string& version) {
  UfiImage u;
  u.base = sizeof(ufi_header) + sizeof(ufi_image_header) * 2;
  u.directory = u.base;
  // Starts at the directory's end, so a file with no matching image type still has room for it;
  // each matching row can only push the end further out.
  uint64_t end = u.base + sizeof(ufi_flash_directory);
  for (const ufi_fixed_component& r : kUfiGen3Layout)
    for (u32 t : image_types)
      if (t == r.image_type) end = std::max<uint64_t>(end, u.base + r.offset + r.size);
  u.bytes.assign(end, 0);
  header(u.bytes, '3', 2, asic_support);
  image_headers(u.bytes, 2);
  ufi_flash_directory d{};
  u32 i = 0;
  // Entries follow the order of the layout table, not that of image_types. A type without a row in
  // the table adds nothing.
  for (const ufi_fixed_component& r : kUfiGen3Layout)
    for (u32 t : image_types)
      if (t == r.image_type && i < kUfiDirectoryEntries) {
        component(u.bytes, u.base + r.offset, r.size, r.image_type, version);
        entry(d, i++, r.image_type, r.offset, r.size, static_cast<u16>(r.optype));
      }
  d.image_count = i;
  directory(u.bytes, u.directory, d);
  return u;
}

std::vector<TarquelEntry> default_tarquel_entries() {
  return {
      {0xA0, 0, 0x9000},           // main firmware, two chunks
      {0xE0, 1, 0x2000},           // boot code
      {0x30, kNoOptype, 0x1000},   // written by the table's optype 22
      {0xA2, kNoOptype, 0x1000},   // not flashed on Tarquel
  };
}

UfiImage tarquel_ufi(std::span<const TarquelEntry> entries, u8 asic_support, const std::string& version) {
  UfiImage u;
  u.base = sizeof(ufi_header) + sizeof(ufi_image_header);
  u.directory = u.base;
  uint64_t end = u.base + sizeof(ufi_flash_directory);
  for (const TarquelEntry& e : entries) end += e.size;
  u.bytes.assign(end, 0);
  header(u.bytes, '4', 1, asic_support);
  image_headers(u.bytes, 1);
  ufi_flash_directory d{};
  // The directory itself sits at the base, so the first component follows it. With the default
  // entries the components start 0, 0x9000, 0xB000 and 0xC000 bytes after the directory.
  u32 offset = sizeof(ufi_flash_directory);
  u32 i = 0;
  for (const TarquelEntry& e : entries) {
    // Entries past the directory's capacity are not written, but their room was already counted in
    // the file size and stays zero.
    if (i == kUfiDirectoryEntries) break;
    component(u.bytes, u.base + offset, e.size, e.image_type, version);
    entry(d, i++, e.image_type, offset, e.size, e.optype);
    offset += e.size;
  }
  d.image_count = i;
  directory(u.bytes, u.directory, d);
  return u;
}

std::vector<u8> object_file(u32 size, const std::string& version) {
  // A size smaller than the header is raised to it, and file_size below records the raised value.
  std::vector<u8> out(std::max<u32>(size, sizeof(object_file_header)));
  for (size_t i = sizeof(object_file_header); i < out.size(); ++i) out[i] = static_cast<u8>(i * 31 + 7);
  object_file_header h{};
  h.file_size = static_cast<u32>(out.size());
  h.magic_low = kObjectMagicLow;
  h.magic_high = kObjectMagicHigh;
  h.file_type = kObjectFileType;
  std::snprintf(h.revision_name, sizeof h.revision_name, "Simulated Velkor firmware");
  std::snprintf(h.date, sizeof h.date, "2026-12-27");
  // A version longer than the field is cut and still ends in a NUL.
  std::snprintf(h.revision, sizeof h.revision, "%s", version.c_str());
  std::memcpy(out.data(), &h, sizeof h);
  return out;
}

std::vector<u8> update_file(vexo::pci::Asic asic, const std::string& version) {
  using vexo::pci::Asic;
  constexpr u32 kMainFirmware[] = {0xA0};
  switch (asic) {
    case Asic::Sw2:
      return gen2_ufi(version).bytes;
    case Asic::Sw3:
      return gen3_ufi(kMainFirmware, 0x11, version).bytes;
    case Asic::Tarquel:
      return tarquel_ufi(default_tarquel_entries(), 0x20, version).bytes;
    case Asic::Velkor:
      return object_file(40000, version);
    default:
      // Callers have to treat an empty result as "no update file for this controller".
      return {};
  }
}

bool write_file(const std::string& path, std::span<const u8> bytes) {
  // A failed open sets the stream's fail bit and the write then does nothing, so the test at the
  // end reports that case too.
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace vexo::sim

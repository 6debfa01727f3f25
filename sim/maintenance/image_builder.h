// Small valid firmware files for each generation, made by the project's own
// builder for tests, the fuzz seeds and the command-line client's tour:
//
//   vexo::sim::UfiImage ufi = vexo::sim::tarquel_ufi(vexo::sim::default_tarquel_entries(), 0x10, "10.6.120.0");
//   write ufi.bytes to a file; run UpgradeFlashROM on it.
//
// Every component holds bytes that follow from the version text, its CRC (a
// CRC-32 of the rest) in its last 4 bytes; the main firmware component (image
// type 0xA0) begins with "SIMFW <version>", which the simulated firmware
// reports as its version on flash once the component is written.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/hm.h"
#include "transport/pci_ids.h"
#include "transport/records/maintenance_records.h"

namespace vexo::sim {

struct UfiImage {
  std::vector<u8> bytes;
  uint64_t base = 0;       // components count from here
  uint64_t directory = 0;  // file offset of the flash directory
  // File offset of a component area, from its offset relative to the base.
  uint64_t at(uint64_t offset) const { return base + offset; }
};

// Generation 2: the eight fixed components (about 8 MiB).
UfiImage gen2_ufi(const std::string& version);

// Generation 3: the fixed rows of the given image types (0xE0 alone needs
// about 1.3 MiB); asic_support decides the sub-type (0x10: 4, 0x11: 11, else 3).
UfiImage gen3_ufi(std::span<const u32> image_types, u8 asic_support, const std::string& version);

// Tarquel: the entries given, laid out one after the other from the base.
struct TarquelEntry {
  u32 image_type;
  u16 optype;  // kNoOptype: the entry gives none
  u32 size;    // its room, CRC included (at least 4)
};
std::vector<TarquelEntry> default_tarquel_entries();
UfiImage tarquel_ufi(std::span<const TarquelEntry> entries, u8 asic_support, const std::string& version);

// A Velkor firmware object file of `size` bytes (at least 184) whose header
// names `version` as its revision.
std::vector<u8> object_file(u32 size, const std::string& version);

// The smallest update file of the builder for a controller generation (sw2:
// generation 2; sw3: generation 3 with the main firmware only; Tarquel:
// default_tarquel_entries(); Velkor: an object file), its main firmware
// carrying version. Empty for a generation without firmware update.
std::vector<u8> update_file(vexo::pci::Asic asic, const std::string& version);

// Writes bytes to path; false when it cannot.
bool write_file(const std::string& path, std::span<const u8> bytes);

}  // namespace vexo::sim

// Firmware records of network boot: the boot configuration (subsystem 1, get
// opcode 66, set 67) and the PCI function mapping (subsystem 1, opcode 83).
// Little-endian, packed; shared by the library and the simulated adapter.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)

// A write sends back the eight bytes just read with only its fields changed.
struct boot_config {
  u8 boot_status;  // 1 enabled
  u8 reserved1;
  u8 native_mode;  // non-zero: advanced mode
  u8 boot_method;  // 1 PXE, 2 and above iBFT, 0 network boot off
  u8 reserved4[4];
};

struct pci_func_mapping {
  u8 reserved0[32];
  u32 expansion_ROM_enabled;  // bit n: PCI function n has its option ROM enabled
  u8 reserved36[32];
};

#pragma pack(pop)

static_assert(sizeof(boot_config) == 8);
static_assert(offsetof(boot_config, native_mode) == 2 && offsetof(boot_config, boot_method) == 3);
static_assert(sizeof(pci_func_mapping) == 68 && offsetof(pci_func_mapping, expansion_ROM_enabled) == 32);

inline constexpr u8 kBootMethodPxe = 1;
inline constexpr u8 kBootMethodIbft = 2;

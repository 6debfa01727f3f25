// The PCI configuration read record, shared by the host PCI data and the
// controller backend.
#pragma once

#include <cstddef>

#include "engine/hm.h"

#pragma pack(push, 1)
// PCI configuration read (subsystem 1, opcode 72): offset, length, then an
// image of configuration space holding the bytes read at their own offset.
struct pci_conf_read {
  u32 offset;
  u32 length;
  u8 config[256];
};
static_assert(sizeof(pci_conf_read) == 264);
static_assert(offsetof(pci_conf_read, length) == 4 && offsetof(pci_conf_read, config) == 8);
#pragma pack(pop)

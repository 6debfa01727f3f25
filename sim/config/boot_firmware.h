// Simulated boot settings: each PCI function's eight boot-configuration bytes
// (kept whole, so bytes the library does not change read back as they were)
// and the controller's option-ROM mask.
//   vexo::sim::boot(sim.controllers()[0].functions[2]).bytes[3] = 2;
#pragma once

#include <array>

#include "sim/simulator.h"

namespace vexo::sim {

struct BootFirmware {
  std::array<u8, 8> bytes{1, 0, 0, 1, 0, 0, 0, 0};  // enabled, PXE
  std::vector<std::array<u8, 8>> writes;             // every accepted set, in order
};
struct BootRomFirmware {
  u32 expansion_rom_enabled = 0xFFFFFFFF;
};

inline BootFirmware& boot(Function& f) { return f.state<BootFirmware>(); }
inline BootRomFirmware& boot_rom(Controller& c) { return c.state<BootRomFirmware>(); }

// Boot configuration (1/66, 1/67) and PCI function mapping (1/83).
void register_boot_commands(Simulator& sim);

}  // namespace vexo::sim

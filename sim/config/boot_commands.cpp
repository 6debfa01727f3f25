// Firmware answers to the boot-configuration and PCI-function-mapping
// commands (transport/records/boot_records.h).
#include <cstring>

#include "sim/config/boot_firmware.h"
#include "sim/config/record_io.h"
#include "transport/records/boot_records.h"

namespace vexo::sim {
namespace {

// Serves each function's boot bytes from BootFirmware: a set replaces them and a later get copies
// them back, so the two commands meet only in that state. The ROM mask is kept per controller
// instead.
void get_boot(Command& c) {
  boot_config r;
  if (!take(c, r)) return;
  std::memcpy(c.payload.data(), boot(c.function).bytes.data(), sizeof r);
}

void set_boot(Command& c) {
  boot_config r;
  if (!take(c, r)) return;
  BootFirmware& b = boot(c.function);
  std::memcpy(b.bytes.data(), &r, sizeof r);
  b.writes.push_back(b.bytes);
}

void pci_mapping(Command& c) {
  pci_func_mapping r;
  if (!take(c, r)) return;
  // Clearing the request first makes every field but the ROM mask answer as zero.
  r = {};
  r.expansion_ROM_enabled = boot_rom(c.controller).expansion_rom_enabled;
  std::memcpy(c.payload.data(), &r, sizeof r);
}

}  // namespace

void register_boot_commands(Simulator& sim) {
  sim.on(1, 66, get_boot);
  sim.on(1, 67, set_boot);
  sim.on(1, 83, pci_mapping);
}

}  // namespace vexo::sim

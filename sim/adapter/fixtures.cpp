// Named hosts for tests, benchmarks and the command-line client.
#include "sim/adapter/fixtures.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "sim/adapter/firmware.h"
#include "sim/maintenance/maintenance_firmware.h"
#include "sim/config/personality_firmware.h"
#include "sim/config/profile_firmware.h"
#include "sim/iscsi/iscsi_state.h"
#include "sim/port/port_firmware.h"

namespace vexo::sim {
namespace {

constexpr std::array<std::string_view, 15> kNames = {"sw3",          "sw2-nic",      "two-on-bus", "velkor",
                                                     "tarquel",      "tarquel-iscsi", "tarquel-six", "tarquel-npar",
                                                     "qop",          "baset",        "dcbx-peer",  "largest",
                                                     "nic-vfs",      "none",
                                                     "sw2-iscsi"};

// The firmware commands of every area, installed by each fixture load (tests
// and the command-line client alike). An area adds its register function here.
constexpr void (*kAreaCommands[])(Simulator&) = {
    register_adapter_commands,
    register_maintenance_commands,
    register_config_commands,
    register_iscsi_commands,
    register_port_commands,
};

std::unique_ptr<Simulator>& installed() {
  static std::unique_ptr<Simulator> s;
  return s;
}

void set_text(char* to, size_t width, const char* from) {
  std::memset(to, 0, width);
  std::snprintf(to, width, "%s", from);
}

// Firmware defaults of a generation: model, versions, boot images, OEM data, VPD.
void fill_firmware(Controller& c, const char* model) {
  AdapterFirmware& fw = firmware(c);
  set_text(fw.model_number, sizeof fw.model_number, model);
  // A host driver's version is at most six characters in the tree.
  set_text(fw.driver_version, sizeof fw.driver_version, "12.0.4");
  cntr_additional_attribs& a = fw.additional;
  a.on_die_temperature = 45;
  set_text(a.fcoe_universal_version, 32, "11.2.1.0");
  set_text(a.fcoe_x86_bios_version, 32, "11.2.1.1");
  set_text(a.fcoe_efi_version, 32, "11.2.1.2");
  set_text(a.fcoe_fcode_version, 32, "11.2.1.3");
  set_text(a.uefi_bios_version, 32, "11.2.2.0");
  set_text(a.uefi_nic_version, 32, "11.2.2.1");
  set_text(a.uefi_fcode_version, 32, "11.2.2.2");
  set_text(a.uefi_scsi_version, 32, "11.2.2.3");
  set_text(a.phy_firmware_version, sizeof a.phy_firmware_version, "2.4.7");
  std::memcpy(a.phy_configuration_id, "1a2b3c4d", 8);
  a.ipl_file_number = c.asic == Asic::Tarquel ? 256 : 7;
  a.ipl_file_revision = 0x0a;
  oem_params& o = fw.oem;
  o.serial_prefix[0] = 'Q';
  o.serial_prefix[1] = 'X';
  for (u8 i = 0; i < sizeof o.serial_bytes; ++i) o.serial_bytes[i] = static_cast<u8>(0x10 + i);
  set_text(o.oem_serial_number, sizeof o.oem_serial_number, c.serial.c_str());
  o.personality_management_word = 0x1f;
  for (size_t i = 0; i < sizeof fw.vpd; ++i) fw.vpd[i] = static_cast<u8>(i);
  if (c.asic == Asic::Sw2 || c.asic == Asic::Sw3) fw.ffv_supported = false;
  // The NC-SI version: five numbers on generation 2, a text on 3.
  if (c.asic == Asic::Sw2) {
    const u16 version[5] = {1, 0, 3, 0, 12};
    std::memcpy(fw.ncsi_version, version, sizeof version);
  } else if (c.asic == Asic::Sw3) {
    set_text(reinterpret_cast<char*>(fw.ncsi_version), sizeof fw.ncsi_version, "1.1.0.5");
  }
}

// What an adapter's firmware tells of its shape: a controller without iSCSI
// functions offers and is configured for NIC alone, and each port answers
// itself as the active port of the functions on it (the link parameters name
// ports 0 and 1 only).
void fill_shape(Controller& c) {
  const bool has_iscsi = std::any_of(c.functions.begin(), c.functions.end(),
                                     [](const Function& f) { return f.kind == FunctionKind::Iscsi; });
  if (!has_iscsi) {
    set_text(firmware(c).personalities, sizeof firmware(c).personalities, "NIC");
    personality(c).configured = "NIC";
  }
  for (size_t p = 0; p < 2 && p < static_cast<size_t>(c.ports); ++p) {
    port_firmware(c, p).active_port = static_cast<u8>(p);
  }
}

Controller& add(Simulator& sim, const ControllerSpec& spec, const char* model) {
  Controller& c = sim.add_controller(spec);
  fill_firmware(c, model);
  if (c.asic == Asic::Tarquel) preload_iscsi_regions(c);
  fill_shape(c);
  return c;
}

// Moves a controller's functions to other PCI device and function numbers
// (from `device`, `first_function` on), so two adapters can share a bus.
void move_functions(Simulator& sim, Controller& c, u8 iscsi_device, u8 nic_device, u8 first_nic_function) {
  u8 iscsi = 0, nic = first_nic_function;
  for (Function& f : c.functions) {
    if (f.kind == FunctionKind::Iscsi) {
      f.device = iscsi_device;
      f.function = iscsi++;
    } else {
      f.device = nic_device;
      f.function = nic++;
    }
  }
  sim.sync();
}

bool build(Simulator& sim, std::string_view name) {
  if (name == "sw3") {
    add(sim, {Asic::Sw3, "SW3SIM0001", 2, 2, 2, 3}, "SW3-2P");
  } else if (name == "sw2-nic") {
    add(sim, {Asic::Sw2, "SW2SIM0001", 2, 0, 2, 4}, "SW2-2P");
  } else if (name == "two-on-bus") {
    // Same bus and device number: only the serial numbers tell the adapters apart.
    add(sim, {Asic::Sw3, "SW3SIMA001", 2, 1, 1, 5}, "SW3-2P");
    Controller& b = add(sim, {Asic::Sw3, "SW3SIMB002", 2, 1, 1, 5}, "SW3-2P");
    move_functions(sim, b, 0, 0, 3);
    b.functions.front().function = 2;
    sim.sync();
  } else if (name == "velkor") {
    add(sim, {Asic::Velkor, "VLKSIM0001", 2, 0, 2, 6}, "VLK-2P");
  } else if (name == "tarquel") {
    add(sim, {Asic::Tarquel, "TRQSIM0001", 2, 0, 2, 7}, "TRQ-2P");
  } else if (name == "qop") {
    add(sim, {Asic::Qop, "QOPSIM0001", 2, 0, 2, 8}, "QOP-2P");
  } else if (name == "tarquel-iscsi") {
    add(sim, {Asic::Tarquel, "TRQSIM0002", 2, 2, 2, 8}, "TRQ-2P");
  } else if (name == "tarquel-six") {
    add(sim, {Asic::Tarquel, "TRQSIM0006", 2, 0, 6, 10}, "TRQ-2P");
  } else if (name == "tarquel-npar") {
    // NPAR on both ports: six channels sharing the links.
    Controller& c = add(sim, {Asic::Tarquel, "TRQSIMN001", 2, 0, 6, 11}, "TRQ-2P");
    make_multichannel(profiles(c), 5, 10, 50);
  } else if (name == "baset") {
    // Two 10GBASE-T ports.
    Controller& c = add(sim, {Asic::Sw3, "SW3SIMT001", 2, 0, 2, 8}, "SW3-2T");
    for (size_t p = 0; p < 2; ++p) make_baset_port(port_firmware(c, p));
  } else if (name == "dcbx-peer") {
    // An SFP+ port 0 whose link partner sends DCBX and LLDP; port 1 has none.
    Controller& c = add(sim, {Asic::Tarquel, "TRQSIMP001", 2, 0, 2, 9}, "TRQ-2P");
    add_link_partner(port_firmware(c, 0));
  } else if (name == "largest") {
    // 16 controllers of 4 ports with 8 iSCSI and 4 NIC functions each. The NIC
    // driver describes at most 8 PCI devices of 8 functions: two adapters share
    // a bus and a NIC device, told apart by their serial numbers.
    for (int k = 0; k < 16; ++k) {
      char serial[32];
      std::snprintf(serial, sizeof serial, "LRGSIM%04d", k);
      Controller& c = add(sim, {Asic::Sw3, serial, 4, 8, 4, 0x10 + k / 2}, "SW3-4P");
      if (k % 2) move_functions(sim, c, 2, 1, 4);
    }
  } else if (name == "nic-vfs") {
    // The sw3 above whose first NIC function has four SR-IOV virtual functions.
    Controller& c = add(sim, {Asic::Sw3, "SW3SIMV001", 2, 2, 2, 3}, "SW3-2P");
    for (Function& f : c.functions) {
      if (f.kind != FunctionKind::Nic) continue;
      f.vf_count = 4;
      for (u8 n = 0; n < 4; ++n) f.vfs[n] = {{0x02, 0x5e, 0x56, 0x46, 0, n}, static_cast<u16>(n ? 100 + n : 0), 100, 1, {}};
      break;
    }
  } else if (name == "sw2-iscsi") {
    add(sim, {Asic::Sw2, "SW2SIM0002", 2, 2, 2, 12}, "SW2-2P");
  } else if (name != "none") {
    return false;
  }
  return true;
}

}  // namespace

std::span<const std::string_view> fixture_names() { return kNames; }

bool load_fixture(Simulator& sim, std::string_view name) {
  for (auto register_commands : kAreaCommands) register_commands(sim);
  Simulator::SyncBatch batch(sim);
  return build(sim, name);
}

int install_fixture(std::string_view name, const std::string& host_root) {
  bool known = false;
  for (std::string_view n : kNames) known = known || n == name;
  if (!known) return 1;
  uninstall_fixture();
  installed() = std::make_unique<Simulator>(host_root);
  return load_fixture(*installed(), name) ? 0 : 1;
}

Simulator* installed_simulator() { return installed().get(); }

void uninstall_fixture() { installed().reset(); }

}  // namespace vexo::sim

// The firmware side of the controller-level commands that adapter discovery
// sends, with the state behind them that a test can set, per controller:
//
//   vexo::sim::Simulator sim;
//   vexo::sim::load_fixture(sim, "sw3");
//   sim.controllers()[0].state<vexo::sim::AdapterFirmware>().firmware_status = 2;  // "Critical"
//
// Commands answered (subsystem/opcode): controller attributes 1/32 (540 bytes),
// start management service 1/88, OEM parameters 1/76, additional attributes
// 1/121, available personalities 1/113, VPD 1/91, FFV parameters 19/2, PCI
// configuration 1/72 and configuration signature 1/78 and 1/79. The chip
// state (`chip_state`) is answered by the maintenance area's core-dump
// properties 11/21, the switch-configuration read 1/81 (the Velkor probe) by
// the profiles' legacy configuration.
#pragma once

#include <string_view>

#include "sim/simulator.h"
#include "transport/controller_records.h"

namespace vexo::sim {

// Firmware state of one controller (Controller::state<AdapterFirmware>()).
// The fault knobs a test sets are fields: virtual_function, attribs_fail_mask.
struct AdapterFirmware {
  char manufacturer[32] = "Quorix";
  char model_number[32] = "SIM-MODEL";
  char description[64] = "Simulated Marrowlink adapter";
  char active_firmware_version[32] = "10.6.99.0";
  char bios_version[32] = "10.6.99.0";
  char boot_code_version[32] = "10.6.99.0";
  char driver_version[32] = "10.6.99.1";
  char firmware_version_on_flash[32] = "10.6.99.0";
  u32 capability_mask = 0x0013;  // TCP offload, Raw Ethernet, iSCSI Initiator
  u32 default_eto = 60;
  u16 max_cdb_length = 16;
  u16 ldto = 30;
  u8 iscsi_versions = 0x00;  // minimum 0, maximum 0
  u8 firmware_status = 0;    // working
  u16 subsys_vendor_id = 0;
  u16 subsys_device_id = 0x0001;
  u8 chip_state = 0;  // alive
  // Probes of a NIC function are refused as on an SR-IOV virtual function.
  bool virtual_function = false;
  bool ffv_supported = true;
  char ffv_name[32] = "SIMFFV";
  // Functions (bit = position in Controller::functions) whose attributes fetch fails.
  uint64_t attribs_fail_mask = 0;
  cntr_additional_attribs additional{};
  oem_params oem{};
  char personalities[512] = "NIC/iSCSI";
  u8 vpd[kVpdDataBytes] = {};
  u8 config_signature[132] = {};
  // The NC-SI version of the attributes: five u16 on generation 2, a text on 3
  // (which may fill all 12 bytes).
  u8 ncsi_version[12] = {};
};

// Shorthand for controller.state<AdapterFirmware>() (defaults on first use).
inline AdapterFirmware& firmware(Controller& controller) { return controller.state<AdapterFirmware>(); }

// Installs the command handlers above into the simulator.
void register_adapter_commands(Simulator& sim);
// The handler of one of those commands, for a test that wraps it.
Handler adapter_command(u8 subsystem, u8 opcode);

// Adds the controllers of the fixture `name` (see fixtures.h) to the simulator
// and registers the commands. False for an unknown name.
bool load_fixture(Simulator& sim, std::string_view name);

// The simulator that install_fixture (fixtures.h) made, or none.
Simulator* installed_simulator();
// Removes that simulator (the library's driver is the C library's again).
void uninstall_fixture();

}  // namespace vexo::sim

// The firmware side of the port commands, with the state behind them that a
// test can set, per port of a controller:
//
//   vexo::sim::Simulator sim;
//   vexo::sim::load_fixture(sim, "sw3");
//   vexo::sim::port_firmware(sim.controllers()[0], 1).beacon_supported = false;
//
// The state is the port's typed state (controller.port(n).state<PortFirmware>());
// port_firmware() fills the defaults of port n on first use.
//
// Commands answered (subsystem/opcode): PHY details 1/102, port name 1/77,
// link status 1/5 (header version 1) and NIC link parameters (version 0),
// port state 1/71 and 1/62 (Velkor: version 1 with the link byte), TX throttle
// 1/133 and 1/132, beacon 1/70 and 1/69, firmware configuration 1/58,
// operating parameters 1/108, NVP value 18/12 and 18/10, 10GBASE-T statistics
// 18/8 (version 1: 28 words), DCBX configuration 16/1 and 16/2 (version 0 of
// 312 bytes, version 1 of 368), DCBX MIB 16/3 (60 bytes on Velkor, 108
// elsewhere), DCBX mode 16/4 and 16/5, LLDP 15/1, 15/2 and 15/3.
#pragma once

#include <type_traits>

#include "sim/simulator.h"
#include "transport/records/dcb_records.h"
#include "transport/records/port_records.h"

namespace vexo::sim {

inline constexpr size_t kSimPorts = 4;


// Firmware state of one physical port.
struct PortFirmware {
  bool filled = false;  // the defaults of its port number are in
  char name = 'A';
  phy_details phy{};
  u8 physical_port_speed = 4;  // 10Gb, link up
  u16 qos_link_speed = 0;
  u8 link_state = 1;          // byte 1 of the version-1 link status (0 while the port is disabled)
  u8 logical_link_state = 1;  // byte 8 of it: 1 up, 0 down
  u8 active_port = 0;
  bool enabled = true;
  u32 tx_throttle = 2;
  bool beacon_supported = true;
  bool beaconing = false;
  u8 beacon_duration = 0;
  u8 status_duration = 0;
  bool nvp_supported = true;
  u32 nvp = 72;
  bool baset_supported = true;
  bool baset_v1_supported = true;
  u32 baset[kBaseTWordsV1] = {};
  u32 function_caps = 0;
  // Modes of the operating-parameter descriptors (bits 0-2), one descriptor each.
  u8 opg_modes[4] = {1};
  u8 opg_count = 1;
  // The three DCBX views, indexed by dcbx_view.
  dcbx_cfg_params_v1 dcbx[3]{};
  bool dcbx_v1_supported = true;
  u8 dcbx_mode = DCBX_MODE_AUTO_IEEE;
  dcbx_mib mib{};
  lldp_params lldp_local{};
  lldp_params lldp_peer{};
  lldp_stats lldp_counters{};
};
static_assert(std::is_trivially_copyable_v<PortFirmware>);

// The state of port `port` of a controller (an SFP+ port without link partner
// until changed).
PortFirmware& port_firmware(Controller& controller, size_t port);

// Makes a port 10GBASE-T (PHY type, interface type, speed masks, statistics).
void make_baset_port(PortFirmware& port);
// Gives a port a link partner that sends DCBX and LLDP: the peer views and
// texts (the peer's texts fill their fields without a NUL).
void add_link_partner(PortFirmware& port);

// Installs the command handlers above into the simulator.
void register_port_commands(Simulator& sim);

}  // namespace vexo::sim

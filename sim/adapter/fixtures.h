// Adapter fixtures of the simulator: named hosts with controllers, ports and
// PCI functions that the library discovers at start-up.
//
//   vexo::test::TestRoot root;                       // or any private folder
//   vexo::sim::install_fixture("sw3", root.dir());    // before VEXO_init
//   VEXO_init(); ... VEXO_exit();
//
// Names (fixture_names() lists them, kDefaultFixture is the default):
//   "sw3"        one sw3 controller, two ports, two iSCSI and two NIC functions
//   "sw2-nic"    one sw2 controller with NIC functions only (two ports)
//   "two-on-bus" two sw3 adapters on the same PCI bus with different serials
//   "velkor"     one Velkor controller (NIC functions)
//   "tarquel"    one Tarquel controller (NIC functions)
//   "tarquel-iscsi" one Tarquel controller, two ports, two iSCSI and two NIC
//                functions (an adapter with IPv6 on its iSCSI functions)
//   "qop"        one controller of the generation after Tarquel (NIC functions)
//   "largest"    16 controllers, 4 ports each, 128 iSCSI and 64 NIC functions
//   "none"       no device node at all (the library finds no adapter)
//   "baset"      one sw3 controller with two 10GBASE-T ports (NIC functions)
//   "dcbx-peer"  one Tarquel controller whose port 0 has a link partner that
//                sends DCBX and LLDP
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace vexo::sim {

inline constexpr std::string_view kDefaultFixture = "sw3";

// Every fixture name, default first.
std::span<const std::string_view> fixture_names();

// Resets the simulated adapter and installs the fixture `name` for the host
// root `host_root` (the folder vexo::host::set_root points at): creates the
// drivers' device nodes and /etc/vmware/esx.conf below it and loads the
// firmware state of every controller. Returns 0, or 1 for an unknown name
// (nothing changed then).
int install_fixture(std::string_view name, const std::string& host_root);

}  // namespace vexo::sim

// Simulated QoS state of one PCI function: the older NIC limit of generation
// 2 and the iSCSI limits per initiator (the command header's domain), as the
// library sets them; the bandwidth soft caps live in the descriptors of the
// profile state (set_bandwidth).
//   vexo::sim::qos(sim.controllers()[0].functions[0]).iscsi[0].bytes_per_second = 10240;
#pragma once

#include <map>

#include "sim/config/profile_firmware.h"
#include "sim/simulator.h"

namespace vexo::sim {

struct QosLimits {
  u32 ios_per_second = 0;
  u32 bytes_per_second = 0;
};

struct QosFirmware {
  u32 nic_limit = 0;
  std::map<u8, QosLimits> iscsi;  // by domain
};

inline QosFirmware& qos(Function& f) { return f.state<QosFirmware>(); }

// Gives PCI function pf's NIC or iSCSI descriptor (desc_type) of the active and
// saved configuration the bandwidth percentages min and max.
void set_bandwidth(ProfileFirmware& p, u8 desc_type, u16 pf, u32 min, u32 max);

// Get QoS (1/27) and set QoS (1/28).
void register_qos_commands(Simulator& sim);

}  // namespace vexo::sim

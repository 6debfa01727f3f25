// Simulated NIC-function attributes kept outside the profiles: the flow
// control of each physical port and the switch settings (port forwarding
// mode) of each NIC function.
//   vexo::sim::flow_control(sim.controllers()[0], 1).rx = 0;
//   vexo::sim::switch_settings(sim.controllers()[0].functions[2]).mode = 3;  // VEPA
#pragma once

#include <vector>

#include "sim/simulator.h"
#include "transport/records/nic_attribute_records.h"

namespace vexo::sim {

struct FlowControlFirmware {
  u8 tx = 1;  // 1 on, 0 off
  u8 rx = 1;
  std::vector<mgmt_flow_control> writes;  // every management write to this port, as sent
};

struct SwitchFirmware {
  bool supported = true;  // false: both commands answer "not supported" (66)
  u16 mode = kForwardingVeb;
  std::vector<set_hsw_config> writes;
};

// Set switch type (1/124): how often it was asked for.
struct SwitchTypeFirmware {
  u32 sets = 0;
};

inline SwitchTypeFirmware& switch_type(Controller& c) { return c.state<SwitchTypeFirmware>(); }
inline FlowControlFirmware& flow_control(Controller& c, u8 port) { return c.port(port).state<FlowControlFirmware>(); }
inline SwitchFirmware& switch_settings(Function& f) { return f.state<SwitchFirmware>(); }

// Get flow control 1/37, management flow control 1/205, get and set switch
// configuration 1/152 and 1/153, set switch type 1/124.
void register_nic_attribute_commands(Simulator& sim);

}  // namespace vexo::sim

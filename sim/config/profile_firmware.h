// The firmware side of profiles and link reconfiguration, per controller:
//
//   vexo::sim::ProfileFirmware& p = vexo::sim::profiles(sim.controllers()[0]);
//   p.active_profile = 2;
//
// Commands answered (subsystem 1, opcode): profile capacities 161, profile
// configuration 164 (header version 1; the Velkor form with the default
// header) and 165, profile list 166, active profile 167 and 168, factory
// profile 169, reset needed 84, ARI settings 94 and 95, capabilities 123,
// firmware configuration 58, link reconfiguration 201 and 202, and the legacy
// configuration 81 and 82 (81 keeps answering the Velkor probe with zeros).
// Generations 2 and 3 and Velkor do not know the profile commands: they answer
// status 2 with additional status 30, which the library maps to 213.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim/simulator.h"
#include "transport/records/profile_records.h"

namespace vexo::sim {

// One resource descriptor's bytes (88, or 68 for the multichannel one).
using DescriptorBytes = std::vector<u8>;
using DescriptorList = std::vector<DescriptorBytes>;

struct ListedProfile {
  u8 id = 0;
  std::string description;
  DescriptorList layout;                        // its answer to config_type 1
  std::vector<std::vector<u8>> capabilities;  // capability descriptors {type, length, ...}
};

struct LinkConfigEntry {
  u8 id = 0;
  std::string description;
};

struct ProfileFirmware {
  bool loaded = false;     // filled from the controller on first use
  bool supported = false;  // the generation has the profile commands
  std::vector<ListedProfile> profiles;
  u16 active_profile = 0;
  u16 next_profile = 0;
  u8 factory_profile = 0;
  DescriptorList active;  // config_type 2
  DescriptorList saved;   // config_type 0
  DescriptorList limits;  // config_type 0 with the query flag
  DescriptorList factory_saved;
  // A whole answer of get profile configuration, by config_type, in place of
  // the lists above (empty: built from the lists).
  std::vector<u8> raw_answer[3];
  bool reset_needed = false;
  u8 ari_max_function = 0;        // active maximum function number (get ARI, byte 2)
  u8 ari_configured = 0;          // last set ARI request byte 0
  bool ari_default = false;       // last set ARI request asked for the default
  u8 ari_ipl_max = 15;            // highest function number the initial program load supports (byte 1)
  u8 ari_flags = 0;               // byte 3 as answered: bit 7 cari, the maximum is settable
  u8 active_link = 0;
  u8 next_link = 0;
  u8 factory_link = 0;
  std::vector<LinkConfigEntry> link_configs;
  std::optional<i32> link_count;  // descriptor count answered in place of link_configs.size()
  u32 capabilities = 0;           // get capabilities word
  u32 function_caps = 0;          // firmware configuration byte 120
  u32 function_mode = 0;          // firmware configuration byte 12 (bit 17: set the switch type)
  sw_conf legacy{};
  sw_conf_v1 legacy_v1{};
  std::vector<std::vector<u8>> profile_writes;  // payloads of set profile configuration
  std::vector<factory_profile_request> factory_requests;  // every factory-profile request
  u8 factory_status = 30;  // the answer of a factory-profile request: 30 asks for a reboot
  bool writes_need_reset = true;  // a profile write leaves reset needed
};

// The controller's profile state, made on first use: generation 5 and 6
// controllers get a layout of their functions (see sim/README.md).
ProfileFirmware& profiles(Controller& controller);

// Descriptor builders for tests and fixtures.
DescriptorBytes pcie_descriptor(u16 pf_number, u8 pf_type, u8 pf_state, u8 mission_roles, u8 change_flags,
                                u8 sriov_state);
DescriptorBytes protocol_descriptor(u8 type, u16 pf_number, u8 link, const std::array<u8, 6>& mac);
DescriptorBytes port_descriptor(u8 link, u8 mc_type, u16 max_pf_count);

// The answer bytes of a descriptor list (u16 count, two zero bytes, descriptors).
std::vector<u8> profile_answer(const DescriptorList& list);

// Multichannel of type mc_type on every port of the active and saved
// configuration, every NIC function with the given share and LPVID 100.
void make_multichannel(ProfileFirmware& p, u8 mc_type, u32 bw_min, u32 bw_max);

// Generation 3 keeps no profiles but takes the controller-wide multichannel
// switch: one port descriptor (link 0) in a set profile configuration. Its
// last mc_type, and whether it changed since the last boot (reset needed).
struct MultichannelSwitch {
  u8 mc_type = 1;
  bool changed = false;
};
MultichannelSwitch& multichannel_switch(Controller& controller);
// Answers set profile configuration (165) and reset needed (84) on
// generation 3; false for every other command and controller.
bool answer_multichannel_switch(Command& c);

void register_config_commands(Simulator& sim);

}  // namespace vexo::sim

// A started library on a simulated adapter, with the profile state of its
// first controller at hand and actions run by path.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "backend/adapter/adapter_fixture.h"
#include "sim/config/profile_firmware.h"

namespace vexo::test {

class ProfilesTest : public AdapterTest {
 protected:
  static constexpr const char* kPM = "Stoneweaver0/ProfileManagement";
  static constexpr const char* kCP = "Stoneweaver0/ProfileManagement/ConfiguredProfile";
  static constexpr const char* kAP = "Stoneweaver0/ProfileManagement/ActiveProfile";

  vexo::sim::ProfileFirmware& profiles(size_t k = 0) { return vexo::sim::profiles(controller(k)); }

  // Runs action `name` of the group at `group` with the given parameters
  // (the others not given); the action's result.
  u32 run(const std::string& group, const char* name, std::vector<std::string> params = {}) {
    u32 g = 0, a = 0;
    if (!find(group, &g) || VEXO_get_node_tag(g, name, &a, NODE_ACTION) != 0) return 0xDEAD;
    char block[6][256];
    std::memset(block, 0xFF, sizeof block);
    for (size_t i = 0; i < params.size() && i < 6; ++i) std::snprintf(block[i], 256, "%s", params[i].c_str());
    return VEXO_do_action(g, a, block, nullptr);
  }
  // The k-th PCI descriptor of a set profile configuration request.
  static const sli4_resc_desc_pcie& pcie_at(const std::vector<u8>& request, size_t k) {
    return *reinterpret_cast<const sli4_resc_desc_pcie*>(request.data() + 8 + k * vexo::profile::kDescriptorBytes);
  }
  std::string pending() const { return root.read("/scratch/Quorix/config_prof.txt"); }
  // Payloads of the mailbox commands (subsystem 1, opcode) since the journal was cleared.
  std::vector<std::vector<u8>> sent(u8 opcode) const {
    std::vector<std::vector<u8>> payloads;
    for (const auto* e : sim->commands())
      if (e->subsystem() == 1 && e->opcode() == opcode) payloads.push_back(e->payload);
    return payloads;
  }
};

}  // namespace vexo::test

// End-to-end fixture of the port tests: the library against a simulated
// adapter, with short paths below a port group and the journal's commands.
#pragma once

#include <string>
#include <vector>

#include "backend/adapter/adapter_fixture.h"
#include "sim/port/port_firmware.h"

namespace vexo::test {

class PortTest : public AdapterTest {
 protected:
  // Path of a node below port group p of controller 0.
  static std::string port(int p, const std::string& below = "") {
    std::string path = "Stoneweaver0/PortDiscoveryAndConfiguration" + std::to_string(p);
    return below.empty() ? path : path + "/" + below;
  }
  vexo::sim::PortFirmware& pfw(size_t p, size_t k = 0) { return vexo::sim::port_firmware(controller(k), p); }
  // The journal's commands (subsystem, opcode), in order.
  std::vector<const vexo::sim::JournalEntry*> sent(u8 subsystem, u8 opcode) const {
    std::vector<const vexo::sim::JournalEntry*> found;
    for (const auto* e : sim->commands())
      if (e->subsystem() == subsystem && e->opcode() == opcode) found.push_back(e);
    return found;
  }
  // The seven result properties of controller 0's Diagnostics, each followed by a blank.
  std::string diagnostics_results() const {
    std::string out;
    for (const char* name : {"TotalTestCycles", "TotalCompleteCycles", "TotalErrorCycles", "SendErrorCount",
                             "ReceiveErrorCount", "DataMiscompareCount", "TotalCompleteCount"})
      out += cached("Stoneweaver0/Diagnostics", name) + " ";
    return out;
  }
  // Runs an action of a group; params by slot, nullptr for one not given.
  u32 run(const std::string& group, const char* action, std::vector<const char*> params) {
    u32 g = 0, a = 0;
    if (!find(group, &g) || !find(group + "/" + action, &a)) return 99;
    char block[6][256];
    for (int i = 0; i < 6; ++i) {
      block[i][0] = static_cast<char>(0xFF);
      block[i][1] = 0;
    }
    for (size_t i = 0; i < params.size() && i < 6; ++i)
      if (params[i]) std::snprintf(block[i], sizeof block[i], "%s", params[i]);
    return VEXO_do_action(g, a, block, nullptr);
  }
};

}  // namespace vexo::test

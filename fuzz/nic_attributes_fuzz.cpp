// Firmware answers of the NIC-function attributes on arbitrary bytes. The
// input is cut in three (its first four bytes give the cut points): the
// answers of the flow-control, ARI and switch-configuration commands; the
// iSCSI interface answers (ids and IPv6 information); the profile
// configuration, additional attributes and link status behind the speeds.
// The library runs against a simulated Tarquel with iSCSI functions in a
// private host root below the fuzz build folder, and every attribute is read
// (flow control and VEPA also written) on each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/hm.h"
#include "fuzz/host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "fuzz/input_slices.h"
#include "fuzz/input_answer.h"
#include "ground/host_root.h"
#include "sim/adapter/firmware.h"
#include "sim/simulator.h"

namespace {

std::unique_ptr<vexo::sim::Simulator> g_sim;
std::vector<uint8_t> g_pieces[3];

struct Touch {
  const char* group;  // below ROOT
  const char* property;
  const char* written;  // nullptr: read only
};
const Touch kTouches[] = {
    {"Stoneweaver0/PortDiscoveryAndConfiguration0", "TxFlowControl", "Enabled"},
    {"Stoneweaver0/PortDiscoveryAndConfiguration0", "RxFlowControl", nullptr},
    {"Stoneweaver0/PortDiscoveryAndConfiguration1", "RxFlowControl", "Disabled"},
    {"Stoneweaver0/PortDiscoveryAndConfiguration0", "FCoEWWPN", nullptr},
    {"Stoneweaver0/PortDiscoveryAndConfiguration0", "FCoELinkSpeed", nullptr},
    {"Stoneweaver0/PortDiscoveryAndConfiguration1", "FCoELinkSpeed", nullptr},
    {"Stoneweaver0/ProfileManagement/ConfiguredProfile", "MaxFunctionNumber", nullptr},
    {"Stoneweaver0/ProfileManagement/ConfiguredProfile", "SettableMaxFunctionNumber", nullptr},
    {"Stoneweaver0/ProfileManagement/ConfiguredProfile", "IPLMaxFunctionNumber", nullptr},
    {"Stoneweaver0/NICPhysicalHBA0", "VEPAState", "Enabled"},
    {"Stoneweaver0/NICPhysicalHBA0", "MTUSize", nullptr},
    {"Stoneweaver0/NICPhysicalHBA0", "PortSpeed", nullptr},
    {"Stoneweaver0/NICPhysicalHBA1", "VEPAState", nullptr},
    {"Stoneweaver0/iSCSIPhysicalHBA0/Network/TCPIPConfiguration/IPv6Configuration", "IPv6State", nullptr},
    {"Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration", "PortSpeed", nullptr},
    {"Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration", "ActivePort", nullptr},
};

// Tag of the group at path below ROOT, or 0.
uint32_t group_tag(const std::string& path) {
  uint32_t tag = 0;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (VEXO_get_node_tag(tag, path.substr(start, end - start).c_str(), &tag, NODE_GROUP) != 0) return 0;
    start = end + 1;
  }
  return tag;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  g_sim = std::make_unique<vexo::sim::Simulator>(vexo::fuzz::process_root());
  if (!vexo::sim::load_fixture(*g_sim, "tarquel-iscsi")) abort();
  vexo::fuzz::keep_no_payloads(*g_sim);
  if (VEXO_init() != 0) abort();
  const std::pair<std::pair<int, int>, size_t> kAnswered[] = {
      {{1, 37}, 0}, {{1, 205}, 0}, {{1, 94}, 0},   {{1, 152}, 0},  {{1, 153}, 0}, {{2, 24}, 1},
      {{2, 25}, 1}, {{1, 164}, 2}, {{1, 121}, 2}, {{1, 5}, 2},
  };
  for (const auto& [command, piece] : kAnswered)
    g_sim->on(static_cast<u8>(command.first), static_cast<u8>(command.second), vexo::fuzz::answer_zero_filled(g_pieces[piece]));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::fuzz::Pieces cut;
  if (!vexo::fuzz::cut_in_three(data, size, cut)) return 0;
  for (int k = 0; k < 3; ++k) g_pieces[k].assign(cut.part[k].begin(), cut.part[k].end());
  for (const Touch& t : kTouches) {
    const uint32_t group = group_tag(t.group);
    uint32_t property = 0;
    if (!group || VEXO_get_node_tag(group, t.property, &property, NODE_PROPERTY) != 0) continue;
    char value[256] = {};
    VEXO_get_property_val(group, property, value, sizeof value);
    if (t.written) {
      std::snprintf(value, sizeof value, "%s", t.written);
      VEXO_set_property_val(group, property, value, sizeof value);
    }
  }
  vexo::fuzz::forget_input(*g_sim);
  return 0;
}

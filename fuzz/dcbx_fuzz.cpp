// DCBX and LLDP answers of arbitrary bytes. The library runs against the
// simulated adapter (a port with a link partner) in a private host root below
// the fuzz build folder; the answers of the DCBX configuration, DCBX MIB,
// operating-parameter and LLDP commands are the input (cut or zero-filled to
// each record's size), and every DCBX and LLDP property of the port is read,
// the application TLV groups refreshed, on each input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/hm.h"
#include "fuzz/host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "ground/host_root.h"
#include "sim/adapter/firmware.h"
#include "sim/simulator.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<vexo::sim::Simulator> g_sim;
std::vector<uint8_t> g_answer;

void fuzz_answer(vexo::sim::Command& c) {
  std::fill(c.payload.begin(), c.payload.end(), 0);
  if (!g_answer.empty()) std::memcpy(c.payload.data(), g_answer.data(), std::min(c.payload.size(), g_answer.size()));
}

const char* const kGroups[] = {
    "DCBX/DCBXPortVars",
    "DCBX/DCBXStatistics",
    "DCBX/PFC/AdministratorPFCSetting",
    "DCBX/PFC/PeerPFCSetting",
    "DCBX/PFC/OperationalPFCSettings",
    "DCBX/PriorityGroups/AdministratorPGSetting",
    "DCBX/PriorityGroups/PeerPGSetting",
    "DCBX/PriorityGroups/OperationalPGSettings",
    "DCBX/PriorityGroups/OperationalPGSettings/PG3",
    "DCBX/PriorityGroups/PeerPGSetting/PG7",
    "DCBX/ApplicationTLVGroups/AdministratorTLVSetting",
    "DCBX/ApplicationTLVGroups/PeerTLVSetting",
    "DCBX/ApplicationTLVGroups/OperationalTLVSettings",
    "DCBX/ApplicationTLVGroups/PeerTLVSetting/ApplicationTLV0",
    "DCBX/ApplicationTLVGroups/PeerTLVSetting/ApplicationTLV14",
    "DCBX/QCN/AdministratorQCNSetting",
    "DCBX/QCN/PeerQCNSetting",
    "DCBX/QCN/OperationalQCNSettings",
    "LLDP/LocalConfiguration",
    "LLDP/PeerConfiguration",
    "LLDP/LLDPStatistics",
};

// Tag of a group below port 0, or 0.
uint32_t group_tag(const std::string& below) {
  uint32_t tag = 0;
  std::string path = "Stoneweaver0/PortDiscoveryAndConfiguration0/" + below;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (VEXO_get_node_tag(tag, path.substr(start, end - start).c_str(), &tag, NODE_GROUP) != 0) return 0;
    start = end + 1;
  }
  return tag;
}

void read_all(uint32_t group) {
  uint32_t tags[256];
  uint32_t count = 256;
  if (VEXO_get_child_tags(group, tags, &count, CHILD_PROPERTIES) != 0) return;
  for (uint32_t i = 0; i < count; ++i) {
    char value[256] = {};
    VEXO_get_property_val(group, tags[i], value, sizeof value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  const std::string& root = vexo::fuzz::process_root();
  g_sim = std::make_unique<vexo::sim::Simulator>(root);
  if (!vexo::sim::load_fixture(*g_sim, "dcbx-peer")) abort();
  vexo::fuzz::keep_no_payloads(*g_sim);
  if (VEXO_init() != 0) abort();
  for (auto [subsystem, opcode] : {std::pair{16, 1}, {16, 3}, {1, 108}, {15, 1}, {15, 3}})
    g_sim->on(static_cast<u8>(subsystem), static_cast<u8>(opcode), fuzz_answer);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  g_answer.assign(data, data + size);
  for (const char* below : kGroups) {
    const uint32_t tag = group_tag(below);
    if (!tag) continue;
    VEXO_refresh_group(tag);
    read_all(tag);
  }
  vexo::fuzz::forget_input(*g_sim);
  return 0;
}

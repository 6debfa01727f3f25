// Profile records and the pending configured-profile file on arbitrary bytes.
// Inputs whose first byte is even are the firmware's answer to every profile
// configuration request of a simulated Tarquel controller: the library, started
// once, loads its active and configured profiles and a profile's protocols
// from it again and reads the properties that walk it. Odd inputs are the content of "/scratch/Quorix/config_prof.txt",
// which the readers and writers of the file then meet.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend/config/descriptor_walk.h"
#include "backend/config/pending_file.h"
#include "backend/config/profile_loaders.h"
#include "engine/hm.h"
#include "engine/vexo.h"
#include "fuzz/host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "sim/adapter/firmware.h"
#include "sim/config/profile_firmware.h"
#include "ground/host_root.h"

namespace {

namespace fs = std::filesystem;
using namespace vexo::profile;

vexo::sim::Simulator* g_sim = nullptr;

void start() {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  g_sim = new vexo::sim::Simulator();
  if (!vexo::sim::load_fixture(*g_sim, "tarquel")) abort();
  vexo::fuzz::keep_no_payloads(*g_sim);
  if (VEXO_init() != 0) abort();
}

void read(const char* path) {
  hm_node* p = internal_get_node_path(path, NODE_PROPERTY);
  char value[256] = {};
  if (p && p->parent) internal_get_property(p->parent, p->name, value);
}

void as_answer(const uint8_t* data, size_t size) {
  std::vector<u8> answer(data + 1, data + size);
  answer.resize(kProfileConfigBytes, 0);
  vexo::sim::ProfileFirmware& p = vexo::sim::profiles(g_sim->controllers()[0]);
  for (auto& raw : p.raw_answer) raw = answer;
  hm_node* controller = internal_get_node_path("ROOT/Stoneweaver0", NODE_GROUP);
  hm_node* active = internal_get_node_path("ROOT/Stoneweaver0/ProfileManagement/ActiveProfile", NODE_GROUP);
  hm_node* profile = internal_get_node_path("ROOT/Stoneweaver0/ProfileManagement/Profile0", NODE_GROUP);
  if (!controller || !active || !profile) abort();
  purge_nodes_within(active, "Port");
  VEXO_get_active_profiles(controller);
  reload_configured_profile(controller);
  purge_nodes_within(profile, "Protocol");
  VEXO_get_profile_capacities(2, profile, controller);
  read("ROOT/Stoneweaver0/ProfileManagement/MaxFunctionsPerPort");
  read("ROOT/Stoneweaver0/NICPhysicalHBA0/IsRoCEEnabled");
  read("ROOT/Stoneweaver0/ProfileManagement/ConfiguredProfile/Port0/Function0/AvailableProtocols");
  read("ROOT/Stoneweaver0/ProfileManagement/ConfiguredProfile/Port0/MCType");
  read("ROOT/Stoneweaver0/ChannelManagement/ConfiguredManagementType");
  walk_capabilities(answer, [](const Descriptor& d) { return d.bytes.size() > 1; });
}

void as_pending_file(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data + 1), size - 1);
  const fs::path file = vexo::host::host_path(kPendingFile);
  {
    FILE* f = fopen(file.c_str(), "w");
    if (!f) abort();
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
  }
  const PendingKey key{"TRQSIM0001", "0x7"};
  read_pending(key, std::nullopt);
  read_pending(key, std::string_view("0x0"));
  set_pending_field(key, std::string_view("0x1"), kProtocolField, "iSCSI");
  PendingWriter w(key);
  w.begin();
  w.next_port();
  w.add(pending_line(pending_prefix(key.serial, key.bus, 2, "None"), 0, "NIC", "N/A"));
  w.commit();
  drop_controller_lines(key);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  if (data[0] % 2 == 0)
    as_answer(data, size);
  else
    as_pending_file(data, size);
  vexo::fuzz::forget_input(*g_sim);
  return 0;
}

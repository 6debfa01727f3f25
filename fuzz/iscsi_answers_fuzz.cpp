// Firmware answers of the iSCSI target and session commands on arbitrary
// bytes. The input is cut in three (its first four bytes give the cut
// points): a target record (6/32), a session record (6/14) and a session
// configuration (6/16), each answered as the firmware would with those bytes
// and their length. The library reads the firmware's targets into a fresh
// LogicalHBA0, the sessions of every target and their time-outs, and stops.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "backend/adapter/node_handle.h"
#include "backend/iscsi/eto.h"
#include "backend/iscsi/firmware_targets.h"
#include "backend/iscsi/sessions.h"
#include "engine/hm.h"
#include "fuzz/input_slices.h"
#include "fuzz/host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "fuzz/input_answer.h"
#include "ground/host_root.h"
#include "sim/adapter/firmware.h"
#include "sim/simulator.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<vexo::sim::Simulator> sim;
std::vector<uint8_t> pieces[3];

void one_target_one_session(vexo::sim::Command& c) {
  std::memset(c.payload.data(), 0, c.payload.size());
  const uint32_t one = 1, id = 7;
  if (c.payload.size() >= 12) {
    std::memcpy(c.payload.data(), &one, 4);
    std::memcpy(c.payload.data() + 4, &id, 4);
  }
  c.actual_length = 12;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  const std::string& root = vexo::fuzz::process_root();
  sim = std::make_unique<vexo::sim::Simulator>(root);
  if (!vexo::sim::load_fixture(*sim, "sw3")) abort();
  vexo::fuzz::keep_no_payloads(*sim);
  sim->on(6, 30, one_target_one_session);
  sim->on(6, 29, one_target_one_session);
  sim->on(6, 32, vexo::fuzz::answer_sized(pieces[0]));
  sim->on(6, 14, vexo::fuzz::answer_sized(pieces[1]));
  sim->on(6, 16, vexo::fuzz::answer_sized(pieces[2]));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::fuzz::Pieces cut;
  if (!vexo::fuzz::cut_in_three(data, size, cut)) return 0;
  for (int k = 0; k < 3; ++k) pieces[k].assign(cut.part[k].begin(), cut.part[k].end());
  if (VEXO_init() != 0) abort();
  hm_node* controller = get_first_instance(&ROOT, "Stoneweaver");
  hm_node* function = get_first_instance(controller, "iSCSIPhysicalHBA");
  hm_node* lhba = get_first_instance(function, "LogicalHBA");
  if (lhba && function->u.group->handle) {
    const u32 index = function->u.group->handle->function_index;
    char scratch[6][256] = {};
    get_all_targets(lhba, index, 0, 0, 0, nullptr, nullptr, scratch);
    get_all_sessions(lhba, index, 0, 0, nullptr, nullptr, scratch);
    for (hm_node* t = get_first_instance(lhba, "Target"); t; t = nullptr) {
      group_Target(t);
      get_eto_prop(index, 0, 0, t);
    }
  }
  VEXO_exit();
  vexo::fuzz::forget_input(*sim);
  std::error_code ec;
  fs::remove(vexo::host::host_path("/scratch/Quorix/savetgt.txt"), ec);
  fs::remove(vexo::host::host_path("/tmp/vexo2d.log"), ec);
  return 0;
}

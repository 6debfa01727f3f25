// Firmware answers of the iSCSI statistics commands on arbitrary bytes. The
// input is cut in three (its first four bytes give the cut points): the
// active session list (6/29, its size query too), the session attributes
// (6/48) and the fixed records of the instance statistics (6/46), the login
// statistics (6/47) and the node attributes (2/30), each answered as the
// firmware would with those bytes and their length. The library reads every
// statistic of a LogicalHBA0 with one target and one session whose handle is
// the list's first, and the target's alias, and stops.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "backend/adapter/node_handle.h"
#include "backend/iscsi/initiator_stats.h"
#include "backend/iscsi/node_attributes.h"
#include "backend/iscsi/session_stats.h"
#include "engine/hm.h"
#include "fuzz/input_slices.h"
#include "fuzz/host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "fuzz/input_answer.h"
#include "ground/host_root.h"
#include "hierarchy/iscsi/builders.h"
#include "sim/adapter/firmware.h"
#include "sim/simulator.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<vexo::sim::Simulator> sim;
std::vector<uint8_t> pieces[3];

// The handle the session of the tree carries: the list's first, when it has one.
u32 first_listed_handle() {
  u32 h = 0x200;
  if (pieces[0].size() >= 12) std::memcpy(&h, pieces[0].data() + 8, sizeof h);
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  const std::string& root = vexo::fuzz::process_root();
  sim = std::make_unique<vexo::sim::Simulator>(root);
  if (!vexo::sim::load_fixture(*sim, "sw3")) abort();
  vexo::fuzz::keep_no_payloads(*sim);
  sim->on(6, 29, vexo::fuzz::answer_sized(pieces[0]));
  sim->on(6, 48, vexo::fuzz::answer_sized(pieces[1]));
  sim->on(6, 46, vexo::fuzz::answer_sized(pieces[2]));
  sim->on(6, 47, vexo::fuzz::answer_sized(pieces[2]));
  sim->on(2, 30, vexo::fuzz::answer_sized(pieces[2]));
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
    hm_node* target = initialize_Target(lhba, nullptr, nullptr, nullptr);
    hm_node* session = target ? initialize_Session(target, nullptr, nullptr, nullptr) : nullptr;
    if (session) {
      session->u.group->handle = vexo::adapter::new_node_handle(index);
      if (session->u.group->handle) session->u.group->handle->handle = first_listed_handle();
      get_ssnAttr_Params(index, 0, 0, session);
      char alias[256] = {};
      internal_get_property(target, "TargetAlias", alias);
    }
    get_intr_stats_Params(index, 0, 0, lhba);
    get_login_stats_Params(index, 0, 0, lhba);
    get_NodeAttr_Params(index, 0, 0, lhba);
  }
  VEXO_exit();
  vexo::fuzz::forget_input(*sim);
  std::error_code ec;
  fs::remove(vexo::host::host_path("/tmp/vexo2d.log"), ec);
  return 0;
}

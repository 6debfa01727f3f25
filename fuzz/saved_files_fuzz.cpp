// The saved iSCSI files on arbitrary bytes. The input is cut into three
// pieces (its first four bytes give the two cut points), written as
// savetgt.txt, savestp.txt and intr_logopts.txt of a private host root below
// the fuzz build folder; then the library starts on the simulated "sw3"
// adapter (the start-up check and the restore of LogicalHBA0 read the files),
// the readers and a rewrite of each file run, and the library stops.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "backend/iscsi/saved_files.h"
#include "fuzz/input_slices.h"
#include "fuzz/host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "engine/hm.h"
#include "sim/adapter/firmware.h"
#include "sim/adapter/fixtures.h"
#include "ground/host_root.h"

namespace {

namespace fs = std::filesystem;

const char* const kFiles[3] = {"/scratch/Quorix/savetgt.txt", "/scratch/Quorix/savestp.txt",
                               "/scratch/Quorix/intr_logopts.txt"};

void write(const char* fixed, const uint8_t* data, size_t size) {
  std::ofstream(vexo::host::host_path(fixed), std::ios::binary).write(reinterpret_cast<const char*>(data), size);
}

void clear_host_root() {
  std::error_code ec;
  for (const char* f : kFiles) fs::remove(vexo::host::host_path(f), ec);
  fs::remove(vexo::host::host_path("/tmp/vexo2d.log"), ec);
}

hm_node* lhba0() {
  hm_node* controller = get_first_instance(&ROOT, "Stoneweaver");
  hm_node* function = get_first_instance(controller, "iSCSIPhysicalHBA");
  return get_first_instance(function, "LogicalHBA");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  const std::string& root = vexo::fuzz::process_root();
  if (vexo::sim::install_fixture("sw3", root) != 0) abort();
  vexo::fuzz::keep_no_payloads(*vexo::sim::installed_simulator());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexo::fuzz::Pieces pieces;
  if (!vexo::fuzz::cut_in_three(data, size, pieces)) return 0;
  for (int k = 0; k < 3; ++k) write(kFiles[k], pieces.part[k].data(), pieces.part[k].size());
  if (VEXO_init() != 0) abort();
  if (hm_node* lhba = lhba0()) {
    hm_node* controller = lhba->parent->parent;
    VEXO_sync_stp_with_file(controller, lhba->parent, nullptr, lhba, "10.0.0.5", "3260");
    VEXO_check_for_duplicate_tgt(controller, lhba->parent, lhba, "iqn.t", "10.0.0.1", "3260", 0, 5);
    hm_node* options = internal_get_node(lhba, "InitiatorLoginOptions", NODE_GROUP);
    VEXO_set_initiator_loginoptions(lhba, options, internal_get_node(options, "Authentication", NODE_GROUP),
                                    "HeaderDigest", "CRC32C");
    VEXO_remove_entry_from_file(lhba, nullptr, "10.0.0.5", "3260", vexo::iscsi::kNoQualifier, 1);
    VEXO_sync_targets_with_file(lhba);
    VEXO_remove_entry_from_file(lhba, nullptr, nullptr, nullptr, vexo::iscsi::kNoQualifier, 2);
  }
  VEXO_exit();
  vexo::fuzz::forget_input(*vexo::sim::installed_simulator());
  clear_host_root();
  return 0;
}

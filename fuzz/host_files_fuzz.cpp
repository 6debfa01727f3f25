// The host files the library reads at start-up, filled with hostile bytes: the
// log-level file, the three saved iSCSI files, esx.conf and the files that say
// which ESX this is. Each input is split among them, then the library starts
// against a simulated adapter, reads the level and shuts down, in a host root
// of this process's own.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "backend/adapter/log_level.h"
#include "engine/hm.h"
#include "engine/vexo.h"
#include "ground/host_root.h"
#include "host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "sim/adapter/firmware.h"
#include "sim/simulator.h"

namespace {

namespace fs = std::filesystem;

// In the order the input fills them; esx.conf comes last, after the simulator
// wrote its own.
constexpr const char* kFiles[] = {
    "/scratch/Quorix/libvexo.conf", "/scratch/Quorix/savetgt.txt", "/scratch/Quorix/savestp.txt",
    "/scratch/Quorix/intr_logopts.txt", "/etc/issue.net", "/etc/banner", "/etc/vmware-release",
    "/etc/vmware/esx.conf",
};

void put(const char* fixed, const std::string& bytes) {
  std::ofstream(vexo::host::host_path(fixed), std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::string contents[std::size(kFiles)];
  for (std::string& c : contents) c = input.ConsumeRandomLengthString(1 << 16);
  // Each file may also be missing.
  const uint8_t present = input.ConsumeIntegral<uint8_t>();

  auto sim = std::make_unique<vexo::sim::Simulator>(vexo::host::root());
  if (!vexo::sim::load_fixture(*sim, "sw3")) abort();
  vexo::fuzz::keep_no_payloads(*sim);
  for (size_t k = 0; k < std::size(kFiles); ++k) {
    if (present & (1u << k)) {
      put(kFiles[k], contents[k]);
    } else {
      std::error_code ec;
      fs::remove(vexo::host::host_path(kFiles[k]), ec);
    }
  }
  if (VEXO_init() == 0) {
    VEXO_get_debug_level();
    VEXO_exit();
  }
  sim.reset();
  vexo_debug_level = 0;
  std::error_code ec;
  for (const char* fixed : kFiles) fs::remove(vexo::host::host_path(fixed), ec);
  fs::remove(vexo::host::host_path("/tmp/vexo2d.log"), ec);
  return 0;
}

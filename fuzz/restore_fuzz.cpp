// restore_hm on arbitrary input. Each input is restored into a fresh tree
// (VEXO_init to VEXO_exit) in a host root of this process's own below the fuzz
// build folder:
// ROOT with its built-in properties, and the dump tests' Box0, whose actions
// create persistent instances and whose properties carry every value rule. The
// restored tree is dumped again, so the dump meets whatever a restore builds.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "box_schema.h"
#include "engine/hm.h"
#include "ground/host_root.h"
#include "host_root_per_process.h"

namespace {

namespace fs = std::filesystem;

FILE* g_sink = nullptr;

// What an input may leave behind: the log level it set, and the log it grew.
void clear_host_root() {
  std::error_code ec;
  fs::remove(vexo::host::host_path("/scratch/Quorix/libvexo.conf"), ec);
  fs::remove(vexo::host::host_path("/tmp/vexo2d.log"), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  g_sink = fopen("/dev/null", "w");
  if (!g_sink) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // fmemopen wants a buffer
  if (VEXO_init() != 0 || !vexo::test::dump::build_box()) abort();
  std::vector<char> text(data, data + size);
  FILE* in = fmemopen(text.data(), text.size(), "r");
  if (!in) abort();
  restore_hm(in);
  fclose(in);
  save_node(&ROOT, g_sink, PROP_READONLY | PROP_WRITABLE);
  VEXO_exit();
  clear_host_root();
  return 0;
}

// Adapter discovery timings on the largest host the library allows (16
// controllers, 4 ports each, 128 iSCSI and 64 NIC functions), the simulator
// answering at once: start-up and shut-down of the whole tree, with the
// allocations it holds (vexo_counter), and one NIC-path request, which pays
// for the recount of the 64 NIC functions (one chip-information request and
// one read of esx.conf) before its command.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "bench/bench_root.h"
#include "engine/hm.h"
#include "ground/host_root.h"
#include "sim/adapter/firmware.h"
#include "sim/adapter/fixtures.h"
#include "transport/backend_hooks.h"

namespace {

// The simulator's journal keeps no payload bytes here (see scale_bench.cpp).
class LargestHost : public vexo::bench::BenchRoot {
 public:
  LargestHost() : BenchRoot("largest") { sim().keep_payloads(false); }
};

u32 tag_of(u32 parent, const char* name) {
  u32 tag = 0;
  if (VEXO_get_node_tag(parent, name, &tag, 0) != 0) abort();
  return tag;
}

void BM_LargestStartAndStop(benchmark::State& state) {
  LargestHost host;
  i32 held = 0, left = 0;
  for (auto _ : state) {
    const i32 before = vexo_counter;
    if (VEXO_init() != 0) abort();
    held = vexo_counter - before;
    VEXO_exit();
    left = vexo_counter - before;
    host.sim().clear_journal();
  }
  state.counters["allocations_held"] = held;
  state.counters["allocations_left_after_exit"] = left;
}
BENCHMARK(BM_LargestStartAndStop)->Unit(benchmark::kMillisecond);

void BM_LargestStartOnly(benchmark::State& state) {
  LargestHost host;
  for (auto _ : state) {
    if (VEXO_init() != 0) abort();
    state.PauseTiming();
    VEXO_exit();
    host.sim().clear_journal();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LargestStartOnly)->Unit(benchmark::kMillisecond);

// One NIC-path request (the controller's status) on a started host: what the
// request costs, the rebuild check in front of it included.
void nic_path_requests(benchmark::State& state, vexo::sim::Simulator& sim) {
  if (VEXO_init() != 0) abort();
  const u32 controller = tag_of(0, "Stoneweaver0");
  const u32 status = tag_of(controller, "ControllerStatus");
  const u32 checks_before = vexo::transport::rebuild_checks();
  char value[256];
  for (auto _ : state) {
    if (VEXO_get_property_val(controller, status, value, sizeof value) != 0) abort();
    sim.clear_journal();
  }
  state.counters["rebuild_checks_per_request"] = benchmark::Counter(
      static_cast<double>(vexo::transport::rebuild_checks() - checks_before), benchmark::Counter::kAvgIterations);
  VEXO_exit();
}

void BM_NicPathRequestWith64NicFunctions(benchmark::State& state) {
  LargestHost host;
  nic_path_requests(state, host.sim());
}
BENCHMARK(BM_NicPathRequestWith64NicFunctions)->Unit(benchmark::kMicrosecond);

// The same request on a host of one adapter with two NIC functions.
void BM_NicPathRequestOneAdapter(benchmark::State& state) {
  vexo::bench::BenchRoot host("sw3");
  host.sim().keep_payloads(false);
  nic_path_requests(state, host.sim());
}
BENCHMARK(BM_NicPathRequestOneAdapter)->Unit(benchmark::kMicrosecond);

}  // namespace

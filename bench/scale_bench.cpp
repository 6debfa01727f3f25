// How the library scales, side by side in one run (the ratios are printed by
// main in engine_bench.cpp):
// - start-up of the largest host against a naive build of the same nodes
//   (plain new, std::string, std::vector; the node count and texts read from
//   the library's own tree), and against a libyang 2 data tree of as many
//   nodes when that library is installed;
// - the heap the tree holds per node, from the counting allocator;
// - the driver requests and the opens of device nodes of one start-up;
// - lookups of every child by name and insertion of instances, at 10, 100 and
//   1,000 children of one group.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_root.h"
#include "bench/largest_tree.h"
#include "engine/hand_tree.h"
#include "engine/hm.h"
#include "ground/host_root.h"
#include "hierarchy/schema.h"
#include "host/driver.h"
#include "sim/adapter/firmware.h"
#include "sim/adapter/fixtures.h"
#include "transport/backend_hooks.h"

#if defined(VEXO_HAVE_LIBYANG)
#include <libyang/libyang.h>
#endif

namespace {

using vexo::bench::CountingDriver;
using vexo::bench::Largest;
using vexo::bench::largest_rows;
using vexo::bench::Row;
using vexo::bench::snapshot;

void BM_StartLargest(benchmark::State& state) {
  Largest host;
  CountingDriver counting(host.sim());
  vexo::host::set_driver(&counting);
  long nodes = 0, opens = 0, requests = 0;
  double bytes = 0;
  u32 checks = 0;
  // The first start writes the saved files every later one finds: not timed.
  if (VEXO_init() != 0) abort();
  VEXO_exit();
  for (auto _ : state) {
    counting.opens = counting.requests = 0;
    const u32 checks_before = vexo::transport::rebuild_checks();
    const size_t held_before = vexo::heap_bytes_held();
    if (VEXO_init() != 0) abort();
    state.PauseTiming();
    bytes = static_cast<double>(vexo::heap_bytes_held() - held_before);
    if (nodes == 0) {  // every start builds the same tree: counted once
      std::vector<Row> rows;
      snapshot(&ROOT, -1, rows);
      nodes = static_cast<long>(rows.size());
    }
    opens = counting.opens;
    requests = counting.requests;
    checks = vexo::transport::rebuild_checks() - checks_before;
    VEXO_exit();
    if (vexo_counter != 0) abort();  // every block of the tree given back
    host.sim().clear_journal();
    state.ResumeTiming();
  }
  vexo::host::set_driver(&host.sim());
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["heap_bytes_per_node"] = bytes / static_cast<double>(nodes);
  state.counters["driver_requests"] = static_cast<double>(requests);
  state.counters["node_opens"] = static_cast<double>(opens);
  state.counters["rebuild_checks"] = checks;
}
BENCHMARK(BM_StartLargest)->Unit(benchmark::kMillisecond);

// The same start-up with the simulated drivers' and firmware's own CPU time
// taken apart: what the library itself spends (the clock read around each
// request adds a little to both).
void BM_StartLargestLibraryOnly(benchmark::State& state) {
  Largest host;
  CountingDriver timed(host.sim(), true);
  vexo::host::set_driver(&timed);
  double driver = 0;
  if (VEXO_init() != 0) abort();  // the first start, not timed (see above)
  VEXO_exit();
  for (auto _ : state) {
    timed.driver_seconds = 0;
    if (VEXO_init() != 0) abort();
    state.PauseTiming();
    driver += timed.driver_seconds;
    VEXO_exit();
    host.sim().clear_journal();
    state.ResumeTiming();
  }
  vexo::host::set_driver(&host.sim());
  state.counters["simulator_ms"] =
      benchmark::Counter(driver * 1e3, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartLargestLibraryOnly)->Unit(benchmark::kMillisecond);

// A first start of the largest host: no saved initiator login options, so
// each of its 128 LogicalHBAs gets a default line written (wall time: the
// writes reach the disk).
void BM_FirstStartLargest(benchmark::State& state) {
  Largest host;
  const std::string saved = vexo::host::host_path("/scratch/Quorix/intr_logopts.txt");
  for (auto _ : state) {
    if (VEXO_init() != 0) abort();
    state.PauseTiming();
    VEXO_exit();
    std::filesystem::remove(saved);
    host.sim().clear_journal();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstStartLargest)->Unit(benchmark::kMillisecond)->UseRealTime();

struct NaiveNode {
  std::string name, description, value;
  NaiveNode* parent = nullptr;
  std::vector<std::unique_ptr<NaiveNode>> children;
};

// The same nodes and texts from plain new, std::string and std::vector.
void BM_NaiveBuildLargest(benchmark::State& state) {
  const std::vector<Row>& rows = largest_rows();
  std::vector<NaiveNode*> made(rows.size());
  for (auto _ : state) {
    auto root = std::make_unique<NaiveNode>();
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      NaiveNode* n = root.get();
      if (r.parent >= 0) {
        auto child = std::make_unique<NaiveNode>();
        n = child.get();
        n->parent = made[static_cast<size_t>(r.parent)];
        n->parent->children.push_back(std::move(child));
      }
      n->name = r.name;
      n->description = r.description;
      n->value = r.value;
      made[i] = n;
    }
    benchmark::DoNotOptimize(root.get());
    state.PauseTiming();
    root.reset();
    state.ResumeTiming();
  }
  state.counters["nodes"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_NaiveBuildLargest)->Unit(benchmark::kMillisecond);

#if defined(VEXO_HAVE_LIBYANG)
// The same number of data nodes as a libyang data tree: one list entry (with
// its key) per group and one leaf per other node, values and help as leaves.
constexpr const char* kYangModule = R"(module scale {
  namespace "urn:bench:scale"; prefix s;
  container tree {
    list node {
      key "id";
      leaf id { type uint32; }
      leaf name { type string; }
      leaf description { type string; }
      leaf value { type string; }
    }
  }
})";

void BM_LibyangBuildLargest(benchmark::State& state) {
  const std::vector<Row>& rows = largest_rows();
  ly_ctx* ctx = nullptr;
  lys_module* module = nullptr;
  if (ly_ctx_new(nullptr, 0, &ctx) != LY_SUCCESS || lys_parse_mem(ctx, kYangModule, LYS_IN_YANG, &module) != LY_SUCCESS)
    abort();
  // Four data nodes per entry (list, key, two leaves): as many entries as make
  // the library's node count.
  const size_t entries = rows.size() / 4;
  uint32_t made = 0;
  for (auto _ : state) {
    lyd_node* tree = nullptr;
    if (lyd_new_inner(nullptr, module, "tree", 0, &tree) != LY_SUCCESS) abort();
    made = 1;
    for (size_t i = 0; i < entries; ++i) {
      const Row& r = rows[i];
      char id[24];
      std::snprintf(id, sizeof id, "%zu", i);
      lyd_node* entry = nullptr;
      if (lyd_new_list(tree, nullptr, "node", 0, &entry, id) != LY_SUCCESS) abort();
      if (lyd_new_term(entry, nullptr, "name", r.name.c_str(), 0, nullptr) != LY_SUCCESS) abort();
      if (lyd_new_term(entry, nullptr, "description", r.description.c_str(), 0, nullptr) != LY_SUCCESS) abort();
      made += 4;
    }
    benchmark::DoNotOptimize(tree);
    state.PauseTiming();
    lyd_free_all(tree);
    state.ResumeTiming();
  }
  state.counters["nodes"] = made;
  ly_ctx_destroy(ctx);
}
BENCHMARK(BM_LibyangBuildLargest)->Unit(benchmark::kMillisecond);
#endif

using EmptyHost = vexo::bench::StartedRoot;

// Resolves every one of k children of a group by name: per lookup, the time
// stays flat when lookups do not grow with the group.
void BM_LookupEveryChild(benchmark::State& state) {
  EmptyHost host;
  const int k = static_cast<int>(state.range(0));
  hm_node* group = vexo::test::add_group(&ROOT, "Wide");
  std::vector<std::string> names;
  for (int i = 0; i < k; ++i) {
    names.push_back("Property" + std::to_string(i));
    vexo::test::add_property(group, names.back().c_str(), "");
  }
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(internal_get_node(group, name.c_str(), 0));
  }
  state.SetItemsProcessed(state.iterations() * k);
  delete_node(group);
}
BENCHMARK(BM_LookupEveryChild)->Arg(10)->Arg(100)->Arg(1000);

// An instance kind of 1,024 slots under ROOT, built by the one builder.
constexpr vexo::schema::Child kWideChildren[] = {
    vexo::schema::Prop{"Value", PROP_READONLY, VALUE_STRING, 0, 255, "", "", vexo::schema::kInternal, "A value."}};
const vexo::schema::Kind kWide{"initialize_Wide", "Wide", "Many instances.", 1024, nullptr, "", nullptr,
                               kWideChildren};

// Builds k instances of one kind under one parent and deletes them: per
// instance, the time stays flat when insertion does not grow with the group.
void BM_InsertInstances(benchmark::State& state) {
  EmptyHost host;
  const int k = static_cast<int>(state.range(0));
  std::vector<hm_node*> made(static_cast<size_t>(k));
  for (auto _ : state) {
    for (int i = 0; i < k; ++i) made[static_cast<size_t>(i)] = vexo::schema::build(kWide, &ROOT, nullptr, nullptr, nullptr);
    for (int i = k - 1; i >= 0; --i) delete_node(made[static_cast<size_t>(i)]);
  }
  state.SetItemsProcessed(state.iterations() * k);
}
BENCHMARK(BM_InsertInstances)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

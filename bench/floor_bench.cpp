// What the start-up of the largest host cannot go below, and the operations
// that must not grow with the host (the ratios are printed by main in
// engine_bench.cpp):
// - the floor of a start-up: every node of the library's tree copied into one
//   flat array with its texts, plus the start-up's own driver requests, taken
//   from the simulator's journal of a real start-up, sent again as bare calls
//   on the simulated driver (each device node opened once);
// - a dump of the largest host and the restore of that dump into the running
//   tree, with the driver requests of each;
// - instances inserted one by one through add_node into a group that already
//   holds 100 or 4,000 of them.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_root.h"
#include "bench/largest_tree.h"
#include "engine/hand_tree.h"
#include "engine/hm.h"
#include "ground/host_root.h"
#include "host/driver.h"
#include "sim/adapter/firmware.h"
#include "sim/simulator.h"
#include "transport/driver_records.h"

namespace {

using vexo::bench::CountingDriver;
using vexo::bench::Largest;
using vexo::bench::Row;

// A node of the flat copy: its parent's index and its three texts as offsets
// into one block of characters.
struct FlatNode {
  int parent;
  u32 name, description, value;
};

// One driver request of a real start-up, as it reached the simulated driver.
struct Request {
  int node;  // index into the device node paths
  unsigned long request;
  std::vector<u8> bytes;  // the argument as the library passed it
};

struct Recorded {
  std::vector<std::string> nodes;  // device node names, in first-use order
  std::vector<Request> requests;
};

// The requests of one steady start-up of the largest host: the journal of the
// second start (the first writes the saved files a steady start finds).
const Recorded& largest_requests() {
  static const Recorded recorded = [] {
    Largest host;
    host.sim().keep_payloads(true);
    if (VEXO_init() != 0) abort();
    VEXO_exit();
    host.sim().clear_journal();
    if (VEXO_init() != 0) abort();
    Recorded r;
    std::map<std::string, int> seen;
    for (const vexo::sim::JournalEntry& e : host.sim().journal()) {
      if (!e.rejected.empty() || e.error != 0) abort();  // a steady start-up is refused nothing
      auto [at, added] = seen.emplace(e.node, static_cast<int>(r.nodes.size()));
      if (added) r.nodes.push_back(e.node);
      Request q{at->second, e.request, {}};
      q.bytes.insert(q.bytes.end(), e.prefix.begin(), e.prefix.end());
      q.bytes.insert(q.bytes.end(), e.header.begin(), e.header.end());
      q.bytes.insert(q.bytes.end(), e.payload.begin(), e.payload.end());
      if (q.bytes.size() < 32) q.bytes.resize(32);  // the vmhba name: a 32-byte answer, nothing sent
      r.requests.push_back(std::move(q));
    }
    VEXO_exit();
    return r;
  }();
  return recorded;
}

void BM_FloorLargest(benchmark::State& state) {
  const std::vector<Row>& rows = vexo::bench::largest_rows();
  const Recorded& recorded = largest_requests();
  Largest host;  // a fresh simulator of the same host answers the requests
  vexo::sim::Simulator& sim = host.sim();
  size_t text_bytes = 0;
  for (const Row& r : rows) text_bytes += r.name.size() + r.description.size() + r.value.size() + 3;
  // The requests' argument buffers, refilled before each round: the answers
  // land in them.
  std::vector<std::vector<u8>> buffers(recorded.requests.size());
  std::vector<int> fds(recorded.nodes.size());
  std::vector<std::string> paths;
  for (const std::string& node : recorded.nodes)
    paths.push_back(vexo::host::host_path("/vmfs/devices/char/vmkdriver/" + node));
  // Each device node opened, every request sent, the nodes closed.
  auto send_all = [&] {
    for (size_t n = 0; n < fds.size(); ++n)
      if ((fds[n] = sim.open(paths[n].c_str(), O_RDWR)) < 0) abort();
    for (size_t i = 0; i < buffers.size(); ++i) {
      const Request& q = recorded.requests[i];
      benchmark::DoNotOptimize(sim.ioctl(fds[static_cast<size_t>(q.node)], q.request, buffers[i].data()));
    }
    for (int fd : fds) sim.close(fd);
  };
  // Sent once untimed: the simulator builds each function's state on its first request.
  for (size_t i = 0; i < buffers.size(); ++i) buffers[i] = recorded.requests[i].bytes;
  send_all();
  for (auto _ : state) {
    state.PauseTiming();
    for (const vexo::sim::JournalEntry& e : sim.journal())
      if (!e.rejected.empty() || e.error != 0) {  // each request answered as in the start-up
        fprintf(stderr, "refused %s %lu: %s %d\n", e.node.c_str(), e.request, e.rejected.c_str(), e.error);
        abort();
      }
    for (size_t i = 0; i < buffers.size(); ++i) buffers[i] = recorded.requests[i].bytes;
    sim.clear_journal();
    state.ResumeTiming();

    std::vector<FlatNode> nodes(rows.size());
    std::vector<char> texts(text_bytes);
    u32 at = 0;
    auto put = [&](const std::string& s) {
      const u32 start = at;
      std::memcpy(texts.data() + at, s.c_str(), s.size() + 1);
      at += static_cast<u32>(s.size() + 1);
      return start;
    };
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      nodes[i] = {r.parent, put(r.name), put(r.description), put(r.value)};
    }
    send_all();
    benchmark::DoNotOptimize(nodes.data());
    benchmark::DoNotOptimize(texts.data());
  }
  state.counters["nodes"] = static_cast<double>(rows.size());
  state.counters["text_bytes"] = static_cast<double>(text_bytes);
  state.counters["driver_requests"] = static_cast<double>(recorded.requests.size());
  state.counters["node_opens"] = static_cast<double>(recorded.nodes.size());
}
BENCHMARK(BM_FloorLargest)->Unit(benchmark::kMillisecond);

// The dump of the largest host's writable values, as text in memory.
std::string dump_text() {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  if (!out) abort();
  save_node(nullptr, out, PROP_WRITABLE);
  fclose(out);
  std::string s(text, size);
  free(text);
  return s;
}

void BM_DumpLargest(benchmark::State& state) {
  Largest host;
  CountingDriver counting(host.sim());
  vexo::host::set_driver(&counting);
  if (VEXO_init() != 0) abort();
  size_t bytes = 0;
  for (auto _ : state) {
    counting.requests = 0;
    bytes = dump_text().size();
    state.PauseTiming();
    host.sim().clear_journal();
    state.ResumeTiming();
  }
  state.counters["driver_requests"] = static_cast<double>(counting.requests);
  state.counters["dump_bytes"] = static_cast<double>(bytes);
  VEXO_exit();
  vexo::host::set_driver(&host.sim());
}
BENCHMARK(BM_DumpLargest)->Unit(benchmark::kMillisecond);

// The largest host's dump restored into the tree it came from.
void BM_RestoreLargest(benchmark::State& state) {
  Largest host;
  CountingDriver counting(host.sim());
  vexo::host::set_driver(&counting);
  if (VEXO_init() != 0) abort();
  const std::string text = dump_text();
  long requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (!in) abort();
    counting.requests = 0;
    state.ResumeTiming();
    benchmark::DoNotOptimize(restore_hm(in));
    state.PauseTiming();
    requests = counting.requests;
    fclose(in);
    host.sim().clear_journal();
    state.ResumeTiming();
  }
  state.counters["driver_requests"] = static_cast<double>(requests);
  VEXO_exit();
  vexo::host::set_driver(&host.sim());
}
BENCHMARK(BM_RestoreLargest)->Unit(benchmark::kMillisecond);

// Inserts k instances of one kind, one by one through add_node, into a group
// of ROOT, then deletes them: per instance, flat when neither the test for a
// name nor the place in the instance ring walks the siblings.
void BM_AddNodeInstances(benchmark::State& state) {
  vexo::bench::StartedRoot host;
  const int k = static_cast<int>(state.range(0));
  static vexo::test::slice slots(8192);
  hm_node* group = vexo::test::add_group(&ROOT, "Wide");
  std::vector<hm_node*> made(static_cast<size_t>(k));
  for (auto _ : state) {
    for (int i = 0; i < k; ++i) made[static_cast<size_t>(i)] = vexo::test::add_instance(group, "Entry", slots, i);
    state.PauseTiming();
    for (int i = k - 1; i >= 0; --i) {
      if (!made[static_cast<size_t>(i)]) abort();
      delete_node(made[static_cast<size_t>(i)]);
    }
    std::memset(slots.bits.data(), 0, slots.bits.size());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * k);
  delete_node(group);
}
BENCHMARK(BM_AddNodeInstances)->Arg(100)->Arg(4000);

}  // namespace

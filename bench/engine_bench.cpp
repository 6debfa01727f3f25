// Engine timings: building and deleting a 50,000-node tree (groups of 20
// properties), a cached property read, a lookup by name among 100 children,
// and the same tree built from plain new and std::string as the baseline.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_root.h"
#include "engine/hand_tree.h"
#include "engine/hm.h"
#include "ground/host_root.h"

namespace {

// The benchmarks register themselves with the benchmark library before main runs, and main then
// runs the selected ones through RatioReporter. The reporter prints the usual console lines and
// also files times and two counters under the run's name. Once all runs are over, main looks pairs
// up by name and prints their ratios, including pairs registered in other files of the same
// program. A pair with a member that did not run is left out. The tree constants are shared by the
// engine build and its baseline, so both make the same shape.
constexpr int kBanks = 20;
constexpr int kGroupsPerBank = 119;
constexpr int kPropsPerGroup = 20;
// Counted from the inside out: a group with its properties is 1 + 20 = 21 nodes, a bank is 1 + 119
// * 21 = 2,500, and 20 banks make 50,000. ROOT is not counted.
constexpr int kNodes = kBanks * (1 + kGroupsPerBank * (1 + kPropsPerGroup));  // 50,000

// Must list exactly kPropsPerGroup names: a shorter list would still compile and leave null
// pointers at the end, which both builders would use as names.
const char* const kPropNames[kPropsPerGroup] = {
    "MACAddress", "PortNumber", "LinkSpeed",   "LinkState",  "MTU",         "VLANId",     "IPAddress",
    "SubnetMask", "Gateway",    "DHCPEnabled", "BusNumber",  "DeviceId",    "VendorId",   "SerialNumber",
    "Firmware",   "BootCode",   "Temperature", "BeaconMode", "FlowControl", "Personality"};

// Each benchmark starts the engine in a host root of its own and stops it
// when it ends, so the benchmarks after it start theirs.
using Engine = vexo::bench::StartedRoot;

// Hangs the banks under ROOT and returns only them, since the caller deletes from the bank down.
// The caller must supply at least kBanks slices, one for each bank, shared by that bank's 119
// groups.
std::vector<hm_node*> build_tree(std::vector<std::unique_ptr<vexo::test::slice>>& slices) {
  std::vector<hm_node*> banks;
  char name[16];
  for (int b = 0; b < kBanks; ++b) {
    snprintf(name, sizeof name, "Bank%d", b);
    hm_node* bank = vexo::test::add_group(&ROOT, name);
    banks.push_back(bank);
    vexo::test::slice& s = *slices[static_cast<size_t>(b)];
    for (int g = 0; g < kGroupsPerBank; ++g) {
      hm_node* group = vexo::test::add_instance(bank, "Function", s);
      for (const char* p : kPropNames) vexo::test::add_property(group, p, "N/A", PROP_READONLY);
    }
  }
  return banks;
}

void BM_EngineBuildDelete50k(benchmark::State& state) {
  Engine engine;
  std::vector<std::unique_ptr<vexo::test::slice>> slices;
  // Created once, outside the timed loop, and reused by every iteration. The size of 128 leaves
  // room above the 119 groups of a bank.
  for (int b = 0; b < kBanks; ++b) slices.push_back(std::make_unique<vexo::test::slice>(128));
  for (auto _ : state) {
    std::vector<hm_node*> banks = build_tree(slices);
    // Deletion is timed together with the build. It also leaves ROOT without these banks, so the
    // next iteration can add the same names again.
    for (hm_node* bank : banks) delete_node(bank);
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_EngineBuildDelete50k)->Unit(benchmark::kMillisecond);

// The baseline: the same shape and texts from new and std::string.
struct PlainNode {
  // The texts used here have at most 12 characters, which common standard libraries keep inside
  // the string object, so the baseline's allocations are mainly nodes and child arrays.
  std::string name;
  std::string description;
  std::string value;
  // Does not own: ownership runs downwards through children, so freeing the root frees the whole
  // tree.
  PlainNode* parent = nullptr;
  std::vector<std::unique_ptr<PlainNode>> children;
};

void BM_BaselineBuildDelete50k(benchmark::State& state) {
  for (auto _ : state) {
    auto root = std::make_unique<PlainNode>();
    for (int b = 0; b < kBanks; ++b) {
      auto bank = std::make_unique<PlainNode>();
      bank->name = "Bank" + std::to_string(b);
      bank->description = "This node.";
      bank->parent = root.get();
      for (int g = 0; g < kGroupsPerBank; ++g) {
        auto group = std::make_unique<PlainNode>();
        group->name = "Function";
        group->description = "This node.";
        group->parent = bank.get();
        for (const char* p : kPropNames) {
          auto prop = std::make_unique<PlainNode>();
          prop->name = p;
          prop->description = "This node.";
          prop->value = "N/A";
          prop->parent = group.get();
          // Moving the pointer leaves the node where it is, so parent pointers stay valid when a
          // children array grows.
          group->children.push_back(std::move(prop));
        }
        bank->children.push_back(std::move(group));
      }
      root->children.push_back(std::move(bank));
    }
    benchmark::DoNotOptimize(root.get());
    // Freed inside the timed loop, to match the engine benchmark's delete_node calls.
    root.reset();
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_BaselineBuildDelete50k)->Unit(benchmark::kMillisecond);

void BM_GetPropertyValCached(benchmark::State& state) {
  Engine engine;
  hm_node* group = vexo::test::add_group(&ROOT, "Cached");
  hm_node* prop = vexo::test::add_property(group, "FirmwareVersion", "4.6.142.10", PROP_READONLY);
  char buffer[256];
  for (auto _ : state) {
    // The read goes by the tags of group and property, so no name lookup is part of the time.
    if (VEXO_get_property_val(group->tag, prop->tag, buffer, sizeof buffer) != 0) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(buffer);
  }
  // Runs while the engine is still up: the Engine object stops it only when the function returns.
  delete_node(group);
}
BENCHMARK(BM_GetPropertyValCached);

// The last of 100 children (the whole list is walked), found ignoring case.
void BM_GetNodeTagAmong100(benchmark::State& state) {
  Engine engine;
  hm_node* group = vexo::test::add_group(&ROOT, "Wide");
  char name[16];
  for (int i = 0; i < 100; ++i) {
    // Names run from Property0 to Property99, so the one looked up below is the last added.
    snprintf(name, sizeof name, "Property%d", i);
    vexo::test::add_property(group, name, "");
  }
  u32 tag = 0;
  for (auto _ : state) {
    if (VEXO_get_node_tag(group->tag, "property99", &tag, NODE_PROPERTY) != 0) state.SkipWithError("not found");
    benchmark::DoNotOptimize(tag);
  }
  delete_node(group);
}
BENCHMARK(BM_GetNodeTagAmong100);

// Console output as usual, and the real time per benchmark (the median when
// repeated) kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // Mean, deviation and other aggregates would overwrite the entry under the same name. Single
      // runs are stored too, and a median reported after them replaces their value.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      // Keyed without arguments, so runs of one function with different arguments would share an
      // entry. The cpu map uses the full name, such as BM_AddNodeInstances/4000, to keep them
      // apart.
      times[r.run_name.function_name] = r.GetAdjustedRealTime();
      cpu[r.run_name.str()] = r.GetAdjustedCPUTime();
      if (auto c = r.counters.find("simulator_ms"); c != r.counters.end()) simulator_ms = c->second;
      if (auto c = r.counters.find("driver_requests"); c != r.counters.end()) requests[r.run_name.str()] = c->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
  std::map<std::string, double> cpu;  // CPU time per iteration, by full run name
  std::map<std::string, double> requests;  // driver requests per iteration, by full run name
  double simulator_ms = -1;           // the simulator's share of a start-up, when measured

  // a / b of two runs' CPU times, each divided by its items per iteration.
  void print_ratio(const char* what, const std::string& a, double per_a, const std::string& b, double per_b) const {
    // A benchmark left out by a filter has no entry, and its ratio is skipped silently. Times are
    // in each benchmark's own unit, so both sides must be registered with the same one.
    const auto x = cpu.find(a), y = cpu.find(b);
    if (x == cpu.end() || y == cpu.end() || y->second <= 0) return;
    // For example, 8,000,000 ns for 4,000 items against 200,000 ns for 100 is 2,000 / 2,000,
    // printed as 1.00: the cost per item did not grow.
    printf("%s: %.2f\n", what, (x->second / per_a) / (y->second / per_b));
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  // Must finish before the lookups below, which read what the reporter gathered.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto e = reporter.times.find("BM_EngineBuildDelete50k");
  const auto b = reporter.times.find("BM_BaselineBuildDelete50k");
  if (e != reporter.times.end() && b != reporter.times.end() && b->second > 0)
    printf("build+delete of %d nodes, engine / new+std::string: %.2f\n", kNodes, e->second / b->second);
  struct Ratio {
    const char* what;
    const char* a;
    double per_a;
    const char* b;
    double per_b;
  };
  // Names must match the full run name, including the argument after the slash, or the line is
  // never printed. The divisors repeat that argument to give a cost per item.
  static const Ratio kRatios[] = {
      {"start-up of largest, library / naive build of the same nodes (CPU)", "BM_StartLargest", 1,
       "BM_NaiveBuildLargest", 1},
      {"start-up of largest, library / floor (flat copy of its nodes, its requests as bare calls) (CPU)",
       "BM_StartLargest", 1, "BM_FloorLargest", 1},
      {"restore of largest's dump / the dump (CPU)", "BM_RestoreLargest", 1, "BM_DumpLargest", 1},
      {"NIC-path request, largest host / one adapter (CPU)", "BM_NicPathRequestWith64NicFunctions", 1,
       "BM_NicPathRequestOneAdapter", 1},
      {"instance insertion through add_node, per instance, 4000 / 100 siblings", "BM_AddNodeInstances/4000", 4000,
       "BM_AddNodeInstances/100", 100},
      {"start-up of largest, library / libyang data tree of as many nodes (CPU)", "BM_StartLargest", 1,
       "BM_LibyangBuildLargest", 1},
      {"lookup of every child, per child, 1000 / 10 children", "BM_LookupEveryChild/1000", 1000,
       "BM_LookupEveryChild/10", 10},
      {"lookup of every child, per child, 1000 / 100 children", "BM_LookupEveryChild/1000", 1000,
       "BM_LookupEveryChild/100", 100},
      {"instance insertion, per instance, 1000 / 10 children", "BM_InsertInstances/1000", 1000,
       "BM_InsertInstances/10", 10},
      {"instance insertion, per instance, 1000 / 100 children", "BM_InsertInstances/1000", 1000,
       "BM_InsertInstances/100", 100},
  };
  for (const Ratio& r : kRatios) reporter.print_ratio(r.what, r.a, r.per_a, r.b, r.per_b);
  // The subtraction needs both figures in milliseconds per iteration: the benchmark is registered
  // in that unit and its counter is averaged over iterations. A negative simulator_ms means it was
  // never reported.
  if (const auto own = reporter.cpu.find("BM_StartLargestLibraryOnly");
      own != reporter.cpu.end() && reporter.simulator_ms >= 0)
    printf("start-up of largest, the library's own CPU without the simulator's: %.2f ms (simulator %.2f ms)\n",
           own->second - reporter.simulator_ms, reporter.simulator_ms);
  if (const auto restore = reporter.requests.find("BM_RestoreLargest"), dump = reporter.requests.find("BM_DumpLargest");
      restore != reporter.requests.end() && dump != reporter.requests.end() && dump->second > 0)
    printf("restore of largest's dump, driver requests / the dump's: %.2f (%.0f / %.0f)\n",
           restore->second / dump->second, restore->second, dump->second);
  benchmark::Shutdown();
  return 0;
}

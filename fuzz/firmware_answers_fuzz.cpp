// The maintenance handlers against a firmware that answers anything: every
// command of the core dump, firmware CLI, extended trace, FAT data, event
// log, FRU VPD, erase and factory reset is answered with a status, bytes and
// an answer length taken from the input. The library starts (event log and
// trace subtree), then runs every maintenance action and read once.
//
// The input drives at most kBudget answers; later commands are refused, so
// every loop the firmware's counts open ends quickly. The segment properties
// keep their lengths and instance counts small for the same reason: a dump of
// a few hundred megabytes per instance is the firmware's right, not a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/hm.h"
#include "engine/vexo.h"
#include "ground/host_root.h"
#include "host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "node_calls.h"
#include "sim/adapter/firmware.h"
#include "sim/maintenance/logs_state.h"
#include "sim/simulator.h"
#include "transport/records/maintenance_log_records.h"

namespace {

namespace fs = std::filesystem;
using vexo::fuzz::act;
using vexo::fuzz::read;
using vexo::fuzz::write;

constexpr int kBudget = 400;

struct Command {
  u8 subsystem, opcode;
};
constexpr Command kCommands[] = {{11, 21}, {11, 22}, {11, 23}, {11, 24}, {1, 125}, {1, 126}, {1, 127},
                                 {1, 128}, {1, 130}, {1, 68},  {2, 62},  {2, 63},  {19, 3},  {1, 169},
                                 {1, 7}};

FuzzedDataProvider* g_input = nullptr;
int g_answers = 0;

void answer(vexo::sim::Command& c) {
  if (!g_input || g_answers++ >= kBudget) {
    c.status = 3;
    c.actual_length = 0;
    return;
  }
  FuzzedDataProvider& in = *g_input;
  c.status = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<u8>(0, 70);
  c.additional_status = in.ConsumeIntegral<u8>();
  const size_t n = in.ConsumeIntegralInRange<size_t>(0, c.payload.size());
  const std::vector<u8> bytes = in.ConsumeBytes<u8>(n);
  std::copy(bytes.begin(), bytes.end(), c.payload.begin());
  if (c.subsystem == 11 && c.opcode == 23 && c.payload.size() >= sizeof(coredump_segment_props)) {
    auto* p = reinterpret_cast<coredump_segment_props*>(c.payload.data());
    p->segment_length %= 1u << 18;
    p->highest_instance %= 4;
  }
  c.actual_length = in.ConsumeIntegralInRange<u32>(0, static_cast<u32>(c.payload.size()));
}

std::string g_root;
vexo::sim::Simulator* g_sim = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  g_root = vexo::fuzz::process_root();
  fs::create_directories(g_root + "/out");
  static vexo::sim::Simulator sim(g_root);
  if (!vexo::sim::load_fixture(sim, "tarquel")) abort();
  vexo::fuzz::keep_no_payloads(sim);
  // NIC function 0 exists, so the dump reaches its segments.
  u8 next = 0;
  for (auto& f : sim.controllers()[0].functions) f.function = next++;
  sim.sync();
  for (const Command& c : kCommands) sim.on(c.subsystem, c.opcode, answer);
  g_sim = &sim;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  g_input = &in;
  g_answers = 0;
  if (VEXO_init() == 0) {
    const std::string out = g_root + "/out/";
    const std::string c = "Stoneweaver0";
    read(c + "/FRUVPD/FRUVPDData0");
    read(c + "/FATData/FATDataValid");
    act(c + "/FATData/RetrieveFATData", {(out + "fat").c_str()});
    act(c + "/FATData/ClearFATData", {});
    act(c + "/RetrieveMarrowlinkCoreDump", {(out + "dump").c_str(), in.ConsumeBool() ? "Dead" : nullptr});
    act(c + "/RetrieveFwCliData", {(out + "cli").c_str(), "help"});
    act(c + "/EventLog/RefreshEventLog", {});
    act(c + "/EventLog/ClearEventLog", {});
    const std::string mode = c + "/ExtFATData/ExtFATModule0/ExtFATMode1";
    read(mode + "/TraceLevel");
    write(mode + "/PortMask", "0x1");
    write(mode + "/PCIFunctionMask", "0x3");
    act(c + "/ExtFATData/EnableLoggingOnAllModules", {"16", nullptr, nullptr});
    act(c + "/ExtFATData/DisableLoggingOnAllModules", {nullptr, "Yes"});
    act(c + "/ExtFATData/SetDefaultLoggingConfiguration", {});
    act(c + "/ExtFATData/RetrieveARMLog", {(out + "arm").c_str(), in.ConsumeBool() ? "FLASH" : "RAM"});
    act(c + "/NICPhysicalHBA0/EraseNICConfiguration", {});
    act(c + "/ResetFactoryDefaults", {in.ConsumeBool() ? "3" : nullptr});
  }
  while (vexo_client_count > 0) VEXO_exit();
  g_input = nullptr;
  vexo::fuzz::forget_input(*g_sim);
  std::error_code ec;
  for (const char* f : {"/out/fat", "/out/dump", "/out/cli", "/out/arm", "/tmp/vexo2d.log"})
    fs::remove(g_root + f, ec);
  return 0;
}

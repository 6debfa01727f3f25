// The NIC-function settings against a driver and a firmware that answer
// anything: the driver's VF table (count and entries) and the answers of the
// vNIC name and status, NIC link parameters, QoS and NC-SI commands, and the
// NC-SI version in the controller attributes, all from the input. The library
// starts (the virtual functions come from the VF table), then reads every
// property of the virtual functions, the vNIC groups, the soft caps, the QoS
// limits and NC-SI, and writes a few.
//
// The controller is generation 2, 3 or Tarquel by the input's first byte, so
// that each generation's decoders run (the NC-SI sets and the version's five
// numbers on 2, the version text on 3, the profile soft caps on Tarquel).
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/hm.h"
#include "engine/vexo.h"
#include "host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "node_calls.h"
#include "sim/adapter/firmware.h"
#include "sim/config/profile_firmware.h"
#include "sim/simulator.h"

namespace {

constexpr int kBudget = 200;

struct Answered {
  u8 subsystem, opcode;
};
constexpr Answered kAnswered[] = {{1, 120}, {1, 64}, {1, 5}, {1, 27}, {1, 28}, {1, 86}, {1, 87}};

FuzzedDataProvider* g_input = nullptr;
int g_answers = 0;
vexo::sim::Simulator* g_sim = nullptr;
vexo::sim::Handler g_attributes;

bool spend() { return g_input && g_answers++ < kBudget; }

void answer(vexo::sim::Command& c) {
  if (!spend()) {
    c.status = 3;
    return;
  }
  FuzzedDataProvider& in = *g_input;
  c.status = in.ConsumeBool() ? 0 : in.ConsumeIntegralInRange<u8>(0, 70);
  c.additional_status = in.ConsumeIntegral<u8>();
  const std::vector<u8> bytes = in.ConsumeBytes<u8>(in.ConsumeIntegralInRange<size_t>(0, c.payload.size()));
  std::copy(bytes.begin(), bytes.end(), c.payload.begin());
}

// The controller attributes as the simulator answers them, with the 12 bytes
// of the NC-SI version from the input.
void attributes(vexo::sim::Command& c) {
  g_attributes(c);
  if (!spend() || c.payload.size() < 92) return;
  const std::vector<u8> bytes = g_input->ConsumeBytes<u8>(12);
  std::copy(bytes.begin(), bytes.end(), c.payload.begin() + 80);
}

void read_all(const std::string& group, std::initializer_list<const char*> names) {
  for (const char* name : names) vexo::fuzz::read(group + "/" + name);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  static vexo::sim::Simulator sim(vexo::fuzz::process_root());
  if (!vexo::sim::load_fixture(sim, "sw3")) abort();
  vexo::fuzz::keep_no_payloads(sim);
  for (const Answered& a : kAnswered) sim.on(a.subsystem, a.opcode, answer);
  g_attributes = vexo::sim::adapter_command(1, 32);
  sim.on(1, 32, attributes);
  g_sim = &sim;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  g_input = &in;
  g_answers = 0;
  vexo::sim::Controller& c = g_sim->controllers()[0];
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: c.asic = vexo::sim::Asic::Sw2, c.device_id = 0x0a10; break;
    case 1: c.asic = vexo::sim::Asic::Sw3, c.device_id = 0x0b10; break;
    default: c.asic = vexo::sim::Asic::Tarquel, c.device_id = 0x0d10; break;
  }
  c.states.reset<vexo::sim::ProfileFirmware>();  // made again for this generation
  for (vexo::sim::Function& f : c.functions) {
    if (f.kind != vexo::sim::FunctionKind::Nic) continue;
    f.vf_count = in.ConsumeIntegral<u8>();
    const std::vector<u8> table = in.ConsumeBytes<u8>(sizeof f.vfs);
    std::memset(f.vfs.data(), 0, sizeof f.vfs);
    if (!table.empty()) std::memcpy(f.vfs.data(), table.data(), table.size());
  }
  g_sim->sync();
  if (VEXO_init() == 0) {
    const std::string nic = "Stoneweaver0/NICPhysicalHBA0";
    for (int vf = 0; vf < 64; ++vf)
      read_all(nic + "/NICLogicalHBA" + std::to_string(vf), {"MACAddress", "VLANID", "LinkStatus", "TxRate"});
    read_all(nic + "/vNIC", {"vNICEnabled", "vNICName", "OuterVLANID", "MinBandwidth", "MaxBandwidth"});
    read_all("Stoneweaver0/iSCSIPhysicalHBA0/Network/NICConfiguration/vNIC", {"vNICEnabled", "vNICName", "OuterVLANID"});
    read_all(nic, {"MinBitsPerSecond", "MaxBitsPerSecond"});
    const std::string qos = "Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/iSCSIQoS";
    read_all(qos, {"MinBitsPerSecond", "MaxBitsPerSecond", "MaxIosPerSecond", "MaxBytesPerSecond"});
    vexo::fuzz::write(qos + "/MaxBytesPerSecond", "1280");
    const std::string ncsi = "Stoneweaver0/NCSI";
    read_all(ncsi, {"NCSIVersion", "NCSISupport", "NCSISWHandShake"});
    read_all(ncsi + "/NCSIStaticConfiguration0",
             {"PortSwap", "EnableWOLPort0", "Port0MAC", "EnableWOLPort1", "Port1MAC", "MgmtVLANId"});
    read_all(ncsi + "/NCSIDynamicConfiguration0", {"EnableWOLPort0", "Port0MAC", "Port1MAC", "MgmtVLANId"});
    vexo::fuzz::write(ncsi + "/NCSIDynamicConfiguration0/Port1MAC", "02:00:00:00:00:01");
    vexo::fuzz::write(ncsi + "/NCSIDynamicConfiguration0/EnableWOLPort1", "Yes");
  }
  while (vexo_client_count > 0) VEXO_exit();
  g_input = nullptr;
  vexo::fuzz::forget_input(*g_sim);
  std::error_code ec;
  std::filesystem::remove(vexo::fuzz::process_root() + "/tmp/vexo2d.log", ec);
  return 0;
}

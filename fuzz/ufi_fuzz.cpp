// Arbitrary bytes as a UFI file, through the checks and the directory walk of
// UpgradeFlashROM on a simulated controller of each generation (sw2, sw3,
// Tarquel). The simulated firmware accepts every command, so an update that
// fails was refused by the checks: it must not have sent a single flash write.
// Run with -seed_inputs from the ufi_seeds program (valid small images).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/hm.h"
#include "engine/vexo.h"
#include "fuzz/host_root_per_process.h"
#include "fuzz/lean_simulator.h"
#include "sim/adapter/firmware.h"
#include "sim/maintenance/image_builder.h"
#include "sim/maintenance/maintenance_firmware.h"
#include "sim/simulator.h"
#include "ground/host_root.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<vexo::sim::Simulator> g_sim;
std::string g_image;

u32 tag_of(u32 parent, const std::string& name) {
  u32 tag = 0;
  if (VEXO_get_node_tag(parent, name.c_str(), &tag, 0) != 0) abort();
  return tag;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vexo::fuzz::start_process_root(VEXO_FUZZ_HOST_ROOT);
  const std::string& root = vexo::fuzz::process_root();
  g_sim = std::make_unique<vexo::sim::Simulator>(root);
  if (!vexo::sim::load_fixture(*g_sim, "none")) abort();
  vexo::fuzz::keep_no_payloads(*g_sim);
  g_sim->add_controller({vexo::sim::Asic::Sw2, "FUZZSW2", 2, 0, 2, 4});
  g_sim->add_controller({vexo::sim::Asic::Sw3, "FUZZSW3", 2, 1, 1, 3});
  g_sim->add_controller({vexo::sim::Asic::Tarquel, "FUZZTRQ", 2, 0, 2, 7});
  if (VEXO_init() != 0) abort();
  g_image = root + "/image.ufi";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!vexo::sim::write_file(g_image, {data, size})) abort();
  for (size_t k = 0; k < g_sim->controllers().size(); ++k) {
    vexo::sim::MaintenanceFirmware& flash = vexo::sim::maintenance(g_sim->controllers()[k]);
    flash.writes.clear();
    flash.components.clear();
    flash.flash.clear();
    vexo::fuzz::forget_input(*g_sim);
    const std::string controller = "Stoneweaver" + std::to_string(k);
    const u32 group = tag_of(0, controller);
    char params[6][256] = {};
    std::snprintf(params[0], sizeof params[0], "%s", g_image.c_str());
    const u32 r = VEXO_do_action(group, tag_of(group, "UpgradeFlashROM"), params, nullptr);
    size_t chunks = 0;
    for (const auto* e : g_sim->commands())
      if (e->subsystem() == 1 && e->opcode() == 7) ++chunks;
    if (r != 0 && chunks != 0) {
      std::fprintf(stderr, "%s: a refused image (result %u) sent %zu flash writes\n", controller.c_str(), r, chunks);
      abort();
    }
  }
  return 0;
}

// Firmware update timings against the simulator answering at once: the
// directory search of a 16 MiB image whose directory is at its far end (the
// longest search a file of that size allows), and whole UpgradeFlashROM runs
// on a Tarquel controller, first writing every component of a new image, then
// again with the same image, when the CRC queries skip every component that
// carries an optype.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "backend/maintenance/ufi_format.h"
#include "engine/hm.h"
#include "ground/host_root.h"
#include "sim/adapter/fixtures.h"
#include "sim/adapter/firmware.h"
#include "sim/maintenance/image_builder.h"
#include "sim/maintenance/maintenance_firmware.h"

namespace {

void BM_DirectorySearchAcross16MiB(benchmark::State& state) {
  std::vector<u8> image(16u << 20, 0);
  const auto cookie = vexo::maintenance::directory_cookie();
  const size_t at = image.size() - sizeof(ufi_flash_directory);
  std::memcpy(image.data() + at, cookie.data(), cookie.size());
  for (auto _ : state) {
    auto found = vexo::maintenance::find_directory(image, 0, sizeof(ufi_flash_directory));
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}
BENCHMARK(BM_DirectorySearchAcross16MiB)->Unit(benchmark::kMillisecond);

class TarquelHost {
 public:
  TarquelHost() {
    char tmpl[] = "benchroot.XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    dir_ = std::filesystem::absolute(tmpl).string();
    std::filesystem::create_directories(dir_ + "/tmp");
    vexo::host::set_root(dir_);
    if (vexo::sim::install_fixture("tarquel", dir_) != 0 || VEXO_init() != 0) abort();
    image_ = dir_ + "/image.ufi";
  }
  ~TarquelHost() {
    VEXO_exit();
    vexo::sim::uninstall_fixture();
    vexo::host::set_root("");
    std::filesystem::remove_all(dir_);
  }
  void write_image(const std::string& version) {
    const auto u = vexo::sim::tarquel_ufi(vexo::sim::default_tarquel_entries(), 0x20, version);
    if (!vexo::sim::write_file(image_, u.bytes)) abort();
  }
  void upgrade() {
    u32 group = 0, action = 0;
    if (VEXO_get_node_tag(0, "Stoneweaver0", &group, 0) != 0 ||
        VEXO_get_node_tag(group, "UpgradeFlashROM", &action, 0) != 0)
      abort();
    char params[6][256] = {};
    std::snprintf(params[0], sizeof params[0], "%s", image_.c_str());
    if (VEXO_do_action(group, action, params, nullptr) != 0) abort();
    vexo::sim::installed_simulator()->clear_journal();
  }
  vexo::sim::MaintenanceFirmware& flash() {
    return vexo::sim::maintenance(vexo::sim::installed_simulator()->controllers().front());
  }

 private:
  std::string dir_;
  std::string image_;
};

void BM_TarquelUpdateNewImage(benchmark::State& state) {
  TarquelHost host;
  host.write_image("1.0");
  for (auto _ : state) {
    state.PauseTiming();
    host.flash().components.clear();
    host.flash().flash.clear();
    host.flash().writes.clear();
    state.ResumeTiming();
    host.upgrade();
  }
}
BENCHMARK(BM_TarquelUpdateNewImage)->Unit(benchmark::kMicrosecond);

void BM_TarquelUpdateSameImage(benchmark::State& state) {
  TarquelHost host;
  host.write_image("1.0");
  host.upgrade();
  for (auto _ : state) {
    host.upgrade();
    state.PauseTiming();
    host.flash().writes.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TarquelUpdateSameImage)->Unit(benchmark::kMicrosecond);

}  // namespace

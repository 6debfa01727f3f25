// A private host root below the working directory for one benchmark, with a
// named fixture of the simulated adapter installed when one is given.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "ground/host_root.h"
#include "engine/hm.h"
#include "sim/adapter/firmware.h"
#include "sim/adapter/fixtures.h"

namespace vexo::bench {

class BenchRoot {
 public:
  explicit BenchRoot(const char* fixture = nullptr) : fixture_(fixture != nullptr) {
    char tmpl[] = "benchroot.XXXXXX";
    if (!mkdtemp(tmpl)) abort();
    dir_ = std::filesystem::absolute(tmpl).string();
    std::filesystem::create_directories(dir_ + "/tmp");
    vexo::host::set_root(dir_);
    if (fixture_ && vexo::sim::install_fixture(fixture, dir_) != 0) abort();
  }
  ~BenchRoot() {
    if (fixture_) vexo::sim::uninstall_fixture();
    vexo::host::set_root("");
    std::filesystem::remove_all(dir_);
  }
  BenchRoot(const BenchRoot&) = delete;
  BenchRoot& operator=(const BenchRoot&) = delete;
  vexo::sim::Simulator& sim() { return *vexo::sim::installed_simulator(); }

 private:
  bool fixture_;
  std::string dir_;
};

// The same with the engine started, for trees built by hand.
class StartedRoot {
 public:
  StartedRoot() {
    if (VEXO_init() != 0) abort();
  }
  ~StartedRoot() { VEXO_exit(); }

 private:
  BenchRoot root_;  // made before the start, removed after the exit
};

}  // namespace vexo::bench

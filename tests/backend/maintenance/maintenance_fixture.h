// End-to-end fixture of the maintenance actions: the adapter fixture plus
// actions by path, the maintenance firmware states and the files written.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "backend/adapter/adapter_fixture.h"
#include "sim/config/profile_firmware.h"
#include "sim/maintenance/logs_state.h"
#include "sim/maintenance/maintenance_firmware.h"
#include "support/action_slots.h"

namespace vexo::test {

class MaintenanceTest : public AdapterTest {
 protected:
  // The firmware's logs and dumps, its flash store, and its profiles (the
  // factory profile).
  vexo::sim::MaintenanceLogs& mfw(size_t k = 0) { return vexo::sim::maintenance_logs(controller(k)); }
  vexo::sim::MaintenanceFirmware& flash(size_t k = 0) { return vexo::sim::maintenance(controller(k)); }
  vexo::sim::ProfileFirmware& profile_fw(size_t k = 0) { return vexo::sim::profiles(controller(k)); }

  // Runs action (a path ending in the action's name) with params in order;
  // nullptr leaves a slot absent.
  u32 act(std::string_view action, std::initializer_list<const char*> params = {}) {
    const size_t slash = action.rfind('/');
    u32 group = 0, tag = 0;
    if (slash == std::string_view::npos) {
      if (!find(action, &tag)) return 0xDEAD;
    } else if (!find(action.substr(0, slash), &group) || !find(action, &tag)) {
      return 0xDEAD;
    }
    char slots[6][256];
    fill_action_slots(slots, params);
    return VEXO_do_action(group, tag, slots, nullptr);
  }

  std::string file(const std::string& name) const { return root.path("/out/" + name); }
  std::vector<u8> bytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void SetUp() override { std::filesystem::create_directories(root.path("/out")); }
};

}  // namespace vexo::test

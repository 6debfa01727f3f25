// End-to-end fixture of firmware update: the real library against the
// simulated adapter, with firmware files written below the test's host root.
#pragma once

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "backend/adapter/adapter_fixture.h"
#include "backend/adapter/addressing.h"
#include "sim/maintenance/image_builder.h"
#include "sim/maintenance/maintenance_firmware.h"
#include "sim/port/port_firmware.h"

namespace vexo::test {

class UpdateTest : public AdapterTest {
 protected:
  void TearDown() override {
    AdapterTest::TearDown();
    vm_flag = 0;  // the library never clears it; the next test starts on a physical function
  }

  sim::MaintenanceFirmware& flash(size_t k = 0) { return sim::maintenance(controller(k)); }
  // The PHY of port 0 of a controller, as the ports keep it.
  phy_details& phy(size_t k = 0) { return sim::port_firmware(controller(k), 0).phy; }

  // Writes a firmware file below the host root; its path.
  std::string put(const std::string& name, std::span<const u8> bytes) {
    const std::string path = root.dir() + "/" + name;
    EXPECT_TRUE(sim::write_file(path, bytes));
    return path;
  }
  // Runs UpgradeFlashROM of Stoneweaver<k> on path.
  u32 upgrade(const std::string& path, size_t k = 0) {
    const std::string controller_name = "Stoneweaver" + std::to_string(k);
    u32 group = 0, action = 0;
    if (!find(controller_name, &group) || !find(controller_name + "/UpgradeFlashROM", &action)) return 99;
    char params[6][256] = {};
    std::snprintf(params[0], sizeof params[0], "%s", path.c_str());
    return VEXO_do_action(group, action, params, nullptr);
  }
  // Flash writes (opcode 7 chunks) and object writes sent since the journal was cleared.
  size_t flash_chunks() const { return commands(1, 7); }
  size_t object_chunks() const { return commands(1, 172); }
  // Optypes of the components the simulated firmware committed.
  std::vector<u32> written() {
    std::vector<u32> optypes;
    for (const sim::FlashWrite& w : flash().writes) optypes.push_back(w.optype);
    return optypes;
  }
};

}  // namespace vexo::test

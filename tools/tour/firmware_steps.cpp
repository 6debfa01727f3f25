// The tour's firmware update, from an image the project's builder makes.
#include "ground/host_root.h"
#include "sim/adapter/firmware.h"
#include "sim/adapter/fixtures.h"
#include "sim/maintenance/image_builder.h"
#include "tools/tour/tour.h"

namespace vexo::cli::tour {
namespace {

// A firmware file for the simulated adapter's first controller, made by the
// project's builder in the host root; its path, or "" when there is none.
std::string firmware_file() {
  vexo::sim::Simulator* sim = vexo::sim::installed_simulator();
  if (!sim || sim->controllers().empty()) return "";
  const std::vector<u8> bytes = vexo::sim::update_file(sim->controllers().front().asic, "10.6.120.0");
  const std::string path = vexo::host::host_path("/tmp/firmware.ufi");
  return !bytes.empty() && vexo::sim::write_file(path, bytes) ? path : "";
}

}  // namespace

void firmware_steps(TourContext& tour) {
  if (tour.controller.empty()) return;
  const std::string image = firmware_file();
  if (image.empty()) return;
  tour.add(
      "Updating the firmware from an image that the project's image builder made: the\n"
      "version on flash before, the update, and the new version, active after a reboot",
      "get " + tour.controller + "/FirmwareVersionOnFlash");
  tour.add("", "OEMVDUpgradeFlashROM " + tour.controller + " -OEMVDparams UFIFileName=\"" + image + "\"");
  tour.add("", "get " + tour.controller + "/FirmwareVersionOnFlash", Expect::kAfterSuccess);
}

}  // namespace vexo::cli::tour

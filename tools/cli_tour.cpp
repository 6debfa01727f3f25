// The tour: what a first look at the library shows, each step printed as the
// command that does it, so that a reader can repeat it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "engine/vexo.h"
#include "tools/cli.h"

namespace vexo::cli {
namespace {

// Path of the lowest instance of kind base_name under the group parent_path
// ("" when there is none).
std::string first_instance(const std::string& parent_path, uint32_t parent_tag, const char* base_name) {
  static std::array<uint32_t, 1024> numbers;  // the largest instance kind has 1,024 slots
  uint32_t count = 0;
  if (VEXO_get_valid_instances(parent_tag, base_name, numbers.data(), &count) != 0 || count == 0) return "";
  return (parent_path == "/" ? "" : parent_path) + "/" + base_name + std::to_string(numbers[0]);
}

struct Step {
  std::string says;
  std::string command;
};

}  // namespace

Result run_tour(std::string_view adapter) {
  std::vector<Step> steps;
  const std::string controller = first_instance("/", 0, "Stoneweaver");
  std::string port;
  if (!controller.empty()) {
    uint32_t tag = 0;
    if (VEXO_get_node_tag(0, controller.substr(1).c_str(), &tag, NODE_GROUP) == 0) {
      port = first_instance(controller, tag, "PortDiscoveryAndConfiguration");
    }
    steps.push_back({"The tree: ROOT and the controller, two levels deep", "show / -l 2"});
  } else {
    steps.push_back({"The tree: no adapter was found, so ROOT holds only its own properties", "show /"});
  }
  if (!port.empty()) steps.push_back({"One port of the controller", "show " + port});
  steps.push_back({"Reading properties", "get /VEXOServiceVersion"});
  steps.push_back({"", "get /VEXOHierarchyVersion"});
  if (!controller.empty()) {
    steps.push_back({"", "get " + controller + "/SerialNumber"});
    steps.push_back({"", "get " + controller + "/ActiveFirmwareVersion"});
  }
  steps.push_back({"Setting a property, then reading it back", "set /VEXODebugLevel=5"});
  steps.push_back({"", "get /VEXODebugLevel"});
  steps.push_back(
      {"A value outside the property's rule is refused with the library's status", "set /VEXODebugLevel=7"});
  if (!controller.empty()) {
    steps.push_back({"Running an action: the host-to-adapter DMA test; its results land in properties",
                     "OEMVDHostToDDRDMATest " + controller +
                         "/Diagnostics -OEMVDparams Pattern=\"A5A5A5A5A5A5A5A5\",ByteCount=\"1024\",LoopCount=\"4\""});
    steps.push_back({"", "show " + controller + "/Diagnostics"});
  }
  steps.push_back({"The dump of what is configured (writable properties, groups created by actions)", "dump"});

  std::printf("vexocli: a short tour of the library on the simulated adapter \"%s\"\n", std::string(adapter).c_str());
  std::printf("(vexocli --help lists the commands; every step below can be run alone)\n");
  // A step that fails shows the library's status like any command; the tour
  // goes on, so that it also shows what works while a part is missing.
  for (const Step& step : steps) {
    if (interrupted()) return kFailed;
    if (!step.says.empty()) std::printf("\n# %s\n", step.says.c_str());
    std::printf("$ vexocli %s\n", step.command.c_str());
    std::fflush(stdout);
    run_command(split_words(step.command));
  }
  return kOk;
}

}  // namespace vexo::cli

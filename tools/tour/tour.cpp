// The tour's driver: finds the nodes the steps use, lets each area append its
// steps in the order a person meets them, runs them one by one and says
// whether each ended as it shows.
#include "tools/tour/tour.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "engine/vexo.h"
#include "sim/adapter/firmware.h"
#include "sim/adapter/fixtures.h"
#include "tools/cli.h"

namespace vexo::cli {
namespace tour {

std::string first_instance(const std::string& parent_path, uint32_t parent_tag, const char* base_name) {
  static std::array<uint32_t, 1024> numbers;  // the largest instance kind has 1,024 slots
  uint32_t count = 0;
  if (VEXO_get_valid_instances(parent_tag, base_name, numbers.data(), &count) != 0 || count == 0) return "";
  return (parent_path == "/" ? "" : parent_path) + "/" + base_name + std::to_string(numbers[0]);
}

namespace {

// The areas in the tour's order.
constexpr std::array kAreas = {
    adapter_steps, port_steps,   property_steps,    diag_steps, firmware_steps,
    ima_steps,     config_steps, iscsi_steps, maintenance_steps, dump_steps,
};

// What to try after the tour: the arguments after the program's name, and why.
struct Hint {
  const char* arguments;  // "{controller}" stands for the first controller's path
  const char* why;
};
constexpr Hint kHints[] = {
    {"show {controller} -l 2", ""},
    {"--adapter largest show / -l 1", ""},
    {"--adapter tarquel", "the tour with profiles"},
    {"--adapter nic-vfs", "the tour with virtual functions"},
    {"--adapter tarquel-npar", "the tour with channels"},
    {"--adapter sw2-nic", "the tour with NC-SI"},
};

TourContext find_nodes() {
  TourContext tour;
  tour.controller = first_instance("/", 0, "Stoneweaver");
  if (tour.controller.empty()) return tour;
  uint32_t tag = 0;
  if (VEXO_get_node_tag(0, tour.controller.substr(1).c_str(), &tag, NODE_GROUP) == 0) {
    tour.port = first_instance(tour.controller, tag, "PortDiscoveryAndConfiguration");
    tour.iscsi = first_instance(tour.controller, tag, "iSCSIPhysicalHBA");
  }
  return tour;
}

void print_title(const std::string& says) {
  std::printf("\n");
  for (size_t pos = 0; pos < says.size();) {
    const size_t end = std::min(says.find('\n', pos), says.size());
    std::printf("# %s\n", says.substr(pos, end - pos).c_str());
    pos = end + 1;
  }
}

void print_hints(const std::string& program, const std::string& controller) {
  std::printf("\n# That was the tour. %s --help lists the commands; try for example\n", program.c_str());
  for (const Hint& hint : kHints) {
    std::string arguments = hint.arguments;
    if (const size_t at = arguments.find("{controller}"); at != std::string::npos) {
      arguments.replace(at, 12, controller.empty() ? "/" : controller);
    }
    std::string line = "#   " + program + " " + arguments;
    if (*hint.why) line += std::string("   (") + hint.why + ")";
    std::printf("%s\n", line.c_str());
  }
}

}  // namespace
}  // namespace tour

Result run_tour(std::string_view adapter, std::string_view program_path) {
  using namespace tour;
  TourContext tour = find_nodes();
  for (const auto& area : kAreas) area(tour);

  const std::string program(program_path);
  const std::string prefix =
      adapter == vexo::sim::kDefaultFixture ? "vexocli " : "vexocli --adapter " + std::string(adapter) + " ";
  std::printf("vexocli: a short tour of the library on the simulated adapter \"%s\".\n", std::string(adapter).c_str());
  std::printf(
      "Each step prints its command ($ vexocli ...), then the library's answer (errors go to\n"
      "standard error). The steps share one process, so a value set is read back. Run alone as\n"
      "  %s COMMAND\n"
      "each command starts a fresh simulated adapter; --script FILE runs several in one process.\n",
      program.c_str());
  Result result = kOk;
  bool last_ok = true;
  for (const Step& step : tour.steps) {
    if (interrupted()) return kFailed;
    if (step.expect == Expect::kAfterSuccess && !last_ok) continue;
    if (!step.says.empty()) print_title(step.says);
    std::printf("$ %s%s\n", prefix.c_str(), step.command.c_str());
    std::fflush(stdout);
    const std::optional<Args> words = split_words(step.command);
    vexo::sim::Simulator* sim = vexo::sim::installed_simulator();
    if (sim) sim->tools().clear();
    last_ok = words && run_command(*words) == kOk;
    if (step.show_tool_calls && sim) {
      for (const std::vector<std::string>& call : sim->tools().calls()) {
        std::string line;
        for (const std::string& word : call) line += (line.empty() ? "" : " ") + word;
        std::printf("# the host tool it ran: %s\n", line.c_str());
      }
    }
    if (step.expect == Expect::kRefused ? last_ok : !last_ok && step.expect != Expect::kMayFail) result = kFailed;
  }
  print_hints(program, tour.controller);
  std::fflush(stdout);
  if (result != kOk) error("a step of the tour did not end as it should (see above)");
  return result;
}

}  // namespace vexo::cli

// The tour's driver: runs the areas in the order a person meets them, each on
// the simulated adapter that has what it shows, prints every step as the
// command that does it and says whether each ended as it shows.
#include "tools/tour/tour.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "engine/vexo.h"
#include "ground/host_root.h"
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

bool TourContext::has(std::string_view path) const {
  QuietErrors quiet;
  return resolve(path, 0).has_value();
}

std::string TourContext::value(std::string_view path) const {
  QuietErrors quiet;
  const std::optional<Node> node = resolve(path, NODE_PROPERTY);
  char buffer[VEXO_VALUE_LEN] = {};
  if (!node || VEXO_get_property_val(node->parent, node->tag, buffer, sizeof buffer) != 0) return "";
  return buffer;
}

namespace {

// The areas in the tour's order. An area that names an adapter runs on that
// fixture when the tour runs on the default one (the library starts again on
// it, and the areas after it stay there); a tour given --adapter stays on it.
struct Area {
  void (*add_steps)(TourContext&);
  std::string_view adapter;
};
constexpr Area kAreas[] = {
    {adapter_steps, ""},
    {property_steps, ""},
    {port_steps, ""},
    {diag_steps, ""},
    {profile_steps, "tarquel"},
    {nic_attribute_steps, ""},
    {channel_steps, "tarquel-npar"},
    {bandwidth_steps, ""},
    {vf_steps, "nic-vfs"},
    {ncsi_steps, "sw2-nic"},
    {iscsi_steps, vexo::sim::kDefaultFixture},
    {firmware_steps, ""},
    {maintenance_steps, ""},
    {ima_steps, ""},
    {dump_steps, ""},
};

// What to try after the tour: the arguments after the program's name, and why.
struct Hint {
  const char* arguments;  // "{controller}" stands for the first controller's path
  const char* why;
};
constexpr Hint kHints[] = {
    {"show {controller} -l 2", ""},
    {"show / --adapter largest -l 1", "sixteen controllers"},
    {"--adapter tarquel-npar", "the tour on a Tarquel adapter alone"},
    {"--adapter sw2-nic", "the tour on a NIC-only SW2 adapter, with NC-SI"},
    {"--script FILE", "several commands in one process"},
};

void find_nodes(TourContext& tour) {
  tour.controller = first_instance("/", 0, "Stoneweaver");
  tour.port.clear();
  tour.iscsi.clear();
  if (tour.controller.empty()) return;
  uint32_t tag = 0;
  if (VEXO_get_node_tag(0, tour.controller.substr(1).c_str(), &tag, NODE_GROUP) == 0) {
    tour.port = first_instance(tour.controller, tag, "PortDiscoveryAndConfiguration");
    tour.iscsi = first_instance(tour.controller, tag, "iSCSIPhysicalHBA");
  }
}

// Stops the library, puts a fresh simulated adapter `name` in place and starts
// the library on it. The host root stays (its files too, as on a host that
// restarts), or a new_host gets a fresh one inside it.
bool restart_on(std::string_view name, bool new_host = false) {
  VEXO_exit();
  if (new_host) {
    static int hosts = 0;
    const std::string dir = vexo::host::host_path("/tmp/host" + std::to_string(++hosts));
    make_host_folders(dir);
    vexo::host::set_root(dir);
  }
  if (vexo::sim::install_fixture(name, vexo::host::root()) != 0) {
    error("cannot install the simulated adapter " + std::string(name));
    return false;
  }
  const uint32_t r = VEXO_init();
  if (r != 0) {
    library_error("starting the library", r);
    return false;
  }
  return true;
}

// The command as the tour prints it: the value of a parameter that carries a
// secret (a CHAP secret) stands as ******** , as a person types it unseen.
std::string shown(const std::string& command) {
  const std::optional<Args> words = split_words(command);
  if (!words || words->size() < 2 || (*words)[0].rfind("OEMVD", 0) != 0) return command;
  std::optional<Node> action;
  {
    QuietErrors quiet;
    action = resolve_action(unquote((*words)[1]), std::string_view((*words)[0]).substr(5));
  }
  if (!action) return command;
  std::string text = command;
  for (const std::string& name : secret_params(action->tag)) {
    const std::string key = name + "=\"";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      const size_t from = at + key.size();
      const size_t to = text.find('"', from);
      if (to == std::string::npos) break;
      text.replace(from, to - from, "********");
    }
  }
  return text;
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
  std::printf("\n# That was the tour. %s --help lists the commands and the adapters; try for example\n",
              program.c_str());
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

class Runner {
 public:
  Runner(std::string_view adapter, bool picked) : adapter_(adapter), picked_(picked) { set_prefix(); }

  const std::string& adapter() const { return adapter_; }

  bool switch_to(std::string_view adapter) {
    adapter_ = adapter;
    set_prefix();
    print_title("The next steps run on the simulated adapter \"" + adapter_ + "\" (the library starts again):\n" +
                std::string(fixture_summary(adapter_)));
    return restart_on(adapter_);
  }

  // Runs one step; false when it did not end as it shows.
  bool run(const Step& step) {
    if (step.expect == Expect::kAfterSuccess && !last_ok_) return true;
    if (!step.says.empty()) print_title(step.says);
    if (step.fresh_adapter) {
      std::printf("# (another host: a fresh simulated adapter and host files)\n");
      if (!restart_on(adapter_, true)) return last_ok_ = false;
    }
    std::printf("$ %s%s\n", prefix_.c_str(), shown(step.command).c_str());
    std::fflush(stdout);
    const std::optional<Args> words = split_words(step.command);
    vexo::sim::Simulator* sim = vexo::sim::installed_simulator();
    if (sim) sim->tools().clear();
    last_ok_ = words && run_command(*words) == kOk;
    if (step.show_tool_calls && sim) {
      for (const std::vector<std::string>& call : sim->tools().calls()) {
        std::string line;
        for (const std::string& word : call) line += (line.empty() ? "" : " ") + word;
        std::printf("# the host tool it ran: %s\n", line.c_str());
      }
    }
    if (!last_ok_ && step.expect == Expect::kAdapterMayLack && picked_) {
      std::printf("# (on the adapter %s this step fails: see the message above)\n", adapter_.c_str());
      return true;
    }
    return step.expect == Expect::kRefused ? !last_ok_ : last_ok_;
  }

 private:
  void set_prefix() {
    prefix_ = adapter_ == vexo::sim::kDefaultFixture ? "vexocli " : "vexocli --adapter " + adapter_ + " ";
  }

  std::string adapter_;
  std::string prefix_;
  bool picked_;  // the user picked the adapter (--adapter)
  bool last_ok_ = true;
};

}  // namespace
}  // namespace tour

Result run_tour(std::string_view adapter, std::string_view program_path) {
  using namespace tour;
  const std::string program(program_path);
  const bool may_switch = adapter == vexo::sim::kDefaultFixture;
  std::printf("vexocli: a short tour of the library on the simulated adapter \"%s\".\n", std::string(adapter).c_str());
  std::printf(
      "Each step prints its command ($ vexocli ...), then the library's answer (errors go to\n"
      "standard error). The steps share one process, so a value set is read back. Run alone as\n"
      "  %s COMMAND\n"
      "each command starts a fresh simulated adapter; --script FILE runs several in one process.\n",
      program.c_str());
  Runner runner(adapter, !may_switch);
  TourContext tour;
  find_nodes(tour);
  Result result = kOk;
  for (const Area& area : kAreas) {
    if (!area.adapter.empty() && may_switch && area.adapter != runner.adapter()) {
      if (!runner.switch_to(area.adapter)) return kFailed;
      find_nodes(tour);
    }
    const size_t first = tour.steps.size();
    area.add_steps(tour);
    for (size_t i = first; i < tour.steps.size(); ++i) {
      if (interrupted()) return kFailed;
      if (!runner.run(tour.steps[i])) result = kFailed;
    }
  }
  print_hints(program, tour.controller);
  std::fflush(stdout);
  if (result != kOk) error("a step of the tour did not end as it should (see above)");
  return result;
}

}  // namespace vexo::cli

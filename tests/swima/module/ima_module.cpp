// The test-only module the stand-in IMA host loads: the whole library with
// the simulated adapter behind it. Loading it installs the fixture that
// VEXO_IMA_FIXTURE names (default "sw3") in the host root VEXO_IMA_ROOT, when
// that is set; the hooks below let a test choose again and shape the tree.
// Never shipped.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backend/iscsi/saved_files.h"
#include "engine/hm.h"
#include "ground/host_root.h"
#include "hierarchy/iscsi/builders.h"
#include "hierarchy/registry.h"
#include "sim/adapter/firmware.h"
#include "sim/adapter/fixtures.h"
#include "sim/iscsi/discovery_state.h"
#include "sim/iscsi/iscsi_state.h"
#include "sim/iscsi/lun_state.h"
#include "sim/iscsi/target_state.h"
#include "sim/maintenance/image_builder.h"
#include "sim/port/port_firmware.h"
#include "sim/simulator.h"
#include "standin_iscsi.h"

#define VEXO_TEST_HOOK extern "C" __attribute__((visibility("default")))

// Points the library at host_root and installs the fixture there. 0 or 1.
VEXO_TEST_HOOK int vexo_ima_test_install(const char* fixture, const char* host_root) {
  vexo::host::set_root(host_root);
  return vexo::sim::install_fixture(fixture, host_root);
}

// After IMA_VMW_PluginInit: an initiator on every iSCSI function and, with
// standins 1, the stand-in initiator actions.
VEXO_TEST_HOOK void vexo_ima_test_prepare(int standins) {
  vexo::test::ima::add_initiators();
  if (standins) vexo::test::ima::bind_standin_actions();
}

// Binds (1) or unbinds (0) the stand-in initiator actions.
VEXO_TEST_HOOK void vexo_ima_test_standins(int on) {
  if (on) {
    vexo::test::ima::bind_standin_actions();
  } else {
    vexo::test::ima::unbind_standin_actions();
  }
}

// Whether the library itself binds the handler `name`, stand-ins aside.
VEXO_TEST_HOOK int vexo_ima_test_library_binds(const char* name) {
  return vexo::handlers::is_bound(name) && !vexo::test::ima::is_standin(name) ? 1 : 0;
}

namespace {
hm_node* node_at(const char* path) {
  hm_node* node = &ROOT;
  std::string rest = path;
  while (node && !rest.empty()) {
    const size_t slash = rest.find('/');
    node = internal_get_node(node, rest.substr(0, slash).c_str(), NODE_GROUP);
    rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
  }
  return node;
}
}  // namespace

// Sets the cached value of a property of the group at path (as a handler
// that read the firmware would). 0 or 1.
VEXO_TEST_HOOK int vexo_ima_test_set_value(const char* path, const char* property, const char* value) {
  hm_node* group = node_at(path);
  return group && set_prop_val(group, property, "%s", value) == 0 ? 0 : 1;
}

// Writes a login value of the login-option or Authentication group at path
// as the library keeps it: into its owner's saved line, which every read of
// the value reloads, then as the cached value. 0 or 1.
VEXO_TEST_HOOK int vexo_ima_test_save_value(const char* path, const char* property, const char* value) {
  hm_node* group = node_at(path);
  if (!group || !group->parent) return 1;
  char name[35];
  vexo::display_name(group, name);
  const bool in_authentication = std::strcmp(name, "Authentication") == 0;
  hm_node* options = in_authentication ? group->parent : group;
  hm_node* authentication = in_authentication ? group : internal_get_node(group, "Authentication", NODE_GROUP);
  using Writer = u32 (*)(hm_node*, hm_node*, hm_node*, const char*, const char*);
  static const std::pair<const char*, Writer> kWriters[] = {
      {"InitiatorLoginOptions", VEXO_set_initiator_loginoptions},
      {"SendTargetPortalLoginOptions", VEXO_set_stploginoptions},
      {"TargetLoginOptions", VEXO_set_target_loginoptions},
  };
  vexo::display_name(options, name);
  for (const auto& [kind, writer] : kWriters) {
    if (std::strcmp(name, kind) != 0) continue;
    if (writer(options->parent, options, authentication, property, value) != 0) return 1;
    return set_prop_val(group, property, "%s", value) == 0 ? 0 : 1;
  }
  return 1;
}

// The link of port `port` of controller 0 as its firmware reports it: the
// physical speed code (0 link down, 4 10Gb, ...) and the QoS limit in units
// of 10 Mb/s (0 none). 0 or 1 (no such port).
VEXO_TEST_HOOK int vexo_ima_test_port_speed(unsigned port, unsigned physical, unsigned qos) {
  vexo::sim::Simulator* sim = vexo::sim::installed_simulator();
  if (!sim || sim->controllers().empty() || port >= vexo::sim::kSimPorts) return 1;
  vexo::sim::PortFirmware& p = vexo::sim::port_firmware(sim->controllers()[0], port);
  p.physical_port_speed = static_cast<u8>(physical);
  p.qos_link_speed = static_cast<u16>(qos);
  return 0;
}

// A new instance of kind (Session, Connection, LUN) under the group at path;
// its path, or "" when none could be made.
VEXO_TEST_HOOK const char* vexo_ima_test_add_instance(const char* path, const char* kind) {
  static char made[512];
  made[0] = 0;
  hm_node* parent = node_at(path);
  if (!parent) return made;
  hm_node* node = nullptr;
  const std::string k = kind;
  if (k == "Session") node = initialize_Session(parent, nullptr, nullptr, nullptr);
  if (k == "Connection") node = initialize_Connection(parent, nullptr, nullptr, nullptr);
  if (k == "LUN") node = initialize_LUN(parent, nullptr, nullptr, nullptr);
  for (int i = 0; node && i < 1024; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%d", kind, i);
    if (internal_get_node(parent, name, NODE_GROUP) != node) continue;
    std::snprintf(made, sizeof made, "%s/%s", path, name);
    break;
  }
  return made;
}

// The last stand-in CHAP action: its runs, name and six slots.
VEXO_TEST_HOOK int vexo_ima_test_last_action(char name[64], char params[6][256]) {
  const auto& a = vexo::test::ima::last_action();
  std::memcpy(name, a.name, sizeof a.name);
  std::memcpy(params, a.params, sizeof a.params);
  return a.runs;
}

// Writes the smallest valid update file for the first controller, its main
// firmware carrying version. 0 or 1.
VEXO_TEST_HOOK int vexo_ima_test_write_update_file(const char* path, const char* version) {
  vexo::sim::Simulator* sim = vexo::sim::installed_simulator();
  if (!sim || sim->controllers().empty()) return 1;
  const std::vector<u8> bytes = vexo::sim::update_file(sim->controllers().front().asic, version);
  return !bytes.empty() && vexo::sim::write_file(path, bytes) ? 0 : 1;
}

namespace {
// Controller 0 and the position of its first iSCSI function, or none.
vexo::sim::Controller* first_iscsi_function(size_t& position) {
  vexo::sim::Simulator* sim = vexo::sim::installed_simulator();
  if (!sim || sim->controllers().empty()) return nullptr;
  vexo::sim::Controller& controller = sim->controllers().front();
  for (position = 0; position < controller.functions.size(); ++position)
    if (controller.functions[position].kind == vexo::sim::FunctionKind::Iscsi) return &controller;
  return nullptr;
}
}  // namespace

// Puts a target named name at the IPv4 address a.b.c.d and port into the
// network the first iSCSI function of controller 0 reaches, so that logins to
// it succeed. 0 or 1 (no such function, or the network is full).
VEXO_TEST_HOOK int vexo_ima_test_add_remote_target(const char* name, const unsigned char address[4], unsigned port) {
  size_t position = 0;
  vexo::sim::Controller* controller = first_iscsi_function(position);
  if (!controller || !name) return 1;
  vexo::sim::IscsiNetwork& network = vexo::sim::iscsi_network(*controller, position);
  if (network.remote_count >= vexo::sim::kSimRemoteTargets) return 1;
  vexo::sim::RemoteTarget& target = network.remote[network.remote_count++];
  target = vexo::sim::RemoteTarget{};
  std::snprintf(target.name, sizeof target.name, "%s", name);
  std::memcpy(target.address, address, 4);
  target.port = static_cast<u16>(port);
  return 0;
}

// Makes the IPv4 address a.b.c.d and port the SendTargets server the first
// iSCSI function of controller 0 reaches, listing the one target name at that
// address and port 3260. 0 or 1 (no such function).
VEXO_TEST_HOOK int vexo_ima_test_sendtargets_server(const unsigned char address[4], unsigned port, const char* name) {
  size_t position = 0;
  vexo::sim::Controller* controller = first_iscsi_function(position);
  if (!controller || !address || !name) return 1;
  vexo::sim::DiscoveryState& d = vexo::sim::discovery_state(*controller, position);
  std::memcpy(d.server_address, address, sizeof d.server_address);
  d.server_port = static_cast<u16>(port);
  d.server_reachable = true;
  d.targets[0] = vexo::sim::ListedTarget{};
  std::snprintf(d.targets[0].name, sizeof d.targets[0].name, "%s", name);
  std::memcpy(d.targets[0].address, address, sizeof d.targets[0].address);
  d.count = 1;
  return 0;
}

// Whether that SendTargets server answers (1) or not (0). 0 or 1.
VEXO_TEST_HOOK int vexo_ima_test_sendtargets_reachable(int on) {
  size_t position = 0;
  vexo::sim::Controller* controller = first_iscsi_function(position);
  if (!controller) return 1;
  vexo::sim::discovery_state(*controller, position).server_reachable = on != 0;
  return 0;
}

// Leaves the first iSCSI function of controller 0 one logical unit, the first
// it has, under the REPORT LUNS entry given. 0 or 1 (no such function).
VEXO_TEST_HOOK int vexo_ima_test_one_lun(const unsigned char entry[8]) {
  size_t position = 0;
  vexo::sim::Controller* controller = first_iscsi_function(position);
  if (!controller || !entry) return 1;
  vexo::sim::LunState& state = vexo::sim::lun_state(*controller, position);
  std::memcpy(state.luns[0].entry, entry, sizeof state.luns[0].entry);
  state.lun_count = 1;
  return 0;
}

// How many persistent entries the firmware of that function keeps for the
// target name; -1 without an iSCSI function.
VEXO_TEST_HOOK int vexo_ima_test_persistent_entries(const char* name) {
  size_t position = 0;
  vexo::sim::Controller* controller = first_iscsi_function(position);
  if (!controller || !name) return -1;
  const vexo::sim::IscsiFunctionState& state = vexo::sim::iscsi_state(*controller, position);
  int count = 0;
  for (u32 i = 0; i < state.persistent_count && i < vexo::sim::kSimPersistentTargets; ++i)
    if (strncasecmp(state.persistent[i].target_name, name, sizeof state.persistent[i].target_name) == 0) ++count;
  return count;
}

// The current MAC address of the first iSCSI function of controller 0 and the
// logical link state its port reports (1 up, 0 down, other: no change).
// 0 or 1 (no such function).
VEXO_TEST_HOOK int vexo_ima_test_nic_side(const unsigned char mac[6], int logical_link_state) {
  size_t position = 0;
  vexo::sim::Controller* controller = first_iscsi_function(position);
  if (!controller || !mac) return 1;
  vexo::sim::Function& function = controller->functions.at(position);
  std::memcpy(function.mac.data(), mac, 6);
  vexo::sim::port_firmware(*controller, function.port).logical_link_state = static_cast<u8>(logical_link_state);
  return 0;
}

VEXO_TEST_HOOK void vexo_ima_test_release(void) {
  vexo::test::ima::unbind_standin_actions();
  vexo::sim::uninstall_fixture();
}

// Takes the last iSCSI function of controller 0 away and rebuilds the tree
// (a NIC function appears too, which the next NIC-path request notices), then
// gives the iSCSI functions their initiators again. 0 when the tree was rebuilt.
VEXO_TEST_HOOK int vexo_ima_test_rebuild_without_last_iscsi_function(void) {
  vexo::sim::Simulator* sim = vexo::sim::installed_simulator();
  if (!sim) return 1;
  auto& functions = sim->controllers().at(0).functions;
  size_t last = functions.size();
  for (size_t i = 0; i < functions.size(); ++i)
    if (functions[i].kind == vexo::sim::FunctionKind::Iscsi) last = i;
  if (last == functions.size()) return 1;
  sim->remove_function(0, last);
  sim->add_function(0, vexo::sim::FunctionKind::Nic);
  const u32 generation = vexo::tree_generation;
  u32 controller = 0, property = 0;
  char value[256] = {};
  if (VEXO_get_node_tag(0, "Stoneweaver0", &controller, NODE_GROUP) == 0 &&
      VEXO_get_node_tag(controller, "ControllerStatus", &property, NODE_PROPERTY) == 0)
    VEXO_get_property_val(controller, property, value, sizeof value);
  vexo::test::ima::add_initiators();
  return vexo::tree_generation != generation ? 0 : 1;
}

namespace {
__attribute__((constructor)) void install_from_environment() {
  const char* root = std::getenv("VEXO_IMA_ROOT");
  if (!root || !*root) return;
  const char* fixture = std::getenv("VEXO_IMA_FIXTURE");
  vexo_ima_test_install(fixture && *fixture ? fixture : "sw3", root);
}
}  // namespace

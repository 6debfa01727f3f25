// The test-only module the stand-in IMA host loads: the whole library with
// the simulated adapter behind it. Loading it installs the fixture that
// VEXO_IMA_FIXTURE names (default "sw3") in the host root VEXO_IMA_ROOT, when
// that is set; the hooks below let a test choose again and shape the tree.
// Never shipped.
#include <cstdlib>
#include <string>

#include "engine/hm.h"
#include "hierarchy/registry.h"
#include "sim/adapter/firmware.h"
#include "sim/adapter/fixtures.h"
#include "sim/simulator.h"
#include "standin_iscsi.h"
#include "ground/host_root.h"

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

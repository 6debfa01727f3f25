// End-to-end fixture: the real library against the simulated adapter in a
// fresh host root. Paths name nodes from ROOT by display name, '/'-separated
// ("Stoneweaver0/PCI" is a group, a trailing property name a property).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/adapter/addressing.h"
#include "engine/hm.h"
#include "engine/vexo.h"
#include "sim/adapter/firmware.h"
#include "sim/simulator.h"
#include "support/node_path.h"
#include "support/test_root.h"

namespace vexo::test {

class AdapterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    while (vexo_client_count > 0) VEXO_exit();
    sim.reset();
    // The library sets it for the life of its process and never clears it:
    // the next test starts as a new process would, on a physical function.
    vm_flag = 0;
  }

  // Makes the simulator with the fixture's adapters (before VEXO_init).
  void load(std::string_view fixture) {
    sim.reset();  // its destructor puts the C library back as the driver
    sim = std::make_unique<vexo::sim::Simulator>(root.dir());
    ASSERT_TRUE(vexo::sim::load_fixture(*sim, fixture));
  }
  // load() then VEXO_init(), which must succeed.
  void start(std::string_view fixture) {
    load(fixture);
    ASSERT_EQ(VEXO_init(), 0u);
  }
  vexo::sim::Controller& controller(size_t k = 0) { return sim->controllers().at(k); }
  vexo::sim::AdapterFirmware& fw(size_t k = 0) { return vexo::sim::firmware(controller(k)); }

  // Tag of the node at path (groups down to the last component, which may be
  // of any kind); false when a component is missing.
  bool find(std::string_view path, u32* tag) const { return tag_at(path, tag); }
  bool exists(std::string_view path) const {
    u32 t = 0;
    return find(path, &t);
  }
  // Reads group/property through the client interface; status code in *result.
  std::string get(std::string_view path, u32* result = nullptr) const {
    const size_t slash = path.rfind('/');
    u32 group = 0, property = 0;
    u32 r = 1;
    char value[256] = {};
    if ((slash == std::string_view::npos || find(path.substr(0, slash), &group)) && find(path, &property))
      r = VEXO_get_property_val(group, property, value, sizeof value);
    if (result) *result = r;
    return r == 0 ? value : "<failed>";
  }
  u32 set(std::string_view path, const std::string& value) const {
    const size_t slash = path.rfind('/');
    u32 group = 0, property = 0;
    if ((slash != std::string_view::npos && !find(path.substr(0, slash), &group)) || !find(path, &property)) return 1;
    char buffer[256] = {};
    value.copy(buffer, 255);
    return VEXO_set_property_val(group, property, buffer, sizeof buffer);
  }
  // Last status code and message.
  std::pair<u32, std::string> status() const {
    u32 code = 0;
    char message[VEXO_MESSAGE_LEN] = {};
    VEXO_get_last_status(&code, message);
    return {code, message};
  }
  // Display names of the child groups of a path.
  std::vector<std::string> child_groups(std::string_view path) const {
    u32 t = 0;
    std::vector<std::string> names;
    if (!path.empty() && !find(path, &t)) return names;
    std::vector<u32> tags(5000);
    u32 count = static_cast<u32>(tags.size());
    if (VEXO_get_child_tags(t, tags.data(), &count, CHILD_GROUPS) != 0) return names;
    for (u32 i = 0; i < count; ++i) {
      char name[VEXO_NAME_LEN] = {};
      if (VEXO_get_node_name(tags[i], name, NODE_GROUP) == 0) names.push_back(name);
    }
    return names;
  }
  // The cached value of a property, read without its handler.
  std::string cached(std::string_view group, const char* property) const {
    hm_node* g = node(group);
    hm_node* p = g ? final_target(internal_get_node(g, property, NODE_PROPERTY)) : nullptr;
    return p ? p->u.prop->val : "<none>";
  }
  // The group node itself (for the backend's own calls).
  hm_node* node(std::string_view path) const {
    u32 t = 0;
    return find(path, &t) ? get_node(static_cast<i32>(t)) : nullptr;
  }
  // Mailbox commands (subsystem, opcode) in the journal since it was cleared.
  size_t commands(u8 subsystem, u8 opcode) const {
    size_t n = 0;
    for (const auto* e : sim->commands())
      if (e->subsystem() == subsystem && e->opcode() == opcode) ++n;
    return n;
  }

  TestRoot root;
  std::unique_ptr<vexo::sim::Simulator> sim;
};

}  // namespace vexo::test

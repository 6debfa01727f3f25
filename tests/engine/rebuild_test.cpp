// The backend rebuilds the whole tree inside a handler when the host's
// functions change (exit_hm, then init_hm). After such a handler the engine
// touches no node it found before and returns the handler's result; after a
// rebuild that failed, every call fails cleanly until a build succeeds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/engine_fixture.h"
#include "hand_tree.h"

namespace vexo::test {
namespace {

bool g_fail_rebuild = false;
int g_rebuilds = 0;

// Stands for the backend's rebuild; the next build fails when asked to.
void rebuild() {
  ++g_rebuilds;
  exit_hm();
  if (g_fail_rebuild) vexo::fail_allocation_after(0);
  init_hm();
  vexo::fail_allocation_after(-1);
}

u32 rebuilding_property(hm_node*, char* buffer, u32) {
  strcpy(buffer, "before");
  rebuild();
  return 7;
}
u32 rebuilding_action(hm_node*, hm_node*, char[6][256]) {
  rebuild();
  return 7;
}
u32 rebuilding_refresh(hm_node*) {
  rebuild();
  return 7;
}
hm_action g_rebuilding_action = [] {
  hm_action a = {};
  a.handler = rebuilding_action;
  return a;
}();

class Rebuild : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_fail_rebuild = false;
    g_rebuilds = 0;
  }
  void TearDown() override {
    g_fail_rebuild = false;
    EngineTest::TearDown();
  }
  // G with the property P, its link ToP and the action A, all rebuilding.
  void build() {
    hm_node* g = add_group(&ROOT, "G");
    g->u.group->refresh = rebuilding_refresh;
    hm_node* p = add_property(g, "P", "", PROP_WRITABLE, VALUE_STRING, 0, 255, "", rebuilding_property);
    hm_node* to_p = create_link(g, "ToP", p, nullptr, nullptr, nullptr);
    hm_node* a = add_action(g, "A", &g_rebuilding_action);
    ASSERT_TRUE(p && to_p && a);
    G = g->tag, P = p->tag, ToP = to_p->tag, A = a->tag;
  }

 public:
  u32 G = 0, P = 0, ToP = 0, A = 0;
  char buffer[256] = "";
  char slots[6][256] = {};
  u32 new_tags[VEXO_MAX_NEW_TAGS] = {};
};

TEST_F(Rebuild, HandlerResultComesBackAndNothingFoundBeforeIsTouched) {
  const struct {
    const char* call;
    std::function<u32(Rebuild&)> run;
    u32 result;
    const char* buffer_after;  // a read hands over what the handler wrote
  } cases[] = {
      {"read", [](Rebuild& t) { return VEXO_get_property_val(t.G, t.P, t.buffer, 256); }, 7, "before"},
      {"read through a link", [](Rebuild& t) { return VEXO_get_property_val(t.G, t.ToP, t.buffer, 256); }, 7, "before"},
      {"write", [](Rebuild& t) { return VEXO_set_property_val(t.G, t.P, t.buffer, 256); }, 7, "v"},
      {"write through a link", [](Rebuild& t) { return VEXO_set_property_val(t.G, t.ToP, t.buffer, 256); }, 7, "v"},
      {"action", [](Rebuild& t) { return VEXO_do_action(t.G, t.A, t.slots, t.new_tags); }, 7, "v"},
      {"refresh", [](Rebuild& t) { return VEXO_refresh_group(t.G); }, 0, "v"},
  };
  for (const auto& c : cases) {
    build();
    strcpy(buffer, "v");
    const u32 generation = vexo::tree_generation;
    EXPECT_EQ(c.run(*this), c.result) << c.call;
    EXPECT_STREQ(buffer, c.buffer_after) << c.call;
    EXPECT_EQ(g_rebuilds, 1) << c.call;
    g_rebuilds = 0;
    EXPECT_EQ(vexo::tree_generation, generation + 1) << c.call;
    EXPECT_TRUE(vexo::tree_built()) << c.call;
    EXPECT_EQ(get_node(static_cast<i32>(G)), nullptr) << c.call;  // the new tree holds ROOT and its three
    EXPECT_EQ(vexo_internal_new_tags, nullptr) << c.call;
  }
}

TEST_F(Rebuild, WithoutATreeEveryCallFailsUntilABuildSucceeds) {
  build();
  g_fail_rebuild = true;
  EXPECT_EQ(VEXO_do_action(G, A, slots, new_tags), 7u);
  EXPECT_FALSE(vexo::tree_built());
  EXPECT_EQ(vexo_client_count, 1);  // the client keeps its count
  EXPECT_EQ(vexo_internal_new_tags, nullptr);

  u32 tag = 0, tags[8], count = 0, numbers[8];
  i32 capacity = 8;
  char name[VEXO_NAME_LEN];
  char value[] = "3";
  hm_node_description description;
  hm_param_info info;
  hm_persistence_info persistence;
  const struct {
    const char* call;
    std::function<u32()> run;
  } calls[] = {
      {"node tag", [&] { return VEXO_get_node_tag(0, "VEXODebugLevel", &tag, NODE_PROPERTY); }},
      {"parent tag", [&] { return VEXO_get_parent_tag(0, &tag); }},
      {"child tags", [&] { return VEXO_get_child_tags(0, tags, &count, CHILD_PROPERTIES); }},
      {"instances", [&] { return VEXO_get_valid_instances(0, "X", numbers, &count); }},
      {"name", [&] { return VEXO_get_node_name(0, name, NODE_GROUP); }},
      {"description", [&] { return VEXO_get_node_description(1, &description); }},
      {"parameters", [&] { return VEXO_get_param_info(A, &info); }},
      {"persistence", [&] { return VEXO_get_persistence_info(G, &persistence); }},
      {"persistent nodes", [&] { return VEXO_get_persistent_nodes(tags, &capacity); }},
      {"read", [&] { return VEXO_get_property_val(0, 1, buffer, 256); }},
      {"write", [&] { return VEXO_set_property_val(0, 3, value, 2); }},
      {"action", [&] { return VEXO_do_action(G, A, slots, new_tags); }},
  };
  for (const auto& c : calls) EXPECT_EQ(c.run(), 1u) << c.call;
  EXPECT_EQ(VEXO_refresh_group(G), 0u);  // reports nothing, ever
  EXPECT_EQ(g_rebuilds, 1);
  u32 code = 0;
  char message[VEXO_MESSAGE_LEN];
  EXPECT_EQ(VEXO_get_last_status(&code, message), 0u);

  ASSERT_EQ(init_hm(), 0u);  // the next build
  EXPECT_TRUE(vexo::tree_built());
  EXPECT_EQ(VEXO_get_node_tag(0, "VEXODebugLevel", &tag, NODE_PROPERTY), 0u);
  EXPECT_EQ(tag, 3u);
}

// The last client leaves after a failed rebuild: nothing is freed twice, every
// allocation is back (the fixture checks), and the next client builds anew.
TEST_F(Rebuild, LastExitAfterAFailedRebuild) {
  build();
  g_fail_rebuild = true;
  EXPECT_EQ(VEXO_refresh_group(G), 0u);
  ASSERT_FALSE(vexo::tree_built());
  const u32 generation = vexo::tree_generation;
  EXPECT_EQ(VEXO_exit(), 0u);
  EXPECT_EQ(vexo_client_count, 0);
  EXPECT_EQ(hierarchy_count, 0u);
  EXPECT_EQ(vexo_counter, start_count_);
  EXPECT_EQ(VEXO_exit(), 0u);
  EXPECT_EQ(vexo::tree_generation, generation + 1);
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_TRUE(vexo::tree_built());
}

}  // namespace
}  // namespace vexo::test

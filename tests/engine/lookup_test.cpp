// Lookups by display name, first instances, cached values and the purge of an
// instance kind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "support/engine_fixture.h"
#include "hand_tree.h"

namespace vexo::test {
namespace {

using Lookup = EngineTest;

int g_handler_calls = 0;
u32 counting_handler(hm_node* p, char* buffer, u32 op) {
  ++g_handler_calls;
  return handle_internal_property(p, buffer, op);
}

TEST_F(Lookup, DisplayNamesIgnoreCaseBaseNamesDoNot) {
  hm_node* g = add_group(&ROOT, "G");
  slice s(8);
  hm_node* t3 = add_instance(g, "Target", s, 3);
  EXPECT_EQ(internal_get_node(g, "target3", NODE_GROUP), t3);
  EXPECT_EQ(internal_get_node(g, "Target", NODE_GROUP), nullptr);
  EXPECT_EQ(get_first_instance(g, "target"), nullptr);
  EXPECT_EQ(get_first_instance(g, "Target"), t3);
  char shown[35];
  display_name(t3, shown);
  EXPECT_STREQ(shown, "Target3");
}

TEST_F(Lookup, KindSelectsAndLinksCountAsTheirTargets) {
  hm_node* g = add_group(&ROOT, "G");
  hm_node* p = add_property(g, "Same", "");
  hm_node* sub = add_group(g, "Same");
  hm_node* link = create_link(g, "ToSub", sub, nullptr, nullptr, nullptr);
  EXPECT_EQ(internal_get_node(g, "same", 0), p);
  EXPECT_EQ(internal_get_node(g, "same", NODE_GROUP), sub);
  EXPECT_EQ(internal_get_node(g, "ToSub", NODE_GROUP), link);  // the link itself, not its target
  EXPECT_EQ(internal_get_node(g, "ToSub", NODE_LINK), nullptr);
  EXPECT_EQ(internal_get_node(link, "Same", NODE_GROUP), nullptr);  // a link group is followed: Sub has no children
  hm_node* ls = create_link(&ROOT, "LG", g, nullptr, nullptr, nullptr);
  EXPECT_EQ(internal_get_node(ls, "Same", NODE_PROPERTY), p);
  EXPECT_EQ(final_target(ls), g);
}

TEST_F(Lookup, DisplayNamesAreCutAt34Characters) {
  const std::string longname(40, 'N');
  hm_node* g = add_group(&ROOT, longname.c_str());
  EXPECT_EQ(internal_get_node(&ROOT, longname.c_str(), NODE_GROUP), nullptr);
  EXPECT_EQ(internal_get_node(&ROOT, longname.substr(0, 34).c_str(), NODE_GROUP), g);
  slice s(1024);
  hm_node* inst = add_instance(&ROOT, std::string(32, 'I').c_str(), s, 123);
  EXPECT_EQ(internal_get_node(&ROOT, (std::string(32, 'I') + "12").c_str(), NODE_GROUP), inst);
}

TEST_F(Lookup, GlobalActionsAreOfferedUnderEveryGroup) {
  static hm_action global_action = {};
  global_action.global = 1;
  hm_node* a = add_action(&ROOT, "Everywhere", &global_action);
  hm_node* g = add_group(&ROOT, "G");
  EXPECT_EQ(internal_get_node(g, "everywhere", NODE_ACTION), nullptr);  // g has no children yet
  add_property(g, "P", "");
  EXPECT_EQ(internal_get_node(g, "everywhere", NODE_ACTION), a);
  EXPECT_EQ(internal_get_node(g, "everywhere", 0), nullptr);
}

TEST_F(Lookup, FirstInstanceFollowsTheSlotMap) {
  slice s(8);
  hm_node* g = add_group(&ROOT, "G");
  hm_node* one = add_instance(g, "X", s, 1);
  hm_node* four = add_instance(g, "X", s, 4);
  add_instance(g, "X", s, 7);
  EXPECT_EQ(get_first_instance(g, "X"), one);
  delete_node(one);
  EXPECT_EQ(get_first_instance(g, "X"), four);
}

TEST_F(Lookup, CachedValues) {
  hm_node* g = add_group(&ROOT, "G");
  hm_node* p = add_property(g, "Value", "old", PROP_WRITABLE, VALUE_STRING, 0, 255, "", counting_handler);
  g_handler_calls = 0;
  EXPECT_EQ(set_prop_val(g, "Missing", "%d", 1), 1u);
  EXPECT_EQ(set_prop_val(g, "value", "%s-%d", p->u.prop->val, 7), 0u);  // may format from its own value
  EXPECT_STREQ(p->u.prop->val, "old-7");
  EXPECT_EQ(g_handler_calls, 0);
  char buffer[256];
  EXPECT_EQ(internal_get_property(g, "Value", buffer), 0u);
  EXPECT_STREQ(buffer, "old-7");
  EXPECT_EQ(g_handler_calls, 1);
  EXPECT_EQ(SET_CACHE_PROP_VAL(p, "%s", std::string(300, 'a').c_str()), 300);
  EXPECT_EQ(strlen(p->u.prop->val), 255u);

  hm_node* bare = add_property(g, "Bare", "cached", PROP_READONLY, VALUE_STRING, 0, 255, "", nullptr);
  EXPECT_EQ(internal_get_property(g, "Bare", buffer), 0u);
  EXPECT_STREQ(buffer, "cached");
  strcpy(buffer, "new");
  EXPECT_EQ(internal_set_property(g, "Bare", buffer), 3u);
  EXPECT_EQ(internal_set_property(g, "Nothing", buffer), 1u);
  EXPECT_EQ(internal_set_property(g, "Value", buffer), 0u);  // no read-only test, no validation
  EXPECT_STREQ(p->u.prop->val, "new");
  (void)bare;
}

// Values written with one number in them read exactly as vsnprintf writes
// them, whatever the width, sign, length modifier and text around it.
TEST_F(Lookup, NumbersInValuesAreWrittenAsPrintfWritesThem) {
  hm_node* g = add_group(&ROOT, "G");
  hm_node* p = add_property(g, "Value", "", PROP_WRITABLE, VALUE_STRING, 0, 255, "", nullptr);
  char expected[512];
  auto check = [&](const char* format, auto value) {
    const int n = std::snprintf(expected, 256, format, value);
    EXPECT_EQ(SET_CACHE_PROP_VAL(p, format, value), n) << format;
    EXPECT_EQ(std::string(value_of(p->u.prop)), std::string(expected).substr(0, 255)) << format;
  };
  for (int v : {0, 7, -7, 42, -42, 65535, -2147483647 - 1, 2147483647}) {
    for (const char* f : {"%d", "%i", "%5d", "%05d", "%02d", "%1d", "port %d", "%d.", "x%3dy", "%12d", "%d%%"}) check(f, v);
  }
  for (unsigned v : {0u, 9u, 255u, 0xABCDu, 0xFFFFFFFFu}) {
    for (const char* f : {"%u", "%x", "0x%04x", "0x%x", "%02x", "%8u", "%08x", "%x-", "%lx"}) {
      if (std::strcmp(f, "%lx") == 0) check(f, static_cast<unsigned long>(v) << 8);
      else check(f, v);
    }
  }
  for (long long v : {0LL, -1LL, 9223372036854775807LL, -9223372036854775807LL - 1}) {
    check("%lld", v);
    check("%ld", static_cast<long>(v));
    check("%020lld", v);
  }
  check("%llu", 18446744073709551615ULL);
  const std::string long_text(250, 'a');
  check((long_text + "%d").c_str(), 123456);  // cut at 255 like any value
  check("%.3d", 5);
  check("%-4d|", 5);
  check("%+d", 5);
  check("%c", 'z');
}

TEST_F(Lookup, InternalPropertyKeeps255Characters) {
  hm_node* p = add_property(&ROOT, "P", "");
  std::string text(300, 'z');
  EXPECT_EQ(handle_internal_property(p, text.data(), PROP_OP_SET), 0u);
  EXPECT_EQ(std::string(p->u.prop->val), std::string(255, 'z'));
  char out[256];
  EXPECT_EQ(handle_internal_property(p, out, PROP_OP_GET), 0u);
  EXPECT_EQ(strlen(out), 255u);
  EXPECT_EQ(handle_internal_property(p, out, 7), 0u);
}

// The purge takes sessions with their connection and releases both handles;
// a kind without instances is no error; an instance that a link holds stops it.
// A port group carries its PCI function's record: purging the ports leaves it
// to the function, which frees it once.
TEST_F(Lookup, PurgeOfPortGroupsLeavesTheSharedHandle) {
  hm_node* controller = add_group(&ROOT, "Stoneweaver0");
  slice functions(32), ports(4);
  hm_node* function = add_instance(controller, "NICPhysicalHBA", functions);
  function->u.group->handle = reinterpret_cast<node_handle*>(vexo_dmalloc(16));
  hm_node* port = add_instance(controller, "PortDiscoveryAndConfiguration", ports);
  port->u.group->handle = function->u.group->handle;
  EXPECT_EQ(purge_nodes_within(controller, "PortDiscoveryAndConfiguration"), 0u);
  ASSERT_NE(function->u.group->handle, nullptr);
  EXPECT_EQ(purge_nodes_within(controller, "NICPhysicalHBA"), 0u);  // frees it, once
}

TEST_F(Lookup, PurgeNodesWithin) {
  hm_node* target = add_group(&ROOT, "Target0");
  slice sessions(64);
  slice connections[3] = {slice(1), slice(1), slice(1)};
  for (int i = 0; i < 3; ++i) {
    hm_node* s = add_instance(target, "Session", sessions);
    s->u.group->handle = reinterpret_cast<node_handle*>(vexo_dmalloc(16));
    hm_node* c = add_instance(s, "Connection", connections[i]);
    c->u.group->handle = reinterpret_cast<node_handle*>(vexo_dmalloc(16));
  }
  EXPECT_EQ(purge_nodes_within(target, "LUN"), 0u);
  // A link holding a connection goes with its session; the handle is released.
  create_link(&ROOT, "HoldConnection", get_first_instance(get_first_instance(target, "Session"), "Connection"), nullptr,
              nullptr, nullptr);
  EXPECT_EQ(purge_nodes_within(target, "Session"), 0u);
  EXPECT_EQ(child_tags(target).size(), 0u);
  EXPECT_EQ(child_names(&ROOT).back(), "Target0");

  // Session and connection both held: both stay with their handles.
  hm_node* held = add_instance(target, "Session", sessions);
  hm_node* connection = add_instance(held, "Connection", connections[0]);
  connection->u.group->handle = reinterpret_cast<node_handle*>(vexo_dmalloc(16));
  hm_node* holds[] = {create_link(&ROOT, "HoldS", held, nullptr, nullptr, nullptr),
                      create_link(&ROOT, "HoldC", connection, nullptr, nullptr, nullptr)};
  EXPECT_EQ(purge_nodes_within(target, "Session"), 4u);
  ASSERT_EQ(get_first_instance(held, "Connection"), connection);
  ASSERT_NE(connection->u.group->handle, nullptr);
  vexo_dfree(connection->u.group->handle);
  connection->u.group->handle = nullptr;
  for (hm_node* l : holds) delete_node(l);
  EXPECT_EQ(purge_nodes_within(target, "Session"), 0u);

  slice luns(8);
  hm_node* l0 = add_instance(target, "LUN", luns);
  hm_node* l1 = add_instance(target, "LUN", luns);
  add_instance(target, "LUN", luns);
  hm_node* link = create_link(&ROOT, "Hold", l1, nullptr, nullptr, nullptr);
  EXPECT_EQ(purge_nodes_within(target, "LUN"), 4u);
  EXPECT_EQ(get_first_instance(target, "LUN"), l1);
  EXPECT_EQ(child_names(target), (std::vector<std::string>{"LUN1", "LUN2"}));
  (void)l0;
  delete_node(link);
  EXPECT_EQ(purge_nodes_within(target, "LUN"), 0u);
}

TEST_F(Lookup, ParameterDescriptorsByName) {
  static hm_action object = {};
  object.param_count = 2;
  strcpy(object.params[0].name, "First");
  strcpy(object.params[1].name, "Second");
  strcpy(object.params[2].name, "Third");  // past param_count
  hm_node* a = add_action(&ROOT, "Act", &object);
  EXPECT_EQ(vexo_internal_get_param(a, "second"), &object.params[1]);
  EXPECT_EQ(vexo_internal_get_param(a, "Third"), nullptr);
  EXPECT_EQ(vexo_internal_get_param(&ROOT, "First"), nullptr);
}

// A hint is taken only when it is a child of the group with the name and kind
// asked for; anything else is looked up as without one. Writes through the
// hint store the value as set_prop_val does, through links to their targets.
TEST_F(Lookup, AHintIsTakenOnlyWhenItIsTheChildAskedFor) {
  hm_node* g = add_group(&ROOT, "G");
  hm_node* other = add_group(&ROOT, "Other");
  hm_node* a = add_property(g, "Data0", "");
  hm_node* b = add_property(g, "Data1", "");
  hm_node* sub = add_group(g, "Data2");
  hm_node* elsewhere = add_property(other, "Data1", "");
  hm_node* target = add_property(other, "Target", "");
  hm_node* link = create_link(g, "Data3", target, nullptr, nullptr, nullptr);
  struct Case {
    hm_node* hint;
    const char* name;
    u32 kind;
    hm_node* found;
  } cases[] = {
      {b, "data1", NODE_PROPERTY, b},          // the hint itself, case ignored
      {a, "Data1", NODE_PROPERTY, b},          // another name: looked up
      {elsewhere, "Data1", NODE_PROPERTY, b},  // a child of another group
      {sub, "Data2", NODE_PROPERTY, nullptr},  // the kind decides
      {g, "Data0", NODE_PROPERTY, a},          // the group itself (past its last child)
      {nullptr, "Data0", 0, a},
      {link, "Data3", NODE_PROPERTY, link},    // a link counts as its target
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(vexo::get_node_from(g, c.hint, c.name, c.kind), c.found);
  }
  EXPECT_EQ(vexo::set_value_from(g, b, "Data1", "written"), b);
  EXPECT_STREQ(b->u.prop->val, "written");
  EXPECT_EQ(vexo::set_value_from(g, b->next, "Data3", std::string(300, 'x')), link);
  EXPECT_EQ(std::string(target->u.prop->val), std::string(255, 'x'));
  EXPECT_EQ(vexo::set_value_from(g, nullptr, "Data2", "x"), nullptr);
  EXPECT_EQ(vexo::set_value_from(g, nullptr, "Missing", "x"), nullptr);
}

}  // namespace
}  // namespace vexo::test

namespace vexo::test {
namespace {

// A wide group answers lookups the same way before and after its children are
// indexed, and while children come and go: the first child in order whose
// display name and kind match, case ignored.
TEST_F(Lookup, WideGroupsFindTheFirstMatchInOrderThroughEveryChange) {
  hm_node* g = add_group(&ROOT, "Wide");
  for (int i = 0; i < 40; ++i) add_property(g, ("Filler" + std::to_string(i)).c_str(), "");
  hm_node* prop = add_property(g, "Same", "");
  hm_node* group = add_group(g, "Same");
  slice s(64);
  hm_node* t5 = add_instance(g, "Target", s, 5);
  struct Expect {
    const char* name;
    u32 kind;
    hm_node** found;
  };
  hm_node* none = nullptr;
  hm_node* t2 = nullptr;
  hm_node* late = nullptr;
  auto check = [&](const char* phase, std::initializer_list<Expect> rows) {
    for (const Expect& e : rows) EXPECT_EQ(internal_get_node(g, e.name, e.kind), *e.found) << phase << ": " << e.name;
  };
  check("walked", {{"same", 0, &prop}, {"SAME", NODE_GROUP, &group}, {"target5", NODE_GROUP, &t5},
                   {"Target", 0, &none}, {"nothing", 0, &none}});
  check("indexed", {{"same", 0, &prop}, {"SAME", NODE_GROUP, &group}, {"target5", NODE_GROUP, &t5},
                    {"Target", 0, &none}, {"nothing", 0, &none}});
  late = add_property(g, "Late", "");
  t2 = add_instance(g, "Target", s, 2);  // goes in before Target5
  check("added", {{"late", 0, &late}, {"target2", 0, &t2}, {"target5", 0, &t5}, {"same", 0, &prop}});
  delete_node(prop);
  check("removed", {{"same", 0, &group}, {"same", NODE_PROPERTY, &none}, {"late", 0, &late}});
  hm_node* again = add_property(g, "Same", "");
  check("readded", {{"same", 0, &group}, {"same", NODE_PROPERTY, &again}});
  for (int i = 0; i < 200; ++i) add_property(g, ("More" + std::to_string(i)).c_str(), "");
  hm_node* last = add_property(g, "More199", "");  // a second one: the first stays the answer
  EXPECT_NE(internal_get_node(g, "more199", 0), last);
  EXPECT_EQ(internal_get_node(g, "more199", 0), last->prev);
  delete_node(g);
}

}  // namespace
}  // namespace vexo::test

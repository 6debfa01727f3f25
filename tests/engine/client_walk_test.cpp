// Walking calls: argument checks (1 and no status), kinds and filters, links,
// instance numbers, names, descriptions and persistence records.
#include <gtest/gtest.h>

#include <functional>

#include "support/engine_fixture.h"
#include "hand_tree.h"

namespace vexo::test {
namespace {

// Builds one small tree by hand, with groups, properties, an action, links and numbered instances,
// and puts the query calls to it. Nodes are named by tag, and each answer is compared with the
// tags the fixture kept when it made them. Several tests turn on whether a call follows a link or
// answers for the link itself, which differs from call to call. Refusals go through
// expect_refused, which plants a stale status first, so that a call which merely left the status
// alone would fail the test.
hm_action g_two_params = [] {
  // The lambda runs at once, because the names are character arrays that have to be copied in. The
  // handler stays null, which is enough here: the tests read the action's description and do not
  // run it.
  hm_action a = {};
  a.param_count = 2;
  strcpy(a.params[0].name, "Name");
  a.params[0].required = 1;
  a.params[0].min = 1;
  a.params[0].max = 32;
  strcpy(a.params[1].name, "Count");
  a.params[1].type = VALUE_INTEGER;
  a.params[1].min = 1;
  a.params[1].max = 9;
  return a;
}();

// G: Sub (group), Rw (writable), Ro (read-only), Act (action), ToSub (link),
//    ToRw (link to Rw), X1, X3 (instances).
class Walk : public EngineTest {
 protected:
  // The order of creation matters: the expected child lists below follow it. A link also needs its
  // target to exist first, so Sub and Rw come before ToSub and ToRw.
  void SetUp() override {
    EngineTest::SetUp();
    g = add_group(&ROOT, "G");
    sub = add_group(g, "Sub");
    rw = add_property(g, "Rw", "1", PROP_WRITABLE, VALUE_INTEGER, 1, 9);
    ro = add_property(g, "Ro", "x", PROP_READONLY);
    act = add_action(g, "Act", &g_two_params);
    to_sub = create_link(g, "ToSub", sub, nullptr, nullptr, nullptr);
    to_rw = create_link(g, "ToRw", rw, nullptr, nullptr, nullptr);
    x1 = add_instance(g, "X", xs, 1);
    // Number 2 is left out so that the instances have a gap.
    x3 = add_instance(g, "X", xs, 3);
    add_property(sub, "Inner", "");
    link_g = create_link(&ROOT, "LinkG", g, nullptr, nullptr, nullptr);
  }
  std::vector<u32> children(u32 tag, u32 filter) {
    // The count starts at 99 so that an empty result has to come from the call writing 0. The
    // array gives the call room for 64 tags.
    u32 tags[64], count = 99;
    EXPECT_EQ(VEXO_get_child_tags(tag, tags, &count, filter), 0u);
    return std::vector<u32>(tags, tags + count);
  }
  // The call fails with 1 and leaves the status at 0 with the empty message.
  void expect_refused(const std::function<u32()>& call, const char* what) {
    vexo_set_last_status(99, "stale");
    EXPECT_EQ(call(), 1u) << what;
    EXPECT_EQ(last_code(), 0u) << what;
    EXPECT_EQ(last_message(), "") << what;
  }
  // Shared by the instances of X under G; the tests use the numbers 0, 1 and 3 of it.
  slice xs{8};
  hm_node *g, *sub, *rw, *ro, *act, *to_sub, *to_rw, *x1, *x3, *link_g;
};

TEST_F(Walk, NodeTagByDisplayNameAndKind) {
  u32 tag = 0;
  EXPECT_EQ(VEXO_get_node_tag(0, "vexodebuglevel", &tag, NODE_PROPERTY), 0u);
  EXPECT_EQ(tag, 3u);
  // An instance is found by its base name and number together, again ignoring case; the base name
  // "X" alone finds nothing.
  EXPECT_EQ(VEXO_get_node_tag(g->tag, "x3", &tag, NODE_GROUP), 0u);
  EXPECT_EQ(tag, x3->tag);
  EXPECT_EQ(VEXO_get_node_tag(g->tag, "ToSub", &tag, NODE_GROUP), 0u);
  // A link is looked up under the kind of its target, but the tag returned is the link's own.
  EXPECT_EQ(tag, to_sub->tag);
  const u32 t = g->tag;
  expect_refused([&] { return VEXO_get_node_tag(0, "VEXODebugLevel", &tag, NODE_GROUP); }, "wrong kind");
  expect_refused([&] { return VEXO_get_node_tag(999, "G", &tag, 0); }, "no node");
  expect_refused([&] { return VEXO_get_node_tag(0, nullptr, &tag, 0); }, "no name");
  expect_refused([&] { return VEXO_get_node_tag(0, "G", nullptr, 0); }, "no result");
  expect_refused([&] { return VEXO_get_node_tag(0, "G", &tag, 8); }, "kind 8");
  // LinkG exists and is a link, yet NODE_LINK is not accepted as a kind to ask for.
  expect_refused([&] { return VEXO_get_node_tag(0, "LinkG", &tag, NODE_LINK); }, "kind 4");
  expect_refused([&] { return VEXO_get_node_tag(rw->tag, "G", &tag, 0); }, "parent is a property");
  // The parent is not followed when it is a link, whereas VEXO_get_child_tags does follow one.
  expect_refused([&] { return VEXO_get_node_tag(link_g->tag, "Rw", &tag, 0); }, "parent is a link");
  expect_refused([&] { return VEXO_get_node_tag(t, "X", &tag, NODE_GROUP); }, "base name of instances");
}

TEST_F(Walk, ParentTags) {
  u32 parent = 99;
  // ROOT has tag 0 and is reported as its own parent, so a loop that climbs the tree has to stop
  // at 0 itself.
  EXPECT_EQ(VEXO_get_parent_tag(0, &parent), 0u);
  EXPECT_EQ(parent, 0u);
  EXPECT_EQ(VEXO_get_parent_tag(to_sub->tag, &parent), 0u);
  EXPECT_EQ(parent, g->tag);
  expect_refused([&] { return VEXO_get_parent_tag(999, &parent); }, "no node");
  expect_refused([&] { return VEXO_get_parent_tag(0, nullptr); }, "no result");
}

TEST_F(Walk, ChildFilters) {
  const u32 G = g->tag;
  EXPECT_EQ(children(G, CHILD_NONE), std::vector<u32>{});
  EXPECT_EQ(children(G, CHILD_NONE4), std::vector<u32>{});
  // Links are sorted by what they point to: ToSub is listed among the groups and ToRw among the
  // properties, each with its own tag.
  EXPECT_EQ(children(G, CHILD_GROUPS), (std::vector<u32>{sub->tag, to_sub->tag, x1->tag, x3->tag}));
  EXPECT_EQ(children(G, CHILD_PROPERTIES), (std::vector<u32>{rw->tag, ro->tag, to_rw->tag}));
  EXPECT_EQ(children(G, CHILD_ACTIONS), std::vector<u32>{act->tag});
  EXPECT_EQ(children(G, CHILD_READONLY_PROPERTIES), std::vector<u32>{ro->tag});
  // ToRw counts as writable because Rw, its target, is.
  EXPECT_EQ(children(G, CHILD_WRITABLE_PROPERTIES), (std::vector<u32>{rw->tag, to_rw->tag}));
  EXPECT_EQ(children(G, CHILD_PLAIN_PROPERTIES), (std::vector<u32>{rw->tag, to_rw->tag}));
  EXPECT_EQ(children(link_g->tag, CHILD_ACTIONS), std::vector<u32>{act->tag});  // a link is followed
  u32 tags[8], count;
  expect_refused([&] { return VEXO_get_child_tags(G, tags, &count, 8); }, "filter 8");
  expect_refused([&] { return VEXO_get_child_tags(rw->tag, tags, &count, 2); }, "not a group");
  expect_refused([&] { return VEXO_get_child_tags(to_rw->tag, tags, &count, 2); }, "link to a property");
  expect_refused([&] { return VEXO_get_child_tags(G, nullptr, &count, 2); }, "no array");
  expect_refused([&] { return VEXO_get_child_tags(G, tags, nullptr, 2); }, "no count");
}

TEST_F(Walk, GlobalActionsFollowTheGroupsOwn) {
  // Static, so that the record outlives the test body for as long as the fixture's tree may refer
  // to it.
  static hm_action global_action = {};
  global_action.global = 1;
  hm_node* everywhere = add_action(&ROOT, "Everywhere", &global_action);
  EXPECT_EQ(children(g->tag, CHILD_ACTIONS), (std::vector<u32>{act->tag, everywhere->tag}));
  // For ROOT the action is both its own child and a global one, and it is still listed once.
  EXPECT_EQ(children(0, CHILD_ACTIONS), std::vector<u32>{everywhere->tag});
}

TEST_F(Walk, ValidInstancesAscend) {
  u32 numbers[8], count = 99;
  // Instance 0 is added last but has to come first in the answer, so the order is by number and
  // not by creation.
  add_instance(g, "X", xs, 0);
  EXPECT_EQ(VEXO_get_valid_instances(link_g->tag, "X", numbers, &count), 0u);
  EXPECT_EQ(std::vector<u32>(numbers, numbers + count), (std::vector<u32>{0, 1, 3}));
  // A base name without instances is a success with count 0, not a refusal.
  EXPECT_EQ(VEXO_get_valid_instances(g->tag, "Y", numbers, &count), 0u);
  EXPECT_EQ(count, 0u);
  expect_refused([&] { return VEXO_get_valid_instances(rw->tag, "X", numbers, &count); }, "property");
  expect_refused([&] { return VEXO_get_valid_instances(to_rw->tag, "X", numbers, &count); }, "link to property");
  expect_refused([&] { return VEXO_get_valid_instances(g->tag, nullptr, numbers, &count); }, "no name");
  expect_refused([&] { return VEXO_get_valid_instances(g->tag, "X", nullptr, &count); }, "no array");
  expect_refused([&] { return VEXO_get_valid_instances(g->tag, "X", numbers, nullptr); }, "no count");
}

TEST_F(Walk, NodeNames) {
  char name[35];
  EXPECT_EQ(VEXO_get_node_name(x3->tag, name, NODE_GROUP), 0u);
  EXPECT_STREQ(name, "X3");
  // The name is that of the link, while the kind asked for is that of its target.
  EXPECT_EQ(VEXO_get_node_name(to_sub->tag, name, NODE_GROUP), 0u);
  EXPECT_STREQ(name, "ToSub");
  hm_node* link_link = create_link(&ROOT, "Twice", to_sub, nullptr, nullptr, nullptr);
  // The kind is taken one step along: Twice points to ToSub, itself a link, so NODE_LINK is the
  // right kind here.
  EXPECT_EQ(VEXO_get_node_name(link_link->tag, name, NODE_LINK), 0u);
  expect_refused([&] { return VEXO_get_node_name(x3->tag, name, 0); }, "kind 0");
  expect_refused([&] { return VEXO_get_node_name(x3->tag, name, NODE_PROPERTY); }, "wrong kind");
  // The first checks leave the status as the previous call left it.
  for (auto call :
       {+[](char* n) { return VEXO_get_node_name(999, n, 1); }, +[](char* n) { return VEXO_get_node_name(0, n, 9); },
        +[](char*) { return VEXO_get_node_name(0, nullptr, 1); }}) {
    // The three calls pass an unknown tag, kind 9 and a null buffer. The planted 42 has to
    // survive, the opposite of what expect_refused checks.
    vexo_set_last_status(42, "previous");
    EXPECT_EQ(call(name), 1u);
    EXPECT_EQ(last_code(), 42u);
  }
}

TEST_F(Walk, Descriptions) {
  hm_node_description d;
  // Filled with a known byte, so that a field the call does not write can be recognised
  // afterwards.
  memset(&d, 0x5A, sizeof d);
  ASSERT_EQ(VEXO_get_node_description(act->tag, &d), 0u);
  EXPECT_EQ(d.kind, NODE_ACTION);
  EXPECT_STREQ(d.description, "This node.");
  EXPECT_EQ(d.type, 0x5A);  // not written for an action
  EXPECT_EQ(d.min, 0x5A5A5A5A);
  // The link is followed: kind, type and range are those of Rw.
  ASSERT_EQ(VEXO_get_node_description(to_rw->tag, &d), 0u);
  EXPECT_EQ(d.kind, NODE_PROPERTY);
  EXPECT_EQ(d.type, VALUE_INTEGER);
  EXPECT_EQ(d.max, 9);
  hm_node* wordy = add_group(g, "Wordy");
  // The old text is freed before the pointer is replaced, and the new one comes from the library's
  // own allocator to match.
  vexo_dfree(wordy->description);
  wordy->description = vexo_dstrdup(std::string(2000, 'w').c_str());
  ASSERT_EQ(VEXO_get_node_description(wordy->tag, &d), 0u);
  // The 2000 characters are cut to 1779 and terminated, so a long text shortens the description
  // and does not make the call fail.
  EXPECT_EQ(strlen(d.description), 1779u);
  expect_refused([&] { return VEXO_get_node_description(999, &d); }, "no node");
  expect_refused([&] { return VEXO_get_node_description(0, nullptr); }, "no record");
}

TEST_F(Walk, ParameterInfo) {
  hm_param_info info;
  hm_node* to_act = create_link(&ROOT, "ToAct", act, nullptr, nullptr, nullptr);
  ASSERT_EQ(VEXO_get_param_info(to_act->tag, &info), 0u);
  EXPECT_EQ(info.param_count, 2);
  EXPECT_STREQ(info.params[1].name, "Count");
  EXPECT_EQ(info.params[1].max, 9);
  expect_refused([&] { return VEXO_get_param_info(g->tag, &info); }, "group");
  expect_refused([&] { return VEXO_get_param_info(to_sub->tag, &info); }, "link to a group");
  expect_refused([&] { return VEXO_get_param_info(act->tag, nullptr); }, "no record");
}

TEST_F(Walk, PersistenceRecords) {
  hm_persistence_info info;
  expect_refused([&] { return VEXO_get_persistence_info(rw->tag, &info); }, "property");
  expect_refused([&] { return VEXO_get_persistence_info(x1->tag, &info); }, "found at discovery");
  // The count works both ways: it goes in as the room in the array and comes back as the number of
  // tags written.
  i32 count = 5;
  u32 tags[4];
  EXPECT_EQ(VEXO_get_persistent_nodes(tags, &count), 0u);
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(VEXO_get_persistent_nodes(tags, &count), 11u);

  hm_group* x = x3->u.group;
  char params[6][256] = {};
  // This has to come before the writes to persist_params below, which need the storage it sets up.
  ASSERT_TRUE(vexo::store_persist_params(x, params));
  x->persist_parent = g;
  x->persist_action = act;
  strcpy(x->persist_params[0], "first");
  memset(x->persist_params[1], 'p', 256);  // no NUL: cut at 255
  // The shared counter gives each new node the next number, and the list of persistent nodes comes
  // back in that order.
  x->persistency_priority = persistency_priority++;
  // Passing the parent and action makes the links persistent. A braced list is evaluated from left
  // to right, so links[0] gets the lower number although both have the same name.
  hm_node* links[2] = {create_link(g, "Made", sub, g, act, nullptr), create_link(g, "Made", ro, g, act, nullptr)};
  x1->u.group->persist_action = act;
  x1->u.group->persistency_priority = persistency_priority++;  // created last
  ASSERT_EQ(VEXO_get_persistence_info(x3->tag, &info), 0u);
  EXPECT_EQ(info.action_tag, act->tag);
  EXPECT_EQ(info.parent_tag, g->tag);
  EXPECT_STREQ(info.params[0], "first");
  EXPECT_EQ(strlen(info.params[1]), 255u);
  ASSERT_EQ(VEXO_get_persistence_info(links[1]->tag, &info), 0u);

  count = 3;
  memset(tags, 0, sizeof tags);
  // Four nodes qualify and there is room for three: the call fills those three in order and
  // returns 11 to say that more exist.
  EXPECT_EQ(VEXO_get_persistent_nodes(tags, &count), 11u);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::vector<u32>(tags, tags + 3), (std::vector<u32>{x3->tag, links[0]->tag, links[1]->tag}));
  count = 4;
  EXPECT_EQ(VEXO_get_persistent_nodes(tags, &count), 0u);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(tags[3], x1->tag);
  delete_node(links[0]);  // numbers of deleted nodes stay empty
  count = 4;
  EXPECT_EQ(VEXO_get_persistent_nodes(tags, &count), 0u);
  // The number of the deleted link is skipped without leaving a hole in the array, so three tags
  // come back.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(VEXO_get_persistent_nodes(nullptr, &count), 1u);
}

}  // namespace
}  // namespace vexo::test

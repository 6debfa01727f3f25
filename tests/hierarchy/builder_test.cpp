// The generic builder: what one build creates, instance numbering and reuse,
// slices, refused parents, persistence, the new-tags limit and rollback.
#include <gtest/gtest.h>

#include <strings.h>

#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/node_slab.h"
#include "hierarchy/builders.h"
#include "hierarchy/controller_tables.h"
#include "hierarchy/registry.h"
#include "schema_fixture.h"

namespace vexo::test {
namespace {

using schema::Child;
using schema::Kind;

std::vector<const Kind*> all_kinds() {
  std::vector<const Kind*> kinds(schema::kControllerKinds.begin(), schema::kControllerKinds.end());
  kinds.insert(kinds.end(), schema::kIscsiKinds.begin(), schema::kIscsiKinds.end());
  return kinds;
}

// The built children of group follow rows one by one, with the row's values.
void expect_built_as(hm_node* group, std::span<const Child> rows, const std::string& where) {
  hm_node* n = group->u.group->first_child;
  for (const Child& row : rows) {
    ASSERT_NE(n, group) << where << ": fewer children than rows";
    ASSERT_EQ(n->kind, row.kind) << where << "/" << n->name;
    ASSERT_EQ(n->parent, group);
    if (row.kind == NODE_PROPERTY) {
      const hm_prop* p = n->u.prop;
      SCOPED_TRACE(where + "/" + row.prop.name);
      EXPECT_STREQ(n->name, row.prop.name);
      EXPECT_STREQ(n->description, row.prop.help);
      EXPECT_EQ(p->flags, row.prop.access);
      EXPECT_EQ(p->type, row.prop.type);
      EXPECT_EQ(p->min, row.prop.min);
      EXPECT_EQ(p->max, row.prop.max);
      EXPECT_STREQ(p->val, row.prop.def);
      EXPECT_STREQ(p->valid_values, row.prop.valid);
      EXPECT_EQ(p->handler, handlers::find_property_handler(row.prop.handler));
    } else if (row.kind == NODE_ACTION) {
      EXPECT_STREQ(n->name, row.action->name);
      EXPECT_EQ(n->u.action, row.action->object);
      EXPECT_EQ(n->u.action->param_count, static_cast<i32>(row.action->params.size()));
      EXPECT_EQ(n->u.action->global, 0);
      for (size_t i = 0; i < row.action->params.size(); ++i) {
        EXPECT_STREQ(n->u.action->params[i].name, row.action->params[i].name);
        EXPECT_EQ(n->u.action->params[i].required, row.action->params[i].required ? 1 : 0);
      }
    } else {
      EXPECT_STREQ(n->name, row.group->name);
      EXPECT_EQ(n->u.group->dyninfo, nullptr);
      EXPECT_EQ(n->u.group->refresh, handlers::find_refresh_handler(row.group->refresh));
      expect_built_as(n, row.group->children, where + "/" + row.group->name);
    }
    n = n->next;
  }
  EXPECT_EQ(n, group) << where << ": more children than rows";
}

// Every link of the subtree under group both ways, each node its tag's entry
// in the node table, the tags following each other in row order from next.
void expect_linked(hm_node* group, u32& next, const std::string& where) {
  hm_node* prev = group;
  for (hm_node* c = group->u.group->first_child; c != group; prev = c, c = c->next) {
    SCOPED_TRACE(where + "/" + c->name);
    ASSERT_EQ(c->parent, group);
    ASSERT_EQ(c->prev, prev);
    EXPECT_EQ(c->tag, next++);
    EXPECT_EQ(get_node(static_cast<i32>(c->tag)), c);
    if (c->kind == NODE_PROPERTY) {
      EXPECT_TRUE(c->u.prop == reinterpret_cast<hm_prop*>(c + 1));
    }
    if (c->kind == NODE_GROUP) {
      ASSERT_TRUE(c->u.group == reinterpret_cast<hm_group*>(c + 1));
      expect_linked(c, next, where + "/" + c->name);
    }
  }
  EXPECT_EQ(group->u.group->last_child, prev) << where;
}

// Block by block, and in runs of blocks while a start-up cuts slabs: the same
// nodes, links and tags, the row layouts kept, a second instance the same.
TEST_F(SchemaTest, EveryKindBuildsItsRowsAndGivesItsMemoryBack) {
  for (const bool in_slabs : {false, true})
  for (const Kind* k : all_kinds()) {
    SCOPED_TRACE(std::string(k->entry) + (in_slabs ? " in slabs" : ""));
    std::optional<engine::SlabScope> scope;
    if (in_slabs) scope.emplace();
    const i32 before = vexo_counter;
    hm_node* parent = make_parent(*k);
    ASSERT_NE(parent, nullptr);
    hm_node* g = build(*k, parent);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(shown_name(g), std::string(k->name) + "0");
    EXPECT_EQ(g->parent, parent);
    EXPECT_STREQ(g->description, k->help);
    EXPECT_EQ(g->u.group->dyninfo->slots, k->slots);
    EXPECT_EQ(g->u.group->refresh, handlers::find_refresh_handler(k->refresh));
    EXPECT_EQ(g->u.group->persistency_priority, 0u);
    EXPECT_EQ(subtree_size(g), schema::node_count(*k));
    expect_built_as(g, k->children, k->name);
    if (!k->children.empty()) {
      EXPECT_NE(g->u.group->layout, 0u);
    }
    hm_node* second = k->slots > 1 ? build(*k, parent) : g;
    ASSERT_NE(second, nullptr);
    for (hm_node* n : {g, second}) {
      u32 next = n->tag + 1;
      expect_linked(n, next, k->name);
      for (hm_node* c = n->u.group->first_child; c != n; c = c->next) EXPECT_EQ(internal_get_node(n, c->name, c->kind), c);
    }

    // A parent of another kind: none, nothing allocated.
    hm_node* wrong = k->parent ? &ROOT : g;
    const i32 mid = vexo_counter;
    EXPECT_EQ(build(*k, wrong), nullptr);
    EXPECT_EQ(vexo_counter, mid);

    if (second != g) {
      EXPECT_EQ(delete_node(second), 0u);
    }
    EXPECT_EQ(delete_node(outermost(g)), 0u);
    EXPECT_EQ(vexo_counter, before);
  }
}

// Every allocation of one build of kind fails once in turn: the build answers
// none, gives back all it took, leaves the parent as it was and keeps its
// instance number free. The first build to succeed is the one where no
// allocation failed, so its allocations, all still held, number exactly the
// failures.
void expect_failed_allocations_leave_nothing(const Kind& k) {
  SCOPED_TRACE(k.entry);
  hm_node* parent = make_parent(k);
  ASSERT_NE(parent, nullptr);
  const i32 before = vexo_counter;
  const u32 size = subtree_size(parent);
  hm_node* g = nullptr;
  i32 failures = 0;
  for (; failures < 100000; ++failures) {
    vexo::fail_allocation_after(failures);
    g = build(k, parent);
    vexo::fail_allocation_after(-1);
    if (g) break;
    ASSERT_EQ(vexo_counter, before) << "allocation " << failures;
    ASSERT_EQ(subtree_size(parent), size) << "allocation " << failures;
  }
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(vexo_counter - before, failures) << "a build succeeded with a failed allocation";
  EXPECT_EQ(shown_name(g), std::string(k.name) + "0");
  EXPECT_EQ(subtree_size(g), schema::node_count(k));
  EXPECT_EQ(delete_node(outermost(g)), 0u);
}

TEST_F(SchemaTest, AFailedAllocationFailsTheBuildAndLeavesNothing) {
  for (const Kind* k : all_kinds()) expect_failed_allocations_leave_nothing(*k);
}

// While a start-up cuts slabs, a build copies its fixed subtree in runs of
// blocks; every failed allocation leaves nothing there as well.
TEST_F(SchemaTest, AFailedAllocationInAStartUpsSlabsLeavesNothing) {
  engine::SlabScope scope;
  for (const Kind* k : all_kinds()) expect_failed_allocations_leave_nothing(*k);
}

// Defaults longer than a property record holds (none of the schema's own are).
const char kLongDefault[] = "a default of forty characters, no fewer";
const std::string kTooLongDefault(300, 'x');
const Child kLongDefaultRows[] = {
    schema::Prop{"Long", schema::RO, VALUE_STRING, 0, 255, kLongDefault, "", schema::kInternal, "Long."},
    schema::Prop{"TooLong", schema::RO, VALUE_STRING, 0, 255, kTooLongDefault.c_str(), "", schema::kInternal,
                 "Cut."},
    schema::Prop{"Short", schema::RO, VALUE_STRING, 0, 255, "short", "", schema::kInternal, "Short."},
};
const Kind kLongDefaults{"initialize_LongDefaults", "LongDefaults", "Defaults.", 2, nullptr, "", nullptr,
                         kLongDefaultRows};

TEST_F(SchemaTest, ADefaultLongerThanTheRecordGetsABlockOfItsOwn) {
  const i32 before = vexo_counter;
  hm_node* g = build(kLongDefaults, &ROOT);
  ASSERT_NE(g, nullptr);
  const hm_prop* long_value = at(g, "Long")->u.prop;
  const hm_prop* cut = at(g, "TooLong")->u.prop;
  const hm_prop* short_value = at(g, "Short")->u.prop;
  EXPECT_STREQ(long_value->val, kLongDefault);
  EXPECT_NE(long_value->val, long_value->short_val);
  EXPECT_EQ(std::string(cut->val), kTooLongDefault.substr(0, 255));
  EXPECT_STREQ(short_value->val, "short");
  EXPECT_EQ(short_value->val, short_value->short_val);
  EXPECT_EQ(delete_node(g), 0u);
  EXPECT_EQ(vexo_counter, before);
  expect_failed_allocations_leave_nothing(kLongDefaults);
}

u32 other_property(hm_node*, char*, u32) { return 7; }
u32 other_refresh(hm_node*) { return 0; }

// A build binds the handlers the registry holds when it runs: an instance
// built after a registration has the new functions, one built before keeps
// what it was built with.
// The path below rows of the first static group with a refresh handler, and that group.
const schema::Group* group_with_refresh(std::span<const Child> rows, std::string& path) {
  for (const Child& c : rows) {
    if (c.kind != NODE_GROUP) continue;
    std::string below = path.empty() ? c.group->name : path + "/" + c.group->name;
    if (c.group->refresh) {
      path = below;
      return c.group;
    }
    if (const schema::Group* g = group_with_refresh(c.group->children, below)) {
      path = below;
      return g;
    }
  }
  return nullptr;
}

TEST_F(SchemaTest, EachBuildBindsTheHandlersRegisteredThen) {
  // A kind of three slots or more with a property handler of its own and a
  // static group with a refresh handler.
  const Kind* kind = nullptr;
  const schema::Prop* prop = nullptr;
  const schema::Group* group = nullptr;
  std::string group_path;
  for (const Kind* k : all_kinds()) {
    prop = nullptr;
    for (const Child& c : k->children)
      if (!prop && c.kind == NODE_PROPERTY && std::strcmp(c.prop.handler, schema::kInternal) != 0) prop = &c.prop;
    group_path.clear();
    group = group_with_refresh(k->children, group_path);
    if (prop && group && k->slots >= 3) {
      kind = k;
      break;
    }
  }
  ASSERT_NE(kind, nullptr);
  SCOPED_TRACE(kind->entry);
  std::vector<handlers::Handler> saved;
  for (const char* name : {prop->handler, group->refresh})
    if (const handlers::Handler* h = handlers::find_handler(name)) saved.push_back(*h);
  const handlers::Handler others[] = {{prop->handler, other_property}, {group->refresh, other_refresh}};

  hm_node* parent = make_parent(*kind);
  ASSERT_NE(parent, nullptr);
  hm_node* before = build(*kind, parent);
  handlers::register_handlers(others);
  hm_node* after = build(*kind, parent);
  handlers::unregister_handlers(others);
  handlers::register_handlers(saved);
  hm_node* again = build(*kind, parent);
  ASSERT_TRUE(before && after && again);

  EXPECT_EQ(at(after, prop->name)->u.prop->handler, &other_property);
  EXPECT_EQ(at(after, group_path)->u.group->refresh, &other_refresh);
  for (hm_node* made : {before, again}) {
    EXPECT_NE(at(made, prop->name)->u.prop->handler, &other_property) << shown_name(made);
    EXPECT_NE(at(made, group_path)->u.group->refresh, &other_refresh) << shown_name(made);
  }
  expect_built_as(again, kind->children, kind->name);
}

// The first child of group a client sees under name (ignoring case) with
// that kind (0: any).
hm_node* first_shown_as(hm_node* group, const std::string& name, u32 kind) {
  for (hm_node* c = group->u.group->first_child; c != group; c = c->next)
    if (strcasecmp(shown_name(c).c_str(), name.c_str()) == 0 && (kind == 0 || c->kind == kind)) return c;
  return nullptr;
}

// Every child of every group below group (itself included) is found by its
// name, in any case, as the first child of that name and kind.
void expect_found_by_name(hm_node* group) {
  for (hm_node* c = group->u.group->first_child; c != group; c = c->next) {
    std::string upper = shown_name(c);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const u32 other = c->kind == NODE_PROPERTY ? NODE_GROUP : NODE_PROPERTY;
    for (const std::string& name : {shown_name(c), upper})
      for (const u32 kind : {0u, c->kind, other})
        ASSERT_EQ(internal_get_node(group, name.c_str(), kind), first_shown_as(group, name, kind))
            << shown_name(group) << "/" << name << " kind " << kind;
    if (c->kind == NODE_GROUP) expect_found_by_name(c);
  }
}

// A group added by hand behind group's children; none when refused.
hm_node* add_plain_group(hm_node* group, const char* name) {
  auto* n = reinterpret_cast<hm_node*>(vexo_dmalloc(sizeof(hm_node)));
  auto* g = reinterpret_cast<hm_group*>(vexo_dmalloc(sizeof(hm_group)));
  std::memset(n, 0, sizeof *n);
  std::memset(g, 0, sizeof *g);
  n->kind = NODE_GROUP;
  n->name = vexo_dstrdup(name);
  n->description = vexo_dstrdup("By hand.");
  n->parent = group;
  n->u.group = g;
  if (add_node(n, &hierarchy_name_) != ~0u) return n;
  vexo_dfree(n->name);
  vexo_dfree(n->description);
  vexo_dfree(g);
  vexo_dfree(n);
  return nullptr;
}

// The first static group among the fixed children of an instance.
hm_node* first_static_group(hm_node* instance) {
  for (hm_node* c = instance->u.group->first_child; c != instance; c = c->next)
    if (c->kind == NODE_GROUP && !c->u.group->dyninfo) return c;
  return nullptr;
}

// Lookups by name in built groups find what a walk of the children finds:
// in a fresh build, after one of the fixed children went (and a node of its
// name came back behind the others), and in a build whose tags filled a hole.
TEST_F(SchemaTest, LookupsByNameFindTheFirstChildOfThatName) {
  for (const Kind* k : all_kinds()) {
    SCOPED_TRACE(k->entry);
    if (k->slots < 3) continue;
    hm_node* parent = make_parent(*k);
    ASSERT_NE(parent, nullptr);
    hm_node* a = build(*k, parent);
    ASSERT_NE(a, nullptr);
    expect_found_by_name(a);

    hm_node* gone = first_static_group(a);
    if (!gone) {
      EXPECT_EQ(delete_node(outermost(a)), 0u);
      continue;
    }
    const std::string name = shown_name(gone);
    const u32 hole = gone->tag;
    ASSERT_EQ(delete_node(gone), 0u);
    EXPECT_EQ(internal_get_node(a, name.c_str(), 0), nullptr);
    hm_node* again = add_plain_group(a, name.c_str());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->tag, hole);
    EXPECT_EQ(internal_get_node(a, name.c_str(), NODE_GROUP), again);
    expect_found_by_name(a);
    ASSERT_EQ(delete_node(again), 0u);

    hm_node* b = build(*k, parent);  // its first tags fill the hole
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->tag, hole);
    expect_found_by_name(b);
    hm_node* top = outermost(b);
    if (outermost(a) != top) {
      EXPECT_EQ(delete_node(outermost(a)), 0u);
    }
    EXPECT_EQ(delete_node(top), 0u);
  }
}

// Names a group's rows give twice, in one case or two, are found as the
// first of them.
const Child kTwinGroupRows[] = {
    schema::Prop{"Inner", schema::RO, VALUE_STRING, 0, 255, "", "", schema::kInternal, "Inner."},
};
const schema::Group kTwinGroup{"Twin", "A group named as a property.", nullptr, kTwinGroupRows};
const Child kTwinRows[] = {
    schema::Prop{"Other", schema::RO, VALUE_STRING, 0, 255, "", "", schema::kInternal, "Other."},
    schema::Prop{"twin", schema::RO, VALUE_STRING, 0, 255, "1", "", schema::kInternal, "First."},
    kTwinGroup,
    schema::Prop{"Twin", schema::RO, VALUE_STRING, 0, 255, "2", "", schema::kInternal, "Second."},
    schema::Prop{"Other", schema::RO, VALUE_STRING, 0, 255, "", "", schema::kInternal, "Other again."},
};
const Kind kTwins{"initialize_Twins", "Twins", "Twins.", 2, nullptr, "", nullptr, kTwinRows};

TEST_F(SchemaTest, ANameTheRowsGiveTwiceFindsTheFirst) {
  hm_node* g = build(kTwins, &ROOT);
  ASSERT_NE(g, nullptr);
  EXPECT_STREQ(internal_get_node(g, "TWIN", NODE_PROPERTY)->u.prop->val, "1");
  EXPECT_STREQ(internal_get_node(g, "Twin", 0)->u.prop->val, "1");
  EXPECT_EQ(internal_get_node(g, "twin", NODE_GROUP)->u.group->first_child->name, std::string("Inner"));
  EXPECT_STREQ(internal_get_node(g, "other", 0)->description, "Other.");
  expect_found_by_name(g);
  EXPECT_EQ(delete_node(g), 0u);
}

// A fixed child and an instance kind of one base name: once the fixed child
// is gone, the instance that takes its tag is no answer to the fixed child's
// name.
constexpr char kSlotName[] = "Slot";
const Child kSlotRows[] = {
    schema::Prop{"Inner", schema::RO, VALUE_STRING, 0, 255, "", "", schema::kInternal, "Inner."},
};
const schema::Group kFixedSlot{kSlotName, "The fixed one.", nullptr, kSlotRows};
const Child kHostRows[] = {
    schema::Prop{"Before", schema::RO, VALUE_STRING, 0, 255, "", "", schema::kInternal, "Before."},
    kFixedSlot,
};
const Kind kHost{"initialize_Host", "Host", "Host.", 2, nullptr, "", nullptr, kHostRows};
const Kind kSlot{"initialize_Slot", kSlotName, "An instance.", 4, &kHost, "", nullptr, kSlotRows};

TEST_F(SchemaTest, AnInstanceInTheTagOfAFixedChildThatWentIsNotThatChild) {
  hm_node* host = build(kHost, &ROOT);
  ASSERT_NE(host, nullptr);
  hm_node* s0 = build(kSlot, host);
  hm_node* s1 = build(kSlot, host);
  hm_node* fixed = internal_get_node(host, "Slot", NODE_GROUP);
  ASSERT_TRUE(s0 && s1 && fixed);
  EXPECT_EQ(fixed->description, kFixedSlot.help);
  EXPECT_EQ(get_first_instance(host, kSlotName), s0);
  EXPECT_EQ(internal_get_node(host, "slot1", NODE_GROUP), s1);

  const u32 tag = fixed->tag;
  ASSERT_EQ(delete_node(fixed), 0u);
  hm_node* s2 = build(kSlot, host);
  ASSERT_NE(s2, nullptr);
  ASSERT_EQ(s2->tag, tag);
  EXPECT_EQ(internal_get_node(host, "Slot", 0), nullptr);
  EXPECT_EQ(internal_get_node(host, "Slot2", NODE_GROUP), s2);
  EXPECT_EQ(get_first_instance(host, kSlotName), s0);
  expect_found_by_name(host);
  EXPECT_EQ(delete_node(host), 0u);
}

TEST_F(SchemaTest, ControllersTakeTheLowestFreeNumberUpToSixteen) {
  std::vector<hm_node*> controllers;
  for (int i = 0; i < 16; ++i) {
    controllers.push_back(initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr));
    ASSERT_NE(controllers.back(), nullptr);
    EXPECT_EQ(shown_name(controllers.back()), "Stoneweaver" + std::to_string(i));
  }
  const i32 full = vexo_counter;
  EXPECT_EQ(initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(vexo_counter, full);

  ASSERT_EQ(delete_node(controllers[5]), 0u);
  hm_node* again = initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(shown_name(again), "Stoneweaver5");
  EXPECT_EQ(again->prev, controllers[4]);
  EXPECT_EQ(again->next, controllers[6]);
}

TEST_F(SchemaTest, ADeletedProfileNumberIsReusedInItsPlace) {
  hm_node* sw = initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr);
  ASSERT_NE(sw, nullptr);
  hm_node* pm = at(sw, "ProfileManagement");
  std::vector<hm_node*> profiles;
  for (int i = 0; i < 5; ++i) profiles.push_back(initialize_Profile(pm, nullptr, nullptr, nullptr));
  ASSERT_EQ(delete_node(profiles[2]), 0u);
  hm_node* p = initialize_Profile(pm, nullptr, nullptr, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(child_names(pm),
            (std::vector<std::string>{"RebootRequired", "MaxFunctionsPerPort", "ActiveProfile", "ConfiguredProfile",
                                      "SetProfileId", "SaveProfile", "SetFactoryDefaults", "Profile0", "Profile1",
                                      "Profile2", "Profile3", "Profile4"}));
  EXPECT_EQ(p->prev, profiles[1]);
  for (int i = 6; i <= 100; ++i) ASSERT_NE(initialize_Profile(pm, nullptr, nullptr, nullptr), nullptr) << i;
  EXPECT_EQ(initialize_Profile(pm, nullptr, nullptr, nullptr), nullptr);  // the 101st
}

TEST_F(SchemaTest, InstancesUnderDifferentParentsAreNumberedApart) {
  std::vector<hm_node*> sw;
  for (int i = 0; i < 4; ++i) sw.push_back(initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr));

  // One slice per enclosing instance: both event logs start at 0.
  hm_node* e0 = initialize_EventLogEntry(at(sw[0], "EventLog"), nullptr, nullptr, nullptr);
  hm_node* e1 = initialize_EventLogEntry(at(sw[1], "EventLog"), nullptr, nullptr, nullptr);
  ASSERT_TRUE(e0 && e1);
  EXPECT_EQ(shown_name(e0), "EventLogEntry0");
  EXPECT_EQ(shown_name(e1), "EventLogEntry0");
  for (int i = 1; i < 1024; ++i)
    ASSERT_NE(initialize_EventLogEntry(at(sw[0], "EventLog"), nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_EventLogEntry(at(sw[0], "EventLog"), nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(shown_name(initialize_EventLogEntry(at(sw[1], "EventLog"), nullptr, nullptr, nullptr)), "EventLogEntry1");

  // Separate kinds with one base name keep separate maps.
  hm_node* active =
      initialize_ActiveProfile_Port(at(sw[0], "ProfileManagement/ActiveProfile"), nullptr, nullptr, nullptr);
  hm_node* configured =
      initialize_ConfiguredProfile_Port(at(sw[0], "ProfileManagement/ConfiguredProfile"), nullptr, nullptr, nullptr);
  ASSERT_TRUE(active && configured);
  EXPECT_EQ(shown_name(active), "Port0");
  EXPECT_EQ(shown_name(configured), "Port0");

  // Function under ActiveProfile/Port1 of Stoneweaver3: enclosing index 1 + 4 * 3 = 13, byte 104 of the map.
  hm_node* f00 = initialize_ActiveProfile_Port_Function(active, nullptr, nullptr, nullptr);
  hm_node* ap3 = at(sw[3], "ProfileManagement/ActiveProfile");
  initialize_ActiveProfile_Port(ap3, nullptr, nullptr, nullptr);
  hm_node* port31 = initialize_ActiveProfile_Port(ap3, nullptr, nullptr, nullptr);
  ASSERT_EQ(shown_name(port31), "Port1");
  hm_node* f31 = initialize_ActiveProfile_Port_Function(port31, nullptr, nullptr, nullptr);
  ASSERT_TRUE(f00 && f31);
  EXPECT_EQ(f31->u.group->dyninfo->bitfield - f00->u.group->dyninfo->bitfield, 104);

  // One-slot and two-slot kinds.
  hm_node* ncsi = at(sw[2], "NCSI");
  EXPECT_EQ(shown_name(initialize_NCSIStaticConfiguration(ncsi, nullptr, nullptr, nullptr)),
            "NCSIStaticConfiguration0");
  EXPECT_EQ(initialize_NCSIStaticConfiguration(ncsi, nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(initialize_NCSIDynamicConfiguration(ncsi, nullptr, nullptr, nullptr), nullptr);
  hm_node* m0 = initialize_ExtFATModule(at(sw[2], "ExtFATData"), nullptr, nullptr, nullptr);
  hm_node* m1 = initialize_ExtFATModule(at(sw[2], "ExtFATData"), nullptr, nullptr, nullptr);
  EXPECT_NE(initialize_ExtFATMode(m0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_NE(initialize_ExtFATMode(m0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_ExtFATMode(m0, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(shown_name(initialize_ExtFATMode(m1, nullptr, nullptr, nullptr)), "ExtFATMode0");

  // Port groups: a fifth is refused; PG and ApplicationTLV slices per settings group of a port.
  hm_node* port = nullptr;
  for (int i = 0; i < 4; ++i) port = initialize_PortDiscoveryAndConfiguration(sw[1], nullptr, nullptr, nullptr);
  EXPECT_EQ(initialize_PortDiscoveryAndConfiguration(sw[1], nullptr, nullptr, nullptr), nullptr);
  hm_node* admin = at(port, "DCBX/PriorityGroups/AdministratorPGSetting");
  for (int i = 0; i < 8; ++i)
    EXPECT_NE(initialize_AdministratorPGSetting_PG(admin, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_AdministratorPGSetting_PG(admin, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(
      shown_name(initialize_PeerPGSetting_PG(at(port, "DCBX/PriorityGroups/PeerPGSetting"), nullptr, nullptr, nullptr)),
      "PG0");
  hm_node* tlvs = at(port, "DCBX/ApplicationTLVGroups/OperationalTLVSettings");
  for (int i = 0; i < 15; ++i)
    EXPECT_NE(initialize_OperationalTLVSettings_ApplicationTLV(tlvs, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(initialize_OperationalTLVSettings_ApplicationTLV(tlvs, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(SchemaTest, AParentOfAnotherKindIsRefused) {
  hm_node* sw = initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr);
  hm_node* port = initialize_PortDiscoveryAndConfiguration(sw, nullptr, nullptr, nullptr);
  hm_node* active = initialize_ActiveProfile_Port(at(sw, "ProfileManagement/ActiveProfile"), nullptr, nullptr, nullptr);
  ASSERT_TRUE(sw && port && active);
  struct Case {
    const char* what;
    hm_node* (*entry)(hm_node*, hm_node*, hm_node*, char[6][256]);
    hm_node* parent;
  } cases[] = {
      {"Profile under ROOT", initialize_Profile, &ROOT},
      {"Profile under the controller itself", initialize_Profile, sw},
      {"NIC function under ProfileManagement", initialize_NICPhysicalHBA, at(sw, "ProfileManagement")},
      {"configured Function under an active Port", initialize_ConfiguredProfile_Port_Function, active},
      {"administrator PG under PeerPGSetting", initialize_AdministratorPGSetting_PG,
       at(port, "DCBX/PriorityGroups/PeerPGSetting")},
      {"Channel under the port itself", initialize_Channel, port},
      {"controller under a controller", initialize_Stoneweaver, sw},
      {"no parent", initialize_LinkConfig, nullptr},
      {"LinkConfig under a property", initialize_LinkConfig, at(sw, "AdvancedMode")},
  };
  for (const Case& c : cases) {
    const i32 before = vexo_counter;
    EXPECT_EQ(c.entry(c.parent, nullptr, nullptr, nullptr), nullptr) << c.what;
    EXPECT_EQ(vexo_counter, before) << c.what;
  }
}

TEST_F(SchemaTest, ACreatingActionMakesTheInstancePersistent) {
  hm_node* sw = initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr);
  hm_node* port = initialize_PortDiscoveryAndConfiguration(sw, nullptr, nullptr, nullptr);
  hm_node* admin = at(port, "DCBX/ApplicationTLVGroups/AdministratorTLVSetting");
  hm_node* add = internal_get_node(admin, "AddApplicationTLV", NODE_ACTION);
  ASSERT_TRUE(admin && add);
  char params[6][256] = {"1", "3260", "0x10", "6913", "", ""};

  const u32 next = persistency_priority;
  hm_node* made = initialize_AdministratorTLVSetting_ApplicationTLV(admin, admin, add, params);
  ASSERT_NE(made, nullptr);
  hm_group* g = made->u.group;
  EXPECT_EQ(g->persist_parent, admin);
  EXPECT_EQ(g->persist_action, add);
  EXPECT_EQ(g->persistency_priority, next);
  EXPECT_EQ(persistency_priority, next + 1);
  EXPECT_EQ(std::memcmp(g->persist_params, params, sizeof params), 0);
  hm_persistence_info info{};
  ASSERT_EQ(VEXO_get_persistence_info(made->tag, &info), 0u);
  EXPECT_EQ(info.action_tag, add->tag);
  EXPECT_EQ(info.parent_tag, admin->tag);
  EXPECT_STREQ(info.params[1], "3260");

  // Parameters without an action are kept, but the instance is not persistent.
  hm_node* plain = initialize_AdministratorTLVSetting_ApplicationTLV(admin, nullptr, nullptr, params);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->u.group->persistency_priority, 0u);
  EXPECT_EQ(persistency_priority, next + 1);
  EXPECT_STREQ(plain->u.group->persist_params[0], "1");
}

TEST_F(SchemaTest, TheNewTagsArrayHoldsAtMost4097Tags) {
  hm_node* sw = initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr);
  hm_node* lr = at(sw, "LinkReconfiguration");
  std::vector<u32> tags(VEXO_MAX_NEW_TAGS, 0);

  vexo_internal_new_tags = tags.data();
  new_tag_index = 0;
  hm_node* first = initialize_LinkConfig(lr, nullptr, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(tags[0], first->tag);
  EXPECT_EQ(new_tag_index, 1u);

  new_tag_index = 4096;  // the last free place
  hm_node* last = initialize_LinkConfig(lr, nullptr, nullptr, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(tags[4096], last->tag);

  const i32 before = vexo_counter;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(initialize_LinkConfig(lr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Too many groups added in this action\n");
  EXPECT_EQ(vexo_counter, before);
  EXPECT_EQ(new_tag_index, 4097u);
  vexo_internal_new_tags = nullptr;
  new_tag_index = 0;

  // The slot of the refused instance is free again; without an array there is no limit.
  hm_node* again = initialize_LinkConfig(lr, nullptr, nullptr, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(shown_name(again), "LinkConfig2");
}

}  // namespace
}  // namespace vexo::test

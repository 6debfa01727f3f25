// Checks over every row of every kind: the limits clients rely on, handler
// names, action object names, node counts per build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "hierarchy/controller_tables.h"
#include "hierarchy/registry.h"
#include "hierarchy/schema.h"
#include "schema_fixture.h"

namespace vexo::schema {
namespace {

// Checks the schema tables row by row and the helpers that count nodes and find handler names
// without code. all_kinds joins the controller and iSCSI kinds; the first test takes each one
// through a RowChecker, which descends into static groups and gathers the action objects it meets.
// Later tests fix node counts, run unbound_handler_names on a small schema with a known answer,
// and then run it on the real schema with the engine started, since start-up is what registers the
// backends' handlers.
std::vector<const Kind*> all_kinds() {
  std::vector<const Kind*> kinds(kControllerKinds.begin(), kControllerKinds.end());
  kinds.insert(kinds.end(), kIscsiKinds.begin(), kIscsiKinds.end());
  return kinds;
}

// The iSCSI table may be empty; the totals below are chosen by this at run time.
bool iscsi_linked() { return !kIscsiKinds.empty(); }

// Path from ROOT of a kind's instance group, '_'-joined without numbers.
std::string kind_path(const Kind& k) {
  // Recursion goes outward first, so the outermost kind comes right after ROOT. A kind C with
  // parent_path "A/B" below a top-level kind P gives "ROOT_P_A_B_C".
  std::string path = k.parent ? kind_path(*k.parent) : "ROOT";
  std::string statics = k.parent_path ? k.parent_path : "";
  for (char& c : statics)
    if (c == '/') c = '_';
  if (!statics.empty()) path += "_" + statics;
  return path + "_" + k.name;
}

struct RowChecker {
  std::string where;
  bool own;  // a kind of hierarchy/ (the usage examples are checked there)
  // Owned by the test and shared by the checkers of all kinds, so its final size counts distinct
  // objects over the whole schema.
  std::set<const hm_action*>* objects;

  // Must return void, since ASSERT_NE leaves the function with a plain return. With required false
  // an empty text passes, but a null pointer still fails.
  void text(std::string_view what, const char* s, size_t max, bool required = true) {
    ASSERT_NE(s, nullptr) << where << " " << what;
    if (required) {
      EXPECT_GT(std::strlen(s), 0u) << where << " " << what << " is empty";
    }
    EXPECT_LE(std::strlen(s), max) << where << " " << what;
  }

  void prop(const Prop& p, const std::string& path) {
    // The "?" keeps the trace printable for a row without a name; building a string from a null
    // pointer would be undefined.
    std::string at = path + "/" + (p.name ? p.name : "?");
    SCOPED_TRACE(at);
    text("name", p.name, 34);
    text("help", p.help, 1779);
    text("default", p.def, 255, false);
    text("valid values", p.valid, 255, false);
    EXPECT_TRUE(p.access == PROP_READONLY || p.access == PROP_WRITABLE) << at;
    // Relies on VALUE_LIST being the highest value type; a type added after it would fail here
    // until the bound is moved.
    EXPECT_LE(p.type, VALUE_LIST) << at;
    ASSERT_NE(p.handler, nullptr) << at;
    if (p.access == PROP_WRITABLE) {
      EXPECT_STRNE(p.handler, kInternal) << at << ": writable without handler";
    }
    if (p.type == VALUE_LIST) {
      EXPECT_GT(std::strlen(p.valid), 0u) << at << ": list without values";
    }
  }

  void action(const Action& a, const std::string& path) {
    std::string at = path + "_" + (a.name ? a.name : "?");
    SCOPED_TRACE(at);
    text("name", a.name, 34);
    text("help", a.help, 1779);
    text("handler", a.handler, 255);
    ASSERT_NE(a.object, nullptr);
    // The object name follows from the place of the row: action Do in group Inner of a top-level
    // kind Small must be "ROOT_Small_Inner_Do_action".
    EXPECT_EQ(std::string(a.object_name), at + "_action");
    EXPECT_LE(a.params.size(), 6u);
    if (own) {
      EXPECT_NE(std::string_view(a.help).find(std::string("OEMVD") + a.name), std::string_view::npos);
    }
    std::set<std::string> names;
    for (const Param& p : a.params) {
      text("parameter name", p.name, 34);
      text("parameter help", p.help, 1779);
      text("parameter list", p.valid, 255, false);
      // insert reports false in second when the name is already in the set, which catches a
      // repeated parameter within one action.
      EXPECT_TRUE(names.insert(p.name).second) << "parameter " << p.name << " twice";
      if (own) {
        EXPECT_NE(std::string_view(a.help).find(std::string(p.name) + "=\""), std::string_view::npos)
            << "usage example lacks " << p.name;
      }
      // A usage example must show a value the action takes.
      const std::string_view help(a.help);
      const std::string key = std::string(p.name) + "=\"";
      // An example that is present is checked for the iSCSI kinds too; own decides only whether it
      // has to be present.
      if (const size_t at_key = help.find(key); at_key != std::string_view::npos) {
        // With ByteCount="1500" in the help, the key is 11 characters long, from lands on the 1
        // and to on the closing quote, so the example is 1500.
        const size_t from = at_key + key.size();
        const size_t to = help.find('"', from);
        ASSERT_NE(to, std::string_view::npos) << p.name;
        char example[VEXO_VALUE_LEN] = {};
        // string_view::copy writes no terminator. The array starts zeroed and at most
        // VEXO_VALUE_LEN - 1 characters go in, so the last byte still ends the text.
        help.substr(from, std::min<size_t>(to - from, VEXO_VALUE_LEN - 1)).copy(example, VEXO_VALUE_LEN - 1);
        EXPECT_EQ(vexo_validate(example, p.valid ? p.valid : "", p.type, p.min, p.max), 0u)
            << "usage example " << p.name << "=\"" << help.substr(from, to - from) << "\" is refused";
      }
    }
    // Stored by address: two rows that share one object count once, and the total at the end comes
    // out too low.
    objects->insert(a.object);
  }

  // Carries two forms of the same place: path joined by '_' for action object names, and node_path
  // joined by '/' for properties and traces.
  void children(std::span<const Child> list, const std::string& path, const std::string& node_path) {
    for (const Child& c : list) {
      if (c.kind == NODE_PROPERTY) prop(c.prop, node_path);
      if (c.kind == NODE_ACTION) action(*c.action, path);
      if (c.kind == NODE_GROUP) {
        const Group& g = *c.group;
        SCOPED_TRACE(node_path + "/" + g.name);
        text("group name", g.name, 34);
        text("group help", g.help, 1779);
        children(g.children, path + "_" + g.name, node_path + "/" + g.name);
      }
    }
  }
};

TEST(SchemaTables, EveryRowKeepsTheLimitsAndNamesItsHandlers) {
  std::set<const hm_action*> objects;
  std::set<std::string> entries;
  for (const Kind* k : all_kinds()) {
    bool own = false;
    for (const Kind* c : kControllerKinds) own = own || c == k;
    std::string path = kind_path(*k);
    SCOPED_TRACE(path);
    EXPECT_LE(std::strlen(k->name), 34u);
    EXPECT_GT(std::strlen(k->help), 0u);
    EXPECT_LE(std::strlen(k->help), 1779u);
    EXPECT_GE(k->slots, 1);
    EXPECT_LE(k->slots, 1024);
    EXPECT_TRUE(entries.insert(k->entry).second) << k->entry << " twice";
    RowChecker check{path, own, &objects};
    check.children(k->children, path, path);
  }
  std::printf("%zu instance kinds, %zu action objects\n", all_kinds().size(), objects.size());
  // The iSCSI kinds add 11 to the 23 controller kinds and 42 to their 40 action objects. A new
  // kind or action has to change these totals.
  if (iscsi_linked()) {
    EXPECT_EQ(all_kinds().size(), 34u);
    EXPECT_EQ(objects.size(), 82u);
  } else {
    EXPECT_EQ(all_kinds().size(), 23u);
    EXPECT_EQ(objects.size(), 40u);
  }
}

TEST(SchemaTables, NodeCountsPerBuild) {
  EXPECT_EQ(node_count(kStoneweaver), 119u);
  EXPECT_EQ(node_count(kNICPhysicalHBA), 59u);
  EXPECT_EQ(node_count(kPortDiscoveryAndConfiguration), 183u);
  for (const Kind* k : all_kinds()) std::printf("%-52s %4u nodes, %4u slots\n", k->entry, node_count(*k), k->slots);
}

// A small schema with a known unbound set: names of every sort, one used
// twice, one bound through the registry, one registered for another sort.
u32 small_property(hm_node*, char*, u32) { return 0; }
u32 small_action(hm_node*, hm_node*, char[6][256]) { return 0; }
u32 small_refresh(hm_node*) { return 0; }
// Shared by both small actions; no node is built from them, so one object is enough.
hm_action small_object{};

TEST(SchemaTables, UnboundNamesOfASmallSchema) {
  const handlers::Handler bound[] = {
      {"test_small_bound_property", small_property},
      {"test_small_bound_action", small_action},
      {"test_small_bound_refresh", small_refresh},
      {"test_small_other_sort", small_property},
  };
  handlers::register_handlers(bound);
  static const Action kDo{&small_object, "small_object", "Do", "test_small_unbound_action", "Does.", {}};
  static const Action kBoundDo{&small_object, "small_object", "Done", "test_small_bound_action", "Done.", {}};
  static const Child kInner[] = {
      Prop{"A", RW, VALUE_STRING, 0, 8, "", "", "test_small_repeated", "A."},
      Prop{"B", RO, VALUE_STRING, 0, 8, "", "", kInternal, "B."},
  };
  // The group names a handler that is registered above as a property handler. As a refresh handler
  // it has no code, so it must be reported.
  static const Group kGroup{"Inner", "Inner.", "test_small_other_sort", kInner};
  static const Child kOuter[] = {
      Prop{"C", RW, VALUE_STRING, 0, 8, "", "", "test_small_repeated", "C."},
      Prop{"D", RW, VALUE_STRING, 0, 8, "", "", "test_small_bound_property", "D."},
      Prop{"E", RO, VALUE_STRING, 0, 8, "", "", nullptr, "E."},
      kDo,
      kBoundDo,
      kGroup,
  };
  static const Kind kOuterKind{"initialize_Small", "Small", "Small.", 1, nullptr, "", "test_small_unbound_refresh",
                               kOuter};
  static const Kind kBoundKind{"initialize_SmallBound", "SmallBound", "Bound.", 1, nullptr, "",
                               "test_small_bound_refresh", kInner};
  static const Kind* const kinds[] = {&kOuterKind, &kBoundKind};
  // Both calls have to run while the small handlers are registered, or the bound names would be
  // reported too.
  const std::vector<const char*> all = unbound_handler_names(kinds);
  const std::vector<const char*> inner = unbound_handler_names(std::span(kinds).subspan(1));
  handlers::unregister_handlers(bound);
  // Copies into strings so that the comparison looks at the characters and not at pointer values.
  const auto texts = [](const std::vector<const char*>& names) {
    return std::vector<std::string>(names.begin(), names.end());
  };
  // test_small_repeated stands in rows A and C but is listed once. kInternal in B and the null
  // handler in E are left out, and the names come sorted.
  EXPECT_EQ(texts(all), (std::vector<std::string>{"test_small_other_sort", "test_small_repeated",
                                                  "test_small_unbound_action", "test_small_unbound_refresh"}));
  // Without the first kind just the rows of kInner remain, and A is the one with an unbound name.
  EXPECT_EQ(texts(inner), std::vector<std::string>{"test_small_repeated"});
}

// Every handler the schema names has code: start-up registers the backends'
// tables (so the engine is started first), and a name no backend registered
// would leave its node answering cached values only.
TEST(SchemaTables, EveryHandlerNameIsBound) {
  // Declared before the engine starts and destroyed after the exit loop, so the host root is there
  // for as long as the engine runs.
  test::TestRoot root;
  ASSERT_EQ(VEXO_init(), 0u);
  std::vector<const char*> names = unbound_handler_names();
  while (vexo_client_count > 0) VEXO_exit();
  EXPECT_TRUE(
      std::is_sorted(names.begin(), names.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; }));
  // Adds one failure for each name, so a single run lists them all; an empty list passes.
  for (const char* n : names) {
    EXPECT_FALSE(handlers::is_bound(n)) << n;
    ADD_FAILURE() << "no backend binds " << n;
  }
}

}  // namespace
}  // namespace vexo::schema

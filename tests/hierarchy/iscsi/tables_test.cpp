// Table-wide checks of the iSCSI kinds beyond the checks over every kind of
// tests/hierarchy (limits, handler names, object names, the 82 objects): what
// the tables hold in all, and the usage examples of their actions.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "hierarchy/iscsi/iscsi_schema.h"

namespace vexo::schema {
namespace {

struct Totals {
  u32 groups = 0, properties = 0, actions = 0;
};

template <class F>
void for_each_row(std::span<const Child> children, Totals& totals, F&& on_action) {
  for (const Child& c : children) {
    if (c.kind == NODE_PROPERTY) ++totals.properties;
    if (c.kind == NODE_ACTION) {
      ++totals.actions;
      on_action(*c.action);
    }
    if (c.kind == NODE_GROUP) {
      ++totals.groups;
      for_each_row(c.group->children, totals, on_action);
    }
  }
}

TEST(IscsiTables, HoldElevenKinds38Groups209PropertiesAnd42Actions) {
  Totals totals;
  for (const Kind* k : kIscsiKinds) {
    ++totals.groups;
    for_each_row(k->children, totals, [](const Action& a) {
      // The usage example runs the action with every parameter it has.
      std::string_view help = a.help;
      EXPECT_NE(help.find(std::string("OEMVD") + a.name), std::string_view::npos) << a.object_name;
      for (const Param& p : a.params)
        EXPECT_NE(help.find(std::string(p.name) + "=\""), std::string_view::npos) << a.object_name << " " << p.name;
    });
  }
  EXPECT_EQ(kIscsiKinds.size(), 11u);
  EXPECT_EQ(totals.groups, 38u);
  EXPECT_EQ(totals.properties, 209u);
  EXPECT_EQ(totals.actions, 42u);
}

}  // namespace
}  // namespace vexo::schema

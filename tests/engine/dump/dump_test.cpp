// The dump: its lines and their order, the round trip through a restore into a
// fresh tree, escaping, secrets, and a tree rebuilt under a running dump.
#include <gtest/gtest.h>

#include <string>

#include "dump_fixture.h"
#include "backend/iscsi/lhba_startup.h"
#include "backend/iscsi/saved_files.h"
#include "hierarchy/builders.h"
#include "hierarchy/iscsi/builders.h"

namespace vexo::test::dump {
namespace {

TEST(DumpOfAFreshTree, ListsTheBuiltInPropertiesOfTheMask) {
  TestRoot root;
  ASSERT_EQ(VEXO_init(), 0u);
  EXPECT_EQ(dump(PROP_WRITABLE), "PROPERTY|ROOT/VEXODebugLevel|0\n");
  EXPECT_EQ(dump(PROP_READONLY), "PROPERTY|ROOT/VEXOServiceVersion|0\nPROPERTY|ROOT/VEXOHierarchyVersion|0\n");
  EXPECT_EQ(dump(PROP_READONLY | PROP_WRITABLE),
            "PROPERTY|ROOT/VEXOServiceVersion|0\nPROPERTY|ROOT/VEXOHierarchyVersion|0\n"
            "PROPERTY|ROOT/VEXODebugLevel|0\n");
  EXPECT_EQ(dump(0), "");
  EXPECT_EQ(dump(PROP_WRITABLE, nullptr), "PROPERTY|ROOT/VEXODebugLevel|0\n");  // none: the whole tree
  VEXO_exit();
}

// Items with an empty optional parameter, a nested instance created by an
// action of another instance, a link, and a static group made persistent.
void configure() {
  ASSERT_EQ(set("ROOT/Box0/Label", "hello"), 0u);
  ASSERT_EQ(set("ROOT/Box0/Count", "7"), 0u);
  ASSERT_EQ(run("ROOT/Box0/Items", "ROOT/Box0/Items/AddItem", {"a", "3", "x"}), 0u);
  ASSERT_EQ(run("ROOT/Box0/Items", "ROOT/Box0/Items/AddItem", {"b", nullptr, "note b"}), 0u);
  ASSERT_EQ(set("ROOT/Box0/Items/Item1/Color", "green"), 0u);
  ASSERT_EQ(run("ROOT/Box0/Items/Item1", "ROOT/Box0/Items/Item1/AddPart", {"p"}), 0u);
  ASSERT_EQ(set("ROOT/Box0/Items/Item1/Part0/Speed", "42"), 0u);
  ASSERT_NE(create_link(at("ROOT/Box0/Items", NODE_GROUP), "Fav", at("ROOT/Box0/Items/Item1", NODE_GROUP),
                        at("ROOT/Box0/Items", NODE_GROUP), at("ROOT/Box0/Items/AddItem", NODE_ACTION), nullptr),
            nullptr);
  ASSERT_EQ(set("ROOT/Box0/Settings/Mode", "fast"), 0u);
  ASSERT_EQ(run("ROOT/Box0/Settings", "ROOT/Box0/Settings/Apply", {"4"}), 0u);
}

TEST_F(DumpTest, RestoreIntoAFreshTreeGivesTheSameDump) {
  configure();
  const std::string before = dump(PROP_WRITABLE);
  // Persistent nodes in creation order (an instance's GROUP line before its
  // properties, a static group's after them), then the groups no action made.
  EXPECT_EQ(before,
            "GROUP|ROOT/Box0/Items/Item0|ROOT/Box0/Items|ROOT/Box0/Items/AddItem|a|3|x\n"
            "PROPERTY|ROOT/Box0/Items/Item0/Color|red\n"
            "GROUP|ROOT/Box0/Items/Item1|ROOT/Box0/Items|ROOT/Box0/Items/AddItem|b||note b\n"
            "PROPERTY|ROOT/Box0/Items/Item1/Color|green\n"
            "GROUP|ROOT/Box0/Items/Item1/Part0|ROOT/Box0/Items/Item1|ROOT/Box0/Items/Item1/AddPart|p\n"
            "PROPERTY|ROOT/Box0/Items/Item1/Part0/Speed|42\n"
            "SYMLINK|Fav|ROOT/Box0/Items|ROOT/Box0/Items/Item1\n"
            "PROPERTY|ROOT/Box0/Settings/Mode|fast\n"
            "GROUP|ROOT/Box0/Settings|ROOT/Box0/Settings|ROOT/Box0/Settings/Apply|4\n"
            "PROPERTY|ROOT/VEXODebugLevel|0\n"
            "PROPERTY|ROOT/Box0/Label|hello\n"
            "PROPERTY|ROOT/Box0/Count|7\n"
            "PROPERTY|ROOT/Box0/Reload|\n");

  fresh_tree();
  EXPECT_EQ(restore(before), 0u);
  EXPECT_EQ(dump(PROP_WRITABLE), before);
  EXPECT_EQ(value("ROOT/Box0/Items/Item1/Name"), "b");
  EXPECT_EQ(value("ROOT/Box0/Items/Item1/Part0/Label"), "p");
  EXPECT_EQ(counters.apply, 2);
}

TEST_F(DumpTest, HostileValuesStayInsideTheirField) {
  // A value that, written plainly, would end its line and add a GROUP line of
  // its own; long enough that its escaped line outgrows the first line buffer.
  const std::string hostile = "x|y\nGROUP|ROOT/Box0|ROOT/Box0|ROOT/Box0/Poison\\" + std::string(100, '|') + "\\n\\|";
  ASSERT_LE(hostile.size(), 255u);
  ASSERT_EQ(set("ROOT/Box0/Label", hostile.c_str()), 0u);
  ASSERT_EQ(run("ROOT/Box0/Items", "ROOT/Box0/Items/AddItem", {"p|q\\", nullptr, "n\nGROUP|x"}), 0u);

  const std::string text = dump(PROP_WRITABLE);
  EXPECT_NE(text.find("PROPERTY|ROOT/Box0/Label|x\\|y\\nGROUP\\|ROOT/Box0\\|ROOT/Box0\\|ROOT/Box0/Poison\\\\\\|"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("|ROOT/Box0/Items/AddItem|p\\|q\\\\||n\\nGROUP\\|x\n"), std::string::npos) << text;
  size_t lines = 0;
  for (size_t pos = 0; pos < text.size(); pos = text.find('\n', pos) + 1, ++lines) {
    const std::string line = text.substr(pos, text.find('\n', pos) - pos);
    EXPECT_TRUE(line.rfind("GROUP|ROOT/Box0/Items/Item0|", 0) == 0 || line.rfind("PROPERTY|", 0) == 0) << line;
  }
  EXPECT_EQ(lines, 7u);

  fresh_tree();
  EXPECT_EQ(restore(text), 0u);
  EXPECT_EQ(value("ROOT/Box0/Label"), hostile);
  EXPECT_EQ(value("ROOT/Box0/Items/Item0/Name"), "p|q\\");
  EXPECT_EQ(counters.poison, 0);
  EXPECT_EQ(dump(PROP_WRITABLE), text);
}

// A controller with an iSCSI function and its initiator, built as discovery
// builds them but without an adapter behind them.
hm_node* build_controller() {
  hm_node* controller = initialize_Stoneweaver(&ROOT, nullptr, nullptr, nullptr);
  hm_node* function = controller ? initialize_iSCSIPhysicalHBA(controller, nullptr, nullptr, nullptr) : nullptr;
  return function ? initialize_LogicalHBA(function, nullptr, nullptr, nullptr) : nullptr;
}

TEST_F(DumpTest, CHAPSecretsAreNeverWritten) {
  ASSERT_NE(build_controller(), nullptr);
  const std::string authentication =
      "ROOT/Stoneweaver0/iSCSIPhysicalHBA0/LogicalHBA0/InitiatorLoginOptions/Authentication";
  hm_node* group = at(authentication, NODE_GROUP);
  ASSERT_NE(group, nullptr);
  // The values live in the initiator's saved line, which every read reloads:
  // the line as start-up writes it, then the values through its writer.
  hm_node* lhba = group->parent->parent;
  char keys[3][35] = {"Stoneweaver0", "iSCSIPhysicalHBA0", "LogicalHBA0"};
  ASSERT_EQ(VEXO_set_ini_loginopts_prop(lhba, keys), 0u);
  for (auto [property, value] : {std::pair{"InitiatorSecret", "s3cret-initiator"}, {"TargetSecret", "s3cret-target"},
                                 {"InitiatorCHAPName", "chap-name"}})
    ASSERT_EQ(VEXO_set_initiator_loginoptions(lhba, group->parent, group, property, value), 0u) << property;

  const std::string text = dump(PROP_READONLY | PROP_WRITABLE);
  EXPECT_NE(text.find("PROPERTY|" + authentication + "/InitiatorCHAPName|"), std::string::npos) << text;
  EXPECT_EQ(text.find("Secret|"), std::string::npos) << text;
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
}

TEST_F(DumpTest, StopsWhenAReadRebuildsTheTree) {
  ASSERT_EQ(run("ROOT/Box0/Items", "ROOT/Box0/Items/AddItem", {"a", "3", "x"}), 0u);
  counters.rebuild = true;
  EXPECT_EQ(dump(PROP_WRITABLE),
            "GROUP|ROOT/Box0/Items/Item0|ROOT/Box0/Items|ROOT/Box0/Items/AddItem|a|3|x\n"
            "PROPERTY|ROOT/Box0/Items/Item0/Color|red\n"
            "PROPERTY|ROOT/VEXODebugLevel|0\n"
            "PROPERTY|ROOT/Box0/Label|\n"
            "PROPERTY|ROOT/Box0/Count|5\n");
  EXPECT_EQ(at("ROOT/Box0", NODE_GROUP), nullptr);  // the tree was built again, without the box
}

TEST_F(DumpTest, ACreatorDeletedSinceIsWrittenAsAnEmptyPath) {
  ASSERT_EQ(run("ROOT/Box0/Items", "ROOT/Box0/Items/AddItem", {"a", "3", "x"}), 0u);
  ASSERT_EQ(backend_make_persistent(at("ROOT/Box0/Settings", NODE_GROUP), at("ROOT/Box0/Items/Item0", NODE_GROUP),
                                    at("ROOT/Box0/Items/Item0/AddPart", NODE_ACTION), nullptr),
            0u);
  ASSERT_EQ(delete_node(at("ROOT/Box0/Items/Item0", NODE_GROUP)), 0u);
  EXPECT_NE(dump(PROP_WRITABLE).find("PROPERTY|ROOT/Box0/Settings/Mode|slow\nGROUP|ROOT/Box0/Settings||\n"),
            std::string::npos);
}

TEST_F(DumpTest, ANodeBelowRootDumpsOnlyItsStaticGroups) {
  ASSERT_EQ(run("ROOT/Box0/Items", "ROOT/Box0/Items/AddItem", {"a", "3", "x"}), 0u);
  EXPECT_EQ(dump(PROP_WRITABLE, at("ROOT/Box0/Settings", NODE_GROUP)),
            "GROUP|ROOT/Box0/Items/Item0|ROOT/Box0/Items|ROOT/Box0/Items/AddItem|a|3|x\n"
            "PROPERTY|ROOT/Box0/Items/Item0/Color|red\n"
            "PROPERTY|ROOT/Box0/Settings/Mode|slow\n");
}

}  // namespace
}  // namespace vexo::test::dump

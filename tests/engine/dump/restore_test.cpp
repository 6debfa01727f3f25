// The restore: renumbered instances, lines that fail alone, lines that are not
// the dump's, a tree rebuilt under a running restore, and a pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "dump_fixture.h"

namespace vexo::test::dump {
namespace {

TEST_F(DumpTest, LinesNamingARenumberedInstanceFollowIt) {
  ASSERT_EQ(run("ROOT/Box0/Items", "ROOT/Box0/Items/AddItem", {"a", nullptr, nullptr}), 0u);
  ASSERT_EQ(run("ROOT/Box0/Items", "ROOT/Box0/Items/AddItem", {"b", nullptr, nullptr}), 0u);
  ASSERT_EQ(run("ROOT/Box0/Items", "ROOT/Box0/Items/AddItem", {"c", nullptr, nullptr}), 0u);
  ASSERT_EQ(delete_node(at("ROOT/Box0/Items/Item0", NODE_GROUP)), 0u);
  ASSERT_EQ(set("ROOT/Box0/Items/Item2/Color", "blue"), 0u);
  ASSERT_EQ(run("ROOT/Box0/Items/Item2", "ROOT/Box0/Items/Item2/AddPart", {"p2"}), 0u);
  ASSERT_EQ(set("ROOT/Box0/Items/Item2/Part0/Speed", "77"), 0u);
  ASSERT_NE(create_link(at("ROOT/Box0", NODE_GROUP), "Fav", at("ROOT/Box0/Items/Item2", NODE_GROUP),
                        at("ROOT/Box0", NODE_GROUP), at("ROOT/Box0/Poison", NODE_ACTION), nullptr),
            nullptr);
  const std::string text = dump(PROP_WRITABLE);

  // Item1 and Item2 come back as Item0 and Item1; what named Item2 reaches Item1.
  fresh_tree();
  EXPECT_EQ(restore(text), 0u);
  EXPECT_EQ(value("ROOT/Box0/Items/Item0/Name"), "b");
  EXPECT_EQ(value("ROOT/Box0/Items/Item0/Color"), "red");
  EXPECT_EQ(value("ROOT/Box0/Items/Item1/Name"), "c");
  EXPECT_EQ(value("ROOT/Box0/Items/Item1/Color"), "blue");
  EXPECT_EQ(value("ROOT/Box0/Items/Item1/Part0/Label"), "p2");
  EXPECT_EQ(value("ROOT/Box0/Items/Item1/Part0/Speed"), "77");
  EXPECT_EQ(at("ROOT/Box0/Items/Item2", NODE_GROUP), nullptr);
  hm_node* fav = at("ROOT/Box0/Fav", NODE_GROUP);
  ASSERT_NE(fav, nullptr);
  EXPECT_EQ(fav->u.link->target, at("ROOT/Box0/Items/Item1", NODE_GROUP));
  // The next dump names the new numbers and keeps the restored link.
  EXPECT_NE(dump(PROP_WRITABLE).find("SYMLINK|Fav|ROOT/Box0|ROOT/Box0/Items/Item1\n"), std::string::npos);
}

TEST_F(DumpTest, AFailedLineFailsAloneAndTheRestoreGoesOn) {
  const std::string script =
      "GROUP|ROOT/Box0/Items/Item3|ROOT/Box0/Items|ROOT/Box0/Items/AddItem|c\n"       // comes back as Item0
      "GROUP|ROOT/Box0/Items/Item1|ROOT/Box0/Items|ROOT/Box0/Items/NoSuchAction|a\n"  // no such action
      "PROPERTY|ROOT/Box0/Count|500\n"                                                // out of range
      "GROUP|ROOT/Box0/Items/Item0|ROOT/Box0/Items|ROOT/Box0/Items/AddItem|b|99\n"    // Size out of range
      "PROPERTY|ROOT/Box0/Items/Item0/Color|blue\n"   // the old Item0 was not re-created: not the new one
      "PROPERTY|ROOT/Box0/Items/Item3/Color|green\n"  // the old Item3 is the new Item0
      "PROPERTY|ROOT/Box0/Serial|hacked\n"            // read-only: passed over
      "PROPERTY|ROOT/Box0/Label|after\n";
  EXPECT_EQ(restore(script), 1u);
  std::string message;
  EXPECT_EQ(last_code(&message), 7u);  // the first failure with a status
  EXPECT_EQ(message, "Value out of range. Valid range is from 0 to 100.");
  EXPECT_EQ(value("ROOT/Box0/Items/Item0/Name"), "c");
  EXPECT_EQ(value("ROOT/Box0/Items/Item0/Color"), "green");
  EXPECT_EQ(at("ROOT/Box0/Items/Item1", NODE_GROUP), nullptr);
  EXPECT_EQ(value("ROOT/Box0/Count"), "5");
  EXPECT_EQ(value("ROOT/Box0/Serial"), "SN-1");
  EXPECT_EQ(value("ROOT/Box0/Label"), "after");
}

TEST_F(DumpTest, LinesTheDumpCannotHaveWrittenFail) {
  const std::string good = "PROPERTY|ROOT/Box0/Label|ok\n";
  const std::string add = "GROUP|ROOT/Box0/Items/Item0|ROOT/Box0/Items|ROOT/Box0/Items/AddItem|";
  // A path of more than 255 characters that would still find its node, round
  // and round through a link back to ROOT.
  std::string around = "ROOT";
  while (around.size() < 250) around += "/Box0/Up";
  const std::string up = "SYMLINK|Up|ROOT/Box0|ROOT\n";
  struct Case {
    const char* what;
    std::string text;
    u32 result;
  };
  const Case cases[] = {
      {"a backslash before another letter", add + "a\\q\n" + good, 1},
      {"a backslash at the end", "PROPERTY|ROOT/Box0/Count|7\\\n" + good, 1},
      {"a field too many", "PROPERTY|ROOT/Box0/Count|7|8\n" + good, 1},
      {"seven parameters", add + "a|1|x|4|5|6|7\n" + good, 1},
      {"a value of 256 characters", "PROPERTY|ROOT/Box0/Label|" + std::string(256, 'x') + "\n" + good, 1},
      {"a line longer than any dump writes", "PROPERTY|ROOT/Box0/Label|" + std::string(300000, 'x') + "\n" + good, 1},
      {"a required parameter left empty", add + "\n" + good, 1},
      {"an action of another group", "GROUP|ROOT/Box0/Items/Item0|ROOT/Box0/Items|ROOT/Box0/Poison\n" + good, 1},
      {"an empty link name", "SYMLINK||ROOT/Box0|ROOT/Box0/Items\n" + good, 1},
      {"a link name with a slash", "SYMLINK|a/b|ROOT/Box0|ROOT/Box0/Items\n" + good, 1},
      {"a link to a property", "SYMLINK|L|ROOT/Box0|ROOT/Box0/Label\n" + good, 1},
      {"a link under a property", "SYMLINK|L|ROOT/Box0/Label|ROOT/Box0\n" + good, 1},
      {"a link to its own group", "SYMLINK|L|ROOT/Box0|ROOT/Box0\n" + good, 1},
      {"a link to an ancestor", "SYMLINK|L|ROOT/Box0/Items|ROOT\n" + good, 1},
      {"a property path naming a group", "PROPERTY|ROOT|x\n" + good, 1},
      {"a path not starting at ROOT", "PROPERTY|Box0/Count|7\n" + good, 1},
      {"a NUL inside the line", std::string("PROPERTY|ROOT/Box0/Count|7\0x\n", 29) + good, 1},
      {"a path of 256 characters", up + "PROPERTY|" + around + "/Box0/Count|7\n" + good, 1},
      {"an unknown keyword", "COMMENT|ROOT/Box0/Count|7\n" + good, 0},
      {"a keyword in lower case", "property|ROOT/Box0/Count|7\n" + good, 0},
      {"an empty line", "\n" + good, 0},
      {"a read-only property", "PROPERTY|ROOT/Box0/Serial|x\n" + good, 0},
      {"no value to be had", "PROPERTY|ROOT/Box0/Count|N/A\n" + good, 0},
      {"a last line without line feed", good + "PROPERTY|ROOT/Box0/Count|7", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_tree();
    EXPECT_EQ(restore(c.text), c.result);
    EXPECT_EQ(value("ROOT/Box0/Label"), "ok");
    EXPECT_EQ(value("ROOT/Box0/Count"), "5");
    EXPECT_EQ(value("ROOT/Box0/Serial"), "SN-1");
    EXPECT_EQ(at("ROOT/Box0/Items/Item0", NODE_GROUP), nullptr);
    EXPECT_EQ(at("ROOT/Box0/L", 0), nullptr);
    EXPECT_EQ(counters.poison, 0);
  }
}

// A dump cut short ends inside a line: the lines before it are restored, the
// cut one is not, and the restore fails with the status that says why.
TEST_F(DumpTest, ADumpEndingInsideALineFails) {
  EXPECT_EQ(restore("PROPERTY|ROOT/Box0/Label|kept\nPROPERTY|ROOT/Box0/Count|7"), 1u);
  std::string message;
  EXPECT_EQ(last_code(&message), 1u);
  EXPECT_EQ(message, "The dump ends inside a line: its last line has no line end and was not restored.");
  EXPECT_EQ(value("ROOT/Box0/Label"), "kept");
  EXPECT_EQ(value("ROOT/Box0/Count"), "5");
  fresh_tree();
  EXPECT_EQ(restore("PROPERTY|ROOT/Box0/Label|kept\n"), 0u);
}

// Only a restore makes links, so nothing else bounds them: a dump could chain
// thousands, and every later lookup would walk them all.
TEST_F(DumpTest, LinksAreBoundedInNumberAndChainLength) {
  std::string chain = "SYMLINK|C1|ROOT/Box0|ROOT/Box0/Items\n";
  for (int i = 2; i <= 9; ++i)
    chain += "SYMLINK|C" + std::to_string(i) + "|ROOT/Box0|ROOT/Box0/C" + std::to_string(i - 1) + "\n";
  EXPECT_EQ(restore(chain), 1u);
  EXPECT_EQ(vexo::final_target(at("ROOT/Box0/C8", NODE_GROUP)), at("ROOT/Box0/Items", NODE_GROUP));  // eight links
  EXPECT_EQ(at("ROOT/Box0/C9", 0), nullptr);

  fresh_tree();
  std::string many;
  for (int i = 0; i <= 1024; ++i) many += "SYMLINK|L" + std::to_string(i) + "|ROOT/Box0|ROOT/Box0/Items\n";
  EXPECT_EQ(restore(many), 1u);
  EXPECT_NE(at("ROOT/Box0/L1023", NODE_GROUP), nullptr);
  EXPECT_EQ(at("ROOT/Box0/L1024", 0), nullptr);
}

TEST_F(DumpTest, AFloodOfFailedLinesLogsAFewAndACount) {
  const i32 level = vexo_debug_level;
  vexo_debug_level = 3;
  std::string text;
  for (int i = 0; i < 1000; ++i) text += "PROPERTY|ROOT/NoSuch|x\n";
  EXPECT_EQ(restore(text), 1u);
  vexo_debug_level = level;
  const std::string log = root_.read("/tmp/vexo2d.log");
  size_t logged = 0;
  for (size_t pos = log.find("not restored"); pos != std::string::npos; pos = log.find("not restored", pos + 1))
    ++logged;
  EXPECT_EQ(logged, 65u);
  EXPECT_NE(log.find("restore_hm: 936 more lines not restored\n"), std::string::npos);
}

TEST_F(DumpTest, RestoreStopsWhenALineRebuildsTheTree) {
  counters.rebuild = true;
  EXPECT_EQ(restore("PROPERTY|ROOT/Box0/Reload|x\nSYMLINK|After|ROOT|ROOT\n"), 1u);
  EXPECT_EQ(at("ROOT/Box0", NODE_GROUP), nullptr);
  EXPECT_EQ(at("ROOT/After", 0), nullptr);
}

// The line after the rebuild would apply to the new tree: the restore must not
// reach it, whether a property write or an action rebuilt the tree.
TEST_F(DumpTest, NoLineAfterARebuildIsApplied) {
  const struct {
    const char* what;
    const char* line;
    bool Counters::*flag;
  } cases[] = {
      {"a property write", "PROPERTY|ROOT/Box0/Reload|x\n", &Counters::rebuild},
      {"an action", "GROUP|ROOT/Box0/Settings|ROOT/Box0/Settings|ROOT/Box0/Settings/Apply|4\n",
       &Counters::rebuild_in_apply},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_tree();
    counters.*c.flag = true;
    EXPECT_EQ(restore(std::string(c.line) + "PROPERTY|ROOT/VEXODebugLevel|3\n"), 1u);
    counters.*c.flag = false;
    std::string message;
    EXPECT_EQ(last_code(&message), 1u);
    EXPECT_EQ(message, "rebuilt");
    EXPECT_EQ(at("ROOT/Box0", NODE_GROUP), nullptr);
    EXPECT_EQ(value("ROOT/VEXODebugLevel"), "0");
  }
}

// A static group stays where it is when the line that made it persistent fails:
// the lines below it still find it.
TEST_F(DumpTest, AFailedLineOfAPersistentStaticGroupKeepsTheLinesBelowIt) {
  EXPECT_EQ(restore("GROUP|ROOT/Box0/Settings|ROOT/Box0/Settings|ROOT/Box0/Settings/Apply|99\n"
                    "PROPERTY|ROOT/Box0/Settings/Mode|fast\n"),
            1u);
  EXPECT_EQ(counters.apply, 0);  // Level out of range: refused before the action
  EXPECT_EQ(value("ROOT/Box0/Settings/Mode"), "fast");
}

TEST_F(DumpTest, AValueOf255CharactersIsRestored) {
  const std::string longest(255, 'x');
  EXPECT_EQ(restore("PROPERTY|ROOT/Box0/Label|" + longest + "\n"), 0u);
  EXPECT_EQ(value("ROOT/Box0/Label"), longest);
}

TEST_F(DumpTest, APipeIsRefusedUnread) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string line = "PROPERTY|ROOT/Box0/Label|piped\n";
  ASSERT_EQ(write(fds[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  close(fds[1]);
  FILE* in = fdopen(fds[0], "r");
  ASSERT_NE(in, nullptr);
  char buffer[64];
  EXPECT_EQ(vexo_get_line(in, buffer, sizeof buffer), 3u);
  EXPECT_EQ(restore_hm(in), 1u);
  fclose(in);
  EXPECT_EQ(value("ROOT/Box0/Label"), "");
}

}  // namespace
}  // namespace vexo::test::dump

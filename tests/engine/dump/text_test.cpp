// The helpers of the dump: the line reader, the splitter, paths both ways and
// the persistence record a backend sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dump_fixture.h"

namespace vexo::test::dump {
namespace {

// Checks return codes together with what each call leaves behind: the stream position, the bytes
// of a split text, the path buffer and the persistency_priority counter. The reader and splitter
// tests use local buffers alone, while the DumpTest cases need the fixture's tree with ROOT/Box0
// and its children. The persistence test depends on its call order, since its last call is judged
// by the number and parameters the one before it stored.
TEST(DumpLineReader, ReadsWholeLinesAndHandsBackThoseThatDoNotFit) {
  struct Case {
    std::string content;
    u32 size;
    u32 result;
    const char* line;  // for result 1
    long position;     // of the stream afterwards
  };
  const Case cases[] = {
      {"abc\nd", 5, 1, "abc", 4},  // size - 2 characters fit
      {"abc\nd", 4, 2, "", 0},     // one more does not: back at the start
      {"\nx", 2, 1, "", 1},       {"\nx", 1, 2, "", 0},
      {"abc", 10, 0, "", 3},  // a last line without "\n" is not returned
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content + " in " + std::to_string(c.size));
    std::string content = c.content;
    FILE* in = fmemopen(content.data(), content.size(), "r");
    ASSERT_NE(in, nullptr);
    char buffer[16];
    // The fill leaves no NUL behind, so the string comparison passes only if the reader terminates
    // the line itself.
    memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(vexo_get_line(in, buffer, c.size), c.result);
    if (c.result == 1) {
      EXPECT_STREQ(buffer, c.line);
    }
    EXPECT_EQ(ftell(in), c.position);
    fclose(in);
  }
}

TEST(DumpSplit, CutsAtEveryDelimiter) {
  char text[] = "a|b||c|";
  EXPECT_EQ(vexo_split(text, '|'), 5u);
  // All 8 bytes count, closing NUL included: four delimiters became NULs, which leaves a, b, an
  // empty part, c and an empty part, hence 5.
  EXPECT_EQ(memcmp(text, "a\0b\0\0c\0", sizeof text), 0);
  char empty[] = "";
  EXPECT_EQ(vexo_split(empty, '|'), 1u);
  EXPECT_EQ(vexo_split(nullptr, '|'), 0u);
}

TEST_F(DumpTest, PathsAreDisplayNamesCutAt34AndTheWholeAt255) {
  char path[VEXO_VALUE_LEN];
  ASSERT_EQ(get_full_path(&ROOT, path), 0u);
  EXPECT_STREQ(path, "ROOT");
  std::string deep = "ROOT/Box0";
  // Each name is 6 + 28 = 34 characters, just the display limit, so the path grows to 9 + 8 * 35 =
  // 289. Level 7 ends at 254, and the cut at 255 keeps the slash after it.
  for (int level = 1; level <= 8; ++level) deep += "/Deep" + std::to_string(level) + "_" + std::string(28, 'x');
  ASSERT_GT(deep.size(), 255u);
  hm_node* node = at("ROOT/Box0", NODE_GROUP);
  for (int level = 1; level <= 8 && node; ++level)
    node = internal_get_node(node, ("Deep" + std::to_string(level) + "_" + std::string(28, 'x')).c_str(), NODE_GROUP);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(get_full_path(node, path), 0u);
  EXPECT_EQ(std::string(path), deep.substr(0, 255));
  // A null node also empties the buffer, which still held the long path.
  EXPECT_EQ(get_full_path(nullptr, path), 1u);
  EXPECT_STREQ(path, "");
}

TEST_F(DumpTest, PathsFindNodesByDisplayNameIgnoringCase) {
  hm_node* box = at("ROOT/Box0", NODE_GROUP);
  ASSERT_NE(box, nullptr);
  struct Case {
    const char* path;
    u32 kind;
    hm_node* found;
  };
  // The kind applies to the last name only: Label is found as a property although Box0 before it
  // is a group. A path has to start at ROOT, and a trailing slash finds nothing.
  const Case cases[] = {
      {"ROOT", NODE_PROPERTY, &ROOT},  // ROOT whatever the kind
      {"ROOT/Box0", NODE_GROUP, box},
      {"root/BOX0", NODE_GROUP, box},
      {"ROOT/Box0/Label", NODE_PROPERTY, internal_get_node(box, "Label", NODE_PROPERTY)},
      {"ROOT/Box0/Label", NODE_GROUP, nullptr},
      {"ROOT/Box0/Items/AddItem", NODE_ACTION, internal_get_node(at("ROOT/Box0/Items", NODE_GROUP), "AddItem", 3)},
      {"ROOT/Box1/Label", NODE_PROPERTY, nullptr},
      {"Box0", NODE_GROUP, nullptr},
      {"Box0/Label", NODE_PROPERTY, nullptr},
      {"ROOT/", NODE_GROUP, nullptr},
      {"", NODE_GROUP, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(internal_get_node_path(c.path, c.kind), c.found);
  }
  EXPECT_EQ(internal_get_node_path(nullptr, NODE_GROUP), nullptr);
}

TEST_F(DumpTest, MakePersistentNumbersAGroupOnce) {
  hm_node* settings = at("ROOT/Box0/Settings", NODE_GROUP);
  hm_node* apply = at("ROOT/Box0/Settings/Apply", NODE_ACTION);
  char params[6][256] = {{"1"}, {"2"}};
  EXPECT_EQ(backend_make_persistent(at("ROOT/Box0/Label", NODE_PROPERTY), settings, apply, params), 1u);
  EXPECT_EQ(backend_make_persistent(nullptr, settings, apply, params), 1u);
  // Read just before the first success: the group takes the counter's current value and the
  // counter moves on by one.
  const u32 next = persistency_priority;
  ASSERT_EQ(backend_make_persistent(settings, settings, apply, params), 0u);
  EXPECT_EQ(settings->u.group->persistency_priority, next);
  EXPECT_EQ(persistency_priority, next + 1);
  ASSERT_EQ(backend_make_persistent(settings, nullptr, nullptr, nullptr), 0u);  // params kept, number kept
  EXPECT_EQ(settings->u.group->persistency_priority, next);
  EXPECT_EQ(persistency_priority, next + 1);
  // A null action replaces the stored one, unlike null params, which leave the earlier texts.
  EXPECT_EQ(settings->u.group->persist_action, nullptr);
  EXPECT_STREQ(settings->u.group->persist_params[1], "2");
}

}  // namespace
}  // namespace vexo::test::dump

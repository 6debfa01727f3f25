// What a property handler sees of the client's buffer on a read: the text the
// client gave, which stays the answer when the handler writes nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "hand_tree.h"
#include "support/engine_fixture.h"

namespace vexo::test {
namespace {

std::string g_given;  // the buffer as the handler found it

// Answers only when asked for something else than its cached value, like the
// handlers that return at once when the buffer already holds the answer.
u32 answer_unless_current(hm_node* p, char* buffer, u32 op) {
  g_given = buffer;
  if (op == PROP_OP_GET && strcmp(buffer, p->u.prop->val) != 0) strcpy(buffer, "fetched");
  return 0;
}

u32 silent_failure(hm_node*, char* buffer, u32) {
  g_given = buffer;
  return 1;
}

class HandlerBuffer : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g = add_group(&ROOT, "G");
    lazy = add_property(g, "Lazy", "False", PROP_WRITABLE, VALUE_STRING, 0, 255, "", answer_unless_current);
    failing = add_property(g, "Failing", "cached", PROP_READONLY, VALUE_STRING, 0, 255, "", silent_failure);
    g_given.clear();
  }
  hm_node *g = nullptr, *lazy = nullptr, *failing = nullptr;
};

TEST_F(HandlerBuffer, HandlerThatWritesNothingLeavesTheCallersText) {
  char buffer[256] = "False";
  EXPECT_EQ(VEXO_get_property_val(g->tag, lazy->tag, buffer, 256), 0u);
  EXPECT_EQ(g_given, "False");
  EXPECT_STREQ(buffer, "False");

  strcpy(buffer, "other");
  EXPECT_EQ(VEXO_get_property_val(g->tag, lazy->tag, buffer, 256), 0u);
  EXPECT_STREQ(buffer, "fetched");

  // A failing handler that wrote nothing also hands back what the client gave.
  strcpy(buffer, "mine");
  EXPECT_EQ(VEXO_get_property_val(g->tag, failing->tag, buffer, 256), 1u);
  EXPECT_STREQ(buffer, "mine");
}

TEST_F(HandlerBuffer, OnlyLengthBytesOfTheCallerAreRead) {
  // Exactly `length` bytes and no NUL among them: the handler gets the first
  // length - 1 characters, terminated, and the caller gets them back.
  char small[6];
  memcpy(small, "abcdef", sizeof small);
  EXPECT_EQ(VEXO_get_property_val(g->tag, failing->tag, small, sizeof small), 1u);
  EXPECT_EQ(g_given, "abcde");
  EXPECT_EQ(std::string(small, sizeof small), std::string("abcde\0", 6));

  char one[1] = {'x'};
  EXPECT_EQ(VEXO_get_property_val(g->tag, failing->tag, one, 1), 1u);
  EXPECT_EQ(g_given, "");
  EXPECT_EQ(one[0], '\0');
}

}  // namespace
}  // namespace vexo::test

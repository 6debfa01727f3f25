/*
 * Turns dump and restore into string operations over in-memory streams, and looks nodes up by path
 * to call the client interface with their tags. DumpTest starts the engine around each test and
 * checks that vexo_counter returns to its starting value.
 */
#include "dump_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace vexo::test::dump {

std::string dump(u32 mask, hm_node* node) {
  char* text = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&text, &size);
  save_node(node, out, mask);
  // Closing flushes the stream; only then are text and size final. The buffer is ours to free.
  fclose(out);
  std::string s(text, size);
  free(text);
  return s;
}

u32 restore(std::string_view text) {
  std::string copy(text);
  FILE* in = fmemopen(copy.data(), copy.size(), "r");
  // 99 marks a failure of the helper itself, apart from the engine's own results.
  if (!in) return 99;
  const u32 r = restore_hm(in);
  fclose(in);
  return r;
}

hm_node* at(const std::string& path, u32 kind) { return internal_get_node_path(path.c_str(), kind); }

std::string value(const std::string& path) {
  hm_node* p = at(path, NODE_PROPERTY);
  char buffer[VEXO_VALUE_LEN] = {};
  if (!p || VEXO_get_property_val(p->parent->tag, p->tag, buffer, sizeof buffer) != 0) return "<none>";
  return buffer;
}

u32 set(const std::string& path, const char* text) {
  hm_node* p = at(path, NODE_PROPERTY);
  if (!p) return 99;
  char buffer[VEXO_VALUE_LEN] = {};
  snprintf(buffer, sizeof buffer, "%s", text);
  return VEXO_set_property_val(p->parent->tag, p->tag, buffer, sizeof buffer);
}

u32 run(const std::string& group_path, const std::string& action_path, std::vector<const char*> params) {
  hm_node* g = at(group_path, NODE_GROUP);
  hm_node* a = at(action_path, NODE_ACTION);
  if (!g || !a) return 99;
  // Slots beyond params stay empty strings, while a null entry gets a mark in its first byte:
  // {"b", nullptr, "note b"} marks slot 1 and leaves 3 to 5 empty.
  char slots[6][256] = {};
  for (size_t i = 0; i < params.size() && i < 6; ++i) {
    if (params[i])
      snprintf(slots[i], sizeof slots[i], "%s", params[i]);
    else
      slots[i][0] = VEXO_PARAM_ABSENT;
  }
  return VEXO_do_action(g->tag, a->tag, slots, nullptr);
}

void DumpTest::SetUp() {
  counters = {};
  // Taken before VEXO_init, so the engine's own start-up allocations must be returned too.
  start_count_ = vexo_counter;
  ASSERT_EQ(VEXO_init(), 0u);
  ASSERT_NE(build_box(), nullptr);
}

void DumpTest::TearDown() {
  counters.rebuild = false;
  counters.rebuild_in_apply = false;
  while (vexo_client_count > 0) VEXO_exit();
  EXPECT_EQ(vexo_counter, start_count_) << "allocations not returned";
}

void DumpTest::fresh_tree() {
  VEXO_exit();
  ASSERT_EQ(VEXO_init(), 0u);
  ASSERT_NE(build_box(), nullptr);
}

u32 DumpTest::last_code(std::string* message) {
  u32 code = 0;
  char text[VEXO_MESSAGE_LEN] = {};
  VEXO_get_last_status(&code, text);
  if (message) *message = text;
  return code;
}

}  // namespace vexo::test::dump

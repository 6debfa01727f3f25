// A started engine in a fresh host root (the backend finds no adapter), with
// helpers to build instances of any kind and to walk what was built.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hm.h"
#include "hierarchy/schema.h"
#include "support/engine_fixture.h"
#include "support/node_path.h"

namespace vexo::test {

inline std::string shown_name(const hm_node* n) {
  char out[VEXO_NAME_LEN];
  vexo::display_name(n, out);
  return out;
}

// Display names of the children of a group, in client order.
inline std::vector<std::string> child_names(hm_node* group) {
  std::vector<std::string> names;
  for (hm_node* c = group->u.group->first_child; c != group; c = c->next) names.push_back(shown_name(c));
  return names;
}

// The node at a '/'-separated path of display names below from.
inline hm_node* at(hm_node* from, const std::string& path) { return node_at(from, path); }

inline hm_node* build(const schema::Kind& kind, hm_node* parent) {
  return schema::build(kind, parent, nullptr, nullptr, nullptr);
}

// A group where kind's instances belong: a new instance of every enclosing
// kind, then the static groups of parent_path.
inline hm_node* make_parent(const schema::Kind& kind) {
  if (!kind.parent) return &ROOT;
  hm_node* enclosing = build(*kind.parent, make_parent(*kind.parent));
  return enclosing ? at(enclosing, kind.parent_path) : nullptr;
}

// The outermost instance above n (the one to delete to drop a whole chain).
inline hm_node* outermost(hm_node* n) {
  hm_node* top = n;
  for (hm_node* p = n; p && p != &ROOT; p = p->parent)
    if (p->kind == NODE_GROUP && p->u.group->dyninfo) top = p;
  return top;
}

inline u32 subtree_size(hm_node* n) {
  u32 count = 1;
  if (n->kind == NODE_GROUP)
    for (hm_node* c = n->u.group->first_child; c != n; c = c->next) count += subtree_size(c);
  return count;
}

class SchemaTest : public EngineTest {
 protected:
  static u32 last_code(std::string* message = nullptr) {
    u32 code = 0;
    char text[VEXO_MESSAGE_LEN] = {};
    VEXO_get_last_status(&code, text);
    if (message) *message = text;
    return code;
  }
};

}  // namespace vexo::test

// Nodes built by hand for engine tests and benchmarks, the way the schema
// builders build them: every record from the counting allocator, instance
// groups with a slice of a slot map, the slot bit set once the node is in.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "engine/hm.h"

namespace vexo::test {

template <typename T>
inline T* zeroed() {
  auto* p = reinterpret_cast<T*>(vexo_dmalloc(sizeof(T)));
  if (p) memset(p, 0, sizeof(T));
  return p;
}

inline hm_node* new_node(hm_node* parent, const char* name, u32 kind, const char* help = "This node.") {
  hm_node* n = zeroed<hm_node>();
  n->kind = kind;
  n->name = vexo_dstrdup(name);
  n->description = vexo_dstrdup(help);
  n->parent = parent;
  return n;
}

// Hands n to add_node; releases it when refused. Returns n or none.
inline hm_node* insert(hm_node* n) {
  if (add_node(n, &hierarchy_name_) != 0xFFFFFFFFu) return n;
  if (n->kind == NODE_GROUP && n->u.group && n->u.group->dyninfo) vexo_dfree(n->u.group->dyninfo);
  if (n->kind == NODE_PROPERTY && n->u.prop) vexo::release_value(n->u.prop);
  if (n->kind != NODE_ACTION && n->u.ptr) vexo_dfree(n->u.ptr);
  vexo_dfree(n->name);
  vexo_dfree(n->description);
  vexo_dfree(n);
  return nullptr;
}

inline hm_node* add_group(hm_node* parent, const char* name) {
  hm_node* n = new_node(parent, name, NODE_GROUP);
  n->u.group = zeroed<hm_group>();
  return insert(n);
}

// One slice of a slot map: `slots` instance numbers under one parent. Like
// the builders' static maps its bits outlive every tree (a test's tree may be
// torn down after the test body ends).
struct slice {
  explicit slice(u16 n) : slots(n), bits(storage().emplace_back((n + 7) / 8, 0)) {}
  slice(const slice&) = delete;
  u16 slots;
  std::vector<u8>& bits;

 private:
  static std::deque<std::vector<u8>>& storage() {
    static std::deque<std::vector<u8>> maps;
    return maps;
  }
};

// An instance group of base name `name`: the lowest free number of the slice,
// or `number` when given.
inline hm_node* add_instance(hm_node* parent, const char* name, slice& s, i32 number = -1) {
  if (number < 0) number = get_first_zero(s.bits.data(), s.slots);
  if (number < 0) return nullptr;
  hm_node* n = new_node(parent, name, NODE_GROUP);
  n->u.group = zeroed<hm_group>();
  hm_dyninfo* d = zeroed<hm_dyninfo>();
  d->bitfield = s.bits.data();
  d->slots = s.slots;
  d->instance = number;
  n->u.group->dyninfo = d;
  if (!insert(n)) return nullptr;
  set_bit(s.bits.data(), s.slots, number);
  return n;
}

// A copy of text (at most 255 characters) that outlives every tree, as the
// schema's valid-values texts do.
inline const char* static_text(const char* text) {
  static std::deque<std::string> texts;
  return texts.emplace_back(std::string(text).substr(0, 255)).c_str();
}

inline hm_node* add_property(hm_node* parent, const char* name, const char* val, u32 flags = PROP_WRITABLE,
                             u8 type = VALUE_STRING, i32 min = 0, i32 max = 255, const char* valid = "",
                             hm_prop_handler handler = handle_internal_property) {
  hm_node* n = new_node(parent, name, NODE_PROPERTY);
  hm_prop* p = zeroed<hm_prop>();
  vexo::init_value(p);
  vexo::store_value(p, val);
  p->valid_values = static_text(valid);
  p->flags = flags;
  p->type = type;
  p->min = min;
  p->max = max;
  p->handler = handler;
  n->u.prop = p;
  return insert(n);
}

inline hm_node* add_action(hm_node* parent, const char* name, hm_action* object) {
  hm_node* n = new_node(parent, name, NODE_ACTION);
  n->u.action = object;
  return insert(n);
}

// Tags of a group's children in list order.
inline std::vector<u32> child_tags(hm_node* group) {
  std::vector<u32> tags;
  for (hm_node* c = group->u.group->first_child; c != group; c = c->next) tags.push_back(c->tag);
  return tags;
}

inline std::vector<std::string> child_names(hm_node* group) {
  std::vector<std::string> names;
  char shown[35];
  for (hm_node* c = group->u.group->first_child; c != group; c = c->next) {
    vexo::display_name(c, shown);
    names.emplace_back(shown);
  }
  return names;
}

}  // namespace vexo::test

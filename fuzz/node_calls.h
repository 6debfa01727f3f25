// What a fuzz target does to the tree by path (display names from ROOT,
// '/'-separated): read or write a property, run an action. A missing node
// does nothing; results are not looked at.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>

#include "engine/vexo.h"
#include "support/action_slots.h"
#include "support/node_path.h"

namespace vexo::fuzz {

inline u32 tag_of(const std::string& path) {
  u32 tag = 0;
  return vexo::test::tag_at(path, &tag) ? tag : 0;
}

inline void act(const std::string& action, std::initializer_list<const char*> params) {
  const size_t slash = action.rfind('/');
  const u32 group = tag_of(action.substr(0, slash)), tag = tag_of(action);
  if (!group || !tag) return;
  char slots[6][256];
  vexo::test::fill_action_slots(slots, params);
  VEXO_do_action(group, tag, slots, nullptr);
}

inline void read(const std::string& path) {
  const size_t slash = path.rfind('/');
  const u32 group = tag_of(path.substr(0, slash)), tag = tag_of(path);
  char value[256];
  if (group && tag) VEXO_get_property_val(group, tag, value, sizeof value);
}

inline void write(const std::string& path, const char* text) {
  const size_t slash = path.rfind('/');
  const u32 group = tag_of(path.substr(0, slash)), tag = tag_of(path);
  char value[256] = {};
  std::snprintf(value, sizeof value, "%s", text);
  if (group && tag) VEXO_set_property_val(group, tag, value, sizeof value);
}

}  // namespace vexo::fuzz

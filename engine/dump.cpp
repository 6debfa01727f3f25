// The hierarchy dump: every persistent group and link in creation order with
// the values of the selected properties, then the properties of the groups
// that no action created. The restore (dump_restore.cpp) replays it.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/dump_text.h"
#include "engine/hm.h"
#include "engine/secret_marks.h"

namespace {

using vexo::dump::append_escaped;

class Dumper {
 public:
  Dumper(FILE* out, u32 mask, const hm_hierarchy& h) : out_(out), mask_(mask) {
    for (u32 t = 0; t < h.capacity; ++t)
      if (h.nodes[t]) live_.insert(h.nodes[t]);
  }

  bool alive(const hm_node* n) const { return n && live_.count(n) != 0; }

  // Each of these returns false when a property read rebuilt the tree: every
  // node the dump holds is gone then, and it must stop at once.
  bool dump_node(hm_node* n) {
    if (n->kind == NODE_LINK) {
      write_link_line(n);
      return true;
    }
    if (n->kind != NODE_GROUP || !n->u.group) return true;
    const hm_group* g = n->u.group;
    if (!g->persist_action) return dump_properties(n);
    if (g->dyninfo) {
      write_group_line(n);
      return dump_properties(n);
    }
    if (!dump_properties(n)) return false;
    write_group_line(n);
    return true;
  }

  bool dump_static_groups(hm_node* n) {
    if (n->kind != NODE_GROUP || !n->u.group) return true;
    if (n->u.group->persistency_priority == 0 && !dump_properties(n)) return false;
    for (hm_node* c = n->u.group->first_child; c != n; c = c->next) {
      if (c->kind != NODE_GROUP || !c->u.group || c->u.group->persist_action) continue;
      if (!dump_static_groups(c)) return false;
    }
    return true;
  }

 private:
  bool dump_properties(hm_node* g) {
    for (hm_node* c = g->u.group->first_child; c != g; c = c->next) {
      if (c->kind != NODE_PROPERTY || !c->u.prop || (c->u.prop->flags & mask_) == 0) continue;
      if (vexo::is_secret_property(c)) continue;  // CHAP secrets never leave the tree
      char value[VEXO_VALUE_LEN] = {};
      const u32 generation = vexo::tree_generation;
      const u32 r = VEXO_get_property_val(g->tag, c->tag, value, sizeof value);
      if (vexo::tree_generation != generation) return false;
      if (r != 0) continue;
      value[sizeof value - 1] = '\0';
      std::string line = "PROPERTY|";
      append_escaped(line, path(c));
      line += '|';
      append_escaped(line, value);
      emit(line);
    }
    return true;
  }

  void write_group_line(hm_node* n) {
    const hm_group* g = n->u.group;
    std::string line = "GROUP|";
    append_escaped(line, path(n));
    line += '|';
    append_escaped(line, held_path(g->persist_parent));
    line += '|';
    append_escaped(line, held_path(g->persist_action));
    // Every parameter field of the action, empty ones included; a CHAP
    // secret among them is left empty.
    const hm_node* action = alive(g->persist_action) ? vexo::final_target(g->persist_action) : nullptr;
    if (action && action->kind == NODE_ACTION && action->u.action) {
      const i32 count = action->u.action->param_count;
      for (i32 i = 0; i < count && i < VEXO_MAX_PARAMS; ++i) {
        line += '|';
        if (vexo::is_secret_param(action, i)) continue;
        const char* param = vexo::persist_param(g, i);
        append_escaped(line, std::string_view(param, strnlen(param, VEXO_VALUE_LEN - 1)));
      }
    }
    emit(line);
  }

  void write_link_line(hm_node* n) {
    if (!n->u.link) return;
    char name[VEXO_NAME_LEN];
    vexo::display_name(n, name);
    std::string line = "SYMLINK|";
    append_escaped(line, name);
    line += '|';
    append_escaped(line, path(n->parent));
    line += '|';
    append_escaped(line, held_path(n->u.link->target));
    emit(line);
  }

  static std::string path(hm_node* n) {
    char text[VEXO_VALUE_LEN];
    return get_full_path(n, text) == 0 ? text : "";
  }

  // The path of a node a record points to; "" for none or for a node no longer
  // in the tree (the group a creating action ran on may have been deleted since).
  std::string held_path(hm_node* n) const { return alive(n) ? path(n) : ""; }

  void emit(std::string& line) {
    line += '\n';
    fwrite(line.data(), 1, line.size(), out_);
  }

  FILE* out_;
  u32 mask_;
  std::unordered_set<const hm_node*> live_;
};

}  // namespace

extern "C" {

void save_node(hm_node* node, FILE* out, u32 mask) {
  hm_hierarchy* h = hm_find_hierarchy_by_node(&ROOT);
  if (!node) node = &ROOT;  // clients of the interface hold tags, not nodes
  if (!out || !h) return;
  Dumper dumper(out, mask, *h);
  std::vector<hm_node*> persistent(persistency_priority, nullptr);
  if (!persistent.empty()) enumerate_nodes(persistent.data(), &ROOT);
  bool whole = true;
  for (hm_node* n : persistent)
    if (n && !(whole = dumper.dump_node(n))) break;
  if (whole && dumper.alive(node)) whole = dumper.dump_static_groups(node);
  if (!whole) pdebug(kEngine, 3, "save_node: the tree was rebuilt during the dump; dump stopped\n");
}

u32 backend_make_persistent(hm_node* group, hm_node* persist_parent, hm_node* persist_action, char params[6][256]) {
  if (!group || group->kind != NODE_GROUP || !group->u.group) return 1;
  hm_group* g = group->u.group;
  if (params && !vexo::store_persist_params(g, params)) return 1;
  if (g->persistency_priority == 0) g->persistency_priority = persistency_priority++;
  g->persist_action = persist_action;
  g->persist_parent = persist_parent;
  return 0;
}

}  // extern "C"

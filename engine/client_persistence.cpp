// Persistent groups and links: the record of the action that created a node,
// and the list of persistent nodes in creation order.
#include <cstring>

#include "engine/hm.h"

namespace {

// A common view of the creation record that groups and links each keep; params points into the
// node's own record, so it is valid only while the node lives.
struct persistence {
  u32 priority;
  hm_node* parent;
  hm_node* action;
  char (*params)[256];
};

// True says only that the node's kind can carry a record: a node that was never persistent comes
// back with priority 0, so callers test that too.
bool persistence_of(hm_node* n, persistence* out) {
  if (n->kind == NODE_GROUP && n->u.group) {
    hm_group* g = n->u.group;
    *out = {g->persistency_priority, g->persist_parent, g->persist_action, g->persist_params};
    return true;
  }
  if (n->kind == NODE_LINK && n->u.link) {
    hm_link* l = n->u.link;
    *out = {l->persistency_priority, l->persist_parent, l->persist_action, l->persist_params};
    return true;
  }
  return false;
}

}  // namespace

extern "C" {

void enumerate_nodes(hm_node** table, hm_node* node) {
  persistence p;
  if (!table || !node || !persistence_of(node, &p)) return;
  // Priorities count from 1 and must stay below persistency_priority, which is also the table's
  // length: with 4, priorities 1 to 3 fill slots 0 to 2.
  if (p.priority != 0 && p.priority < persistency_priority) table[p.priority - 1] = node;
  if (node->kind != NODE_GROUP) return;
  // The child list is a ring that ends at the group itself, so an empty group stops at once.
  for (hm_node* c = node->u.group->first_child; c != node; c = c->next) enumerate_nodes(table, c);
}

uint32_t VEXO_get_persistence_info(uint32_t tag, hm_persistence_info* out) {
  vexo::set_status(vexo::Status::Ok);
  hm_node* node = get_node(static_cast<i32>(tag));
  persistence p;
  if (!node || !out || !persistence_of(node, &p)) return 1;
  if (p.priority == 0 || !p.action) return 1;
  out->action_tag = p.action->tag;
  out->parent_tag = p.parent ? p.parent->tag : 0;
  for (int i = 0; i < VEXO_MAX_PARAMS; ++i) {
    const char* param = p.params ? p.params[i] : "";
    // Stops at 255 characters to leave room for the NUL.
    const size_t n = strnlen(param, VEXO_VALUE_LEN - 1);
    memcpy(out->params[i], param, n);
    out->params[i][n] = '\0';
  }
  return 0;
}

uint32_t VEXO_get_persistent_nodes(uint32_t* tags, int32_t* count) {
  vexo::set_status(vexo::Status::Ok);
  if (!tags || !count || !vexo::tree_built()) return 1;
  const u32 slots = persistency_priority;
  auto** table = reinterpret_cast<hm_node**>(vexo_dmalloc(slots * static_cast<u32>(sizeof(hm_node*))));
  if (!table) return 1;
  memset(table, 0, slots * sizeof(hm_node*));
  u32 result = 0;
  if (slots <= 1) {
    if (*count < 0)
      result = 11;
    else
      *count = 0;
  } else {
    enumerate_nodes(table, &ROOT);
    i32 written = 0;
    // Slot order is creation order, and gaps are skipped. With *count 2 and three nodes, two tags
    // are written, then the result is 11 and *count stays 2.
    for (u32 i = 0; i + 1 < slots && result == 0; ++i) {
      if (!table[i]) continue;
      if (written >= *count)
        result = 11;
      else
        tags[written++] = table[i]->tag;
    }
    if (result == 0) *count = written;
  }
  vexo_dfree(table);
  return result;
}

}  // extern "C"

// The hierarchy record and the node store: tags, node tables, links.
#pragma once

#include "engine/records.h"

extern "C" {

extern hm_hierarchy hierarchy_name_;
extern hm_hierarchy* hierarchy_table[5];
extern u32 hierarchy_count;
extern char vexo_current_hierarchy[20];
extern u32 persistency_priority;
extern hm_node ROOT;

u32 hm_setup_hierarchy(hm_hierarchy* h);
u32 reinit_hm(hm_hierarchy* h);
hm_hierarchy* hm_find_hierarchy(const char* name);
hm_hierarchy* hm_find_hierarchy_by_node(hm_node* n);
hm_node* hm_get_root(const char* name);
hm_node* get_node(i32 tag);
u32 add_node(hm_node* node, hm_hierarchy* h);
u32 delete_node(hm_node* node);
void _delete_node(hm_node* node);
hm_node* create_link(hm_node* parent, const char* name, hm_node* target, hm_node* persist_parent,
                     hm_node* persist_action, char params[6][256]);
u32 node_exists(hm_node* node);
hm_node* get_dynamic_ancester(hm_node* node);
// Frees the node table and tag map of h and takes it out of hierarchy_table.
void hm_release_hierarchy(hm_hierarchy* h);

}  // extern "C"

namespace vexo {
// add_node for a node the builder made: an instance group whose number its
// kind's slot map has just given as free under this parent, or a node of a
// fixed subtree, so the duplicate check is left out.
u32 add_built_node(hm_node* node, hm_hierarchy* h);
// add_built_node for a node of a fixed subtree (no instance) that goes after
// its parent's last child.
u32 append_built_node(hm_node* node, hm_hierarchy* h);

// append_built_node for the nodes of one build in turn, the hierarchy's
// tables looked up once: while the lowest free tag is the next in its table
// and a node is neither a link nor an instance, it goes in here.
class BuiltAppender {
 public:
  explicit BuiltAppender(hm_hierarchy* h);
  // The first of count tags that follow each other, the lowest free ones,
  // taken for nodes of one build that place() puts in, the table grown as
  // far as they need; ~0u (nothing taken) when they are not all free or the
  // table cannot grow that far (append then, node by node), or, with
  // *refused, when memory ran out.
  u32 claim_run(u32 count, bool* refused);
  // Gives back the tags of a claimed run none of whose nodes were placed.
  void release_run(u32 first, u32 count);
  // A node of a claimed run: its links made by the caller, none of them a
  // link or an instance, its parent not indexed.
  void place(hm_node* node, u32 tag) {
    h_->nodes[tag] = node;
    node->tag = tag;
  }
  // False when the node is refused (nothing changed then).
  bool append(hm_node* node) {
    hm_node* parent = node->parent;
    const u32 tag = lowest_ ? *lowest_ : ~0u;
    if (!lowest_ || tag >= h_->capacity || (h_->used_tags[tag / 8] & (1u << (tag % 8))) != 0 || tag > h_->max_tag ||
        node->kind == NODE_LINK || !parent || parent == node || parent->kind != NODE_GROUP || !parent->u.group ||
        (parent->node_flags & NODE_INDEXED) != 0 || (node->kind == NODE_GROUP && node->u.group->dyninfo))
      return append_checked(node);
    h_->used_tags[tag / 8] = static_cast<u8>(h_->used_tags[tag / 8] | (1u << (tag % 8)));
    h_->nodes[tag] = node;
    *lowest_ = tag + 1;
    node->tag = tag;
    link_last(node);
    return true;
  }

 private:
  bool append_checked(hm_node* node);
  // Behind the last child of the node's parent.
  static void link_last(hm_node* node) {
    if (node->kind == NODE_GROUP && node->u.group) node->u.group->first_child = node->u.group->last_child = node;
    hm_node* parent = node->parent;
    hm_group* g = parent->u.group;
    if (g->first_child == parent) {
      g->first_child = node;
      node->prev = parent;
    } else {
      g->last_child->next = node;
      node->prev = g->last_child;
    }
    node->next = parent;
    g->last_child = node;
  }

  hm_hierarchy* h_;
  u32* lowest_;
};
}  // namespace vexo
